#pragma once
// The host's copy of the page's keys that must outlive a crash: the to-do list and the sync queue.
// The web engine commits local storage in batches half a second apart, so a program killed
// meanwhile loses the last edits there; these files are written whole at every change, before the
// page's call is answered. The page puts them back into its local storage when it starts.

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

  // A key is 1 to 64 ASCII letters. No value removes the key. A copy that could not be written is
  // removed, so that an older one never stands in for what local storage has.
  shell::Result<void> set(std::string_view key, const std::optional<std::string>& value) const;
  // {key: text} of every key kept.
  shell::Result<nlohmann::json> read_all() const;

 private:
  std::string folder_;
};

// The writes of page_store_set, on the runtime's workers, one at a time: neither the main thread
// nor the page waits for the disk, and of the values of a key waiting for their turn only the last
// is written (each caller is answered with its outcome). Registered by setup.
class PageStoreQueue {
 public:
  void post(shell::App& app, const PageStore& store, std::string key,
            std::optional<std::string> value, shell::Resolver resolver);

 private:
  struct Waiting {
    PageStore store;
    std::optional<std::string> value;
    std::vector<shell::Resolver> resolvers;
  };
  void drain();

  std::mutex mutex_;
  std::map<std::string, Waiting> waiting_;
  // The waiting keys in the order they came, so that a key written often starves none.
  std::deque<std::string> order_;
  bool running_ = false;
};

// page_store_read, answered at once, and page_store_set {key, value: text | null}, through the
// queue (at once without one); false for any other command.
bool invoke_page_store_command(shell::App& app, std::string_view name, const nlohmann::json& args,
                               const shell::Resolver& resolver);

}  // namespace tasklark::host
