#pragma once
// The host's copy of the page's keys that must outlive a crash: the to-do list and the sync queue.
// It is the copy of record: the web engine commits local storage in batches half a second apart
// and refuses what passes its quota, so these files are written whole at every change, before the
// page's call is answered, and the page starts from them. Each may carry the page's version of it,
// so that the page can tell an older copy from a newer one.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tasklark/shell/app.hpp"
#include "tasklark/shell/result.hpp"

namespace tasklark::host {

class PageStore {
 public:
  // `folder`: where the keys are kept, one file a key, made when first written.
  explicit PageStore(std::string folder);

  // page-store in the program's per-user data folder.
  static shell::Result<std::string> default_folder();

  // A key is 1 to 64 ASCII letters. No value removes the key (and its version). A value that
  // cannot be written (a full disk, a read-only folder) leaves the previous copy as it was: it is
  // the last good one. The version, when given, is kept beside the value once the value is on disk;
  // a value without one has none.
  shell::Result<void> set(std::string_view key, const std::optional<std::string>& value,
                          std::optional<std::uint64_t> version = std::nullopt) const;
  // {key: text} of every key kept.
  shell::Result<nlohmann::json> read_all() const;
  // {key: version} of every key kept with one.
  shell::Result<nlohmann::json> versions() const;
  // The text kept under `key`, or none.
  shell::Result<std::optional<std::string>> read(std::string_view key) const;

 private:
  std::string folder_;
};

// A change of a kept text as the page makes it: `remove` UTF-16 units at unit `at` of a text of
// `base` units give way to `insert`, and the text is then `length` units long.
struct Splice {
  std::size_t at = 0;
  std::size_t remove = 0;
  std::string insert;
  std::size_t base = 0;
  std::size_t length = 0;
};

// The UTF-16 units of a UTF-8 text, as the page counts its strings.
std::size_t utf16_length(std::string_view text);
// `base` with the change made; refused when `base` is not the text it was made to (another length),
// when it lies outside it or splits a character, and when the result is not `length` units long.
shell::Result<std::string> apply_splice(std::string_view base, const Splice& splice);

// The writes of page_store_set, on the runtime's workers, one at a time: neither the main thread
// nor the page waits for the disk, and of the values of a key waiting for their turn only the last
// is written (each caller is answered with its outcome). Registered by setup.
class PageStoreQueue {
 public:
  void post(shell::App& app, const PageStore& store, std::string key,
            std::optional<std::string> value, std::optional<std::uint64_t> version,
            shell::Resolver resolver);
  // The change made to the newest text of the key (the one waiting, else the one on disk) and
  // written as post writes; a change that does not fit is refused and changes nothing.
  void splice(shell::App& app, const PageStore& store, std::string key, const Splice& change,
              std::optional<std::uint64_t> version, shell::Resolver resolver);

 private:
  // With the lock held; true when the drain is to be started.
  bool enqueue(const PageStore& store, std::string key, std::optional<std::string> value,
               std::optional<std::uint64_t> version, shell::Resolver resolver);
  struct Waiting {
    PageStore store;
    std::optional<std::string> value;
    std::optional<std::uint64_t> version;
    std::vector<shell::Resolver> resolvers;
  };
  void drain();

  std::mutex mutex_;
  std::map<std::string, Waiting> waiting_;
  // The waiting keys in the order they came, so that a key written often starves none.
  std::deque<std::string> order_;
  // The newest text of each key posted, for the changes that follow.
  std::map<std::string, std::string, std::less<>> newest_;
  bool running_ = false;
};

// page_store_read and page_store_versions, answered at once; page_store_set {key, value: text |
// null, version?} and page_store_splice {key, at, remove, insert, base, length, version?}, through
// the queue (at once without one); false for any other command.
bool invoke_page_store_command(shell::App& app, std::string_view name, const nlohmann::json& args,
                               const shell::Resolver& resolver);

}  // namespace tasklark::host
