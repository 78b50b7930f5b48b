/*
 * Keeps the page's texts as owner-only files, one per key, in a folder under the app data folder.
 * An optional numeric version sits in "<key>.version" beside each. PageStore reads and writes
 * single keys or lists the folder. PageStoreQueue serialises writes: under a mutex it records the
 * newest value per key, and one drain task writes keys in first-queued order, merging repeated
 * writes to a key. invoke_page_store_command parses the page's four commands and goes through the
 * queue when the app holds one.
 */
#include "tasklark/host/page_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tasklark/auth/session_file.hpp"
#include "tasklark/host/command_args.hpp"
#include "tasklark/shell/files.hpp"

namespace tasklark::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Only ASCII letters pass, so a key never holds a dot, slash or path part. Names such as
// "notes.version" fail, and listings skip them.
bool valid_key(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

shell::Error key_error(std::string_view key) {
  return shell::Error{"page_store: a key is 1 to 64 letters, not \"" + std::string(key) + "\""};
}

// Beside the key's file; a dot makes it no key, so read_all leaves it out.
fs::path version_file(const fs::path& folder, std::string_view key) {
  return folder / (std::string(key) + ".version");
}

// A new folder is asked for with 0700 in one step. When mkdir fails for a reason other than
// EEXIST, the whole path is created and only its last part is chmod-ed to 0700. An existing folder
// keeps its mode.
shell::Result<void> make_owner_only_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) return shell::Error{"page_store: cannot make " + folder + ": " + made.message()};
    if (::chmod(folder.c_str(), 0700) != 0)
      return shell::Error{"page_store: cannot make " + folder +
                          " owner-only: " + std::strerror(errno)};
  }
  return {};
}

}  // namespace

PageStore::PageStore(std::string folder) : folder_(std::move(folder)) {}

shell::Result<std::string> PageStore::default_folder() {
  auto folder = auth::app_data_folder();
  if (!folder) return folder.take_error();
  return (fs::path(*folder) / "page-store").string();
}

// A null value removes both files, and a missing file counts as removed. Otherwise the value is
// written first and the version file is then written or removed, so an old version never stays
// beside a new value.
shell::Result<void> PageStore::set(std::string_view key, const std::optional<std::string>& value,
                                   std::optional<std::uint64_t> version) const {
  if (!valid_key(key)) return key_error(key);
  const std::string file = (fs::path(folder_) / std::string(key)).string();
  const std::string version_path = version_file(folder_, key).string();
  auto remove = [&](const std::string& path) -> shell::Result<void> {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return shell::Error{"page_store: cannot remove " + path + ": " + std::strerror(errno)};
    return {};
  };
  if (!value) {
    if (auto removed = remove(file); !removed) return removed;
    return remove(version_path);
  }
  if (auto made = make_owner_only_folder(folder_); !made) return made;
  // Written whole beside the old file and renamed over it: a failure leaves the old one in place.
  if (auto written = shell::write_file_atomically(file, *value, shell::FileMode::OwnerOnly);
      !written)
    return written;
  // A version describes the value beside it, or there is none.
  if (!version) return remove(version_path);
  return shell::write_file_atomically(version_path, std::to_string(*version),
                                      shell::FileMode::OwnerOnly);
}

// A path that is not a regular file, or cannot be examined, reads as an empty optional. Only a
// failed read of an existing file is an error.
shell::Result<std::optional<std::string>> PageStore::read(std::string_view key) const {
  if (!valid_key(key)) return key_error(key);
  const fs::path path = fs::path(folder_) / std::string(key);
  std::error_code missing;
  if (!fs::is_regular_file(path, missing)) return std::optional<std::string>{};
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return shell::Error{"page_store: cannot read " + path.string()};
  return std::optional<std::string>{text.str()};
}

namespace {

// {name: what `take` makes of each regular file of the folder it answers for}; empty when the
// folder is not there yet.
template <typename Take>
shell::Result<json> each_file(const std::string& folder, Take take) {
  // The first error from take stops the walk. Other listing errors fail, and entries that are not
  // regular files are skipped.
  json kept = json::object();
  std::error_code listed;
  fs::directory_iterator entries(folder, listed);
  if (listed == std::errc::no_such_file_or_directory) return kept;
  if (listed) return shell::Error{"page_store: cannot read " + folder + ": " + listed.message()};
  for (const fs::directory_entry& entry : entries) {
    if (!entry.is_regular_file()) continue;
    if (auto taken = take(entry.path(), kept); !taken) return taken.take_error();
  }
  return kept;
}

}  // namespace

shell::Result<json> PageStore::read_all() const {
  return each_file(folder_, [&](const fs::path& path, json& kept) -> shell::Result<void> {
    const std::string key = path.filename().string();
    // Temporary files of a write cut off, and versions, have other names.
    if (!valid_key(key)) return {};
    auto text = read(key);
    if (!text) return text.take_error();
    if (*text) kept[key] = std::move(**text);
    return {};
  });
}

// For "notes.version", the stem "notes" becomes the key. A name like "a.b.version" has the stem
// "a.b", which is no key, so it is skipped.
shell::Result<json> PageStore::versions() const {
  return each_file(folder_, [](const fs::path& path, json& kept) -> shell::Result<void> {
    const std::string key = path.stem().string();
    if (path.extension() != ".version" || !valid_key(key)) return {};
    // A version that is not a whole number (a damaged file) counts as none.
    std::ifstream in(path);
    std::uint64_t version = 0;
    // "42\n" counts as 42. "42x" leaves text after the number, and an empty file fails the read,
    // so both are left out.
    if (in >> version && (in >> std::ws).eof()) kept[key] = version;
    return {};
  });
}

// Only the call that finds no drain running starts one, and it is spawned after the lock is
// released.
void PageStoreQueue::post(shell::App& app, const PageStore& store, std::string key,
                          std::optional<std::string> value, std::optional<std::uint64_t> version,
                          shell::Resolver resolver) {
  bool start = false;
  {
    std::lock_guard guard(mutex_);
    start = enqueue(store, std::move(key), std::move(value), version, std::move(resolver));
  }
  if (start) app.spawn([this] { drain(); });
}

// A splice builds on newest_ when it holds the key. drain never erases newest_, so consecutive
// splices chain even before any reaches disk. Otherwise the splice builds on the stored file. A
// rejection queues nothing.
void PageStoreQueue::splice(shell::App& app, const PageStore& store, std::string key,
                            const Splice& change, std::optional<std::uint64_t> version,
                            shell::Resolver resolver) {
  bool start = false;
  {
    std::lock_guard guard(mutex_);
    std::optional<std::string> base;
    if (auto newest = newest_.find(key); newest != newest_.end()) {
      base = newest->second;
    } else if (auto kept = store.read(key); !kept) {
      resolver.reject(kept.error());
      return;
    } else {
      base = std::move(*kept);
    }
    if (!base) {
      resolver.reject("page_store: no copy of " + key + " to change");
      return;
    }
    auto text = apply_splice(*base, change);
    if (!text) {
      resolver.reject(text.error());
      return;
    }
    start = enqueue(store, std::move(key), std::move(*text), version, std::move(resolver));
  }
  if (start) app.spawn([this] { drain(); });
}

// Called with mutex_ held. A key already waiting keeps its place in order_ but takes the latest
// store, value and version, and it gathers every resolver. For example, two posts for "a" before
// drain give one write of the second value, and both resolvers are answered. Returns true only
// when no drain was running, and marks one running.
bool PageStoreQueue::enqueue(const PageStore& store, std::string key,
                             std::optional<std::string> value, std::optional<std::uint64_t> version,
                             shell::Resolver resolver) {
  if (value) {
    newest_.insert_or_assign(key, *value);
  } else {
    newest_.erase(key);
  }
  auto [entry, added] = waiting_.try_emplace(key, Waiting{store, std::nullopt, std::nullopt, {}});
  if (added) order_.push_back(std::move(key));
  entry->second.store = store;
  entry->second.value = std::move(value);
  entry->second.version = version;
  entry->second.resolvers.push_back(std::move(resolver));
  if (running_) return false;
  running_ = true;
  return true;
}

// The oldest key is taken under the lock but written without it, so posts can queue meanwhile.
// running_ is cleared under the same lock that enqueue checks, and only when nothing is waiting,
// so no entry is left without a drain.
void PageStoreQueue::drain() {
  for (;;) {
    std::string key;
    std::optional<Waiting> next;
    {
      std::lock_guard guard(mutex_);
      if (waiting_.empty()) {
        running_ = false;
        return;
      }
      key = std::move(order_.front());
      order_.pop_front();
      auto first = waiting_.find(key);
      next.emplace(std::move(first->second));
      waiting_.erase(first);
    }
    const auto done = next->store.set(key, next->value, next->version);
    for (const shell::Resolver& resolver : next->resolvers) {
      if (done) {
        resolver.resolve(nullptr);
      } else {
        resolver.reject(done.error());
      }
    }
  }
}

namespace {

// A string sets the value, null removes the key, and any other JSON type is refused.
shell::Result<std::optional<std::string>> value_arg(const json& args) {
  if (!args.contains("value"))
    return shell::Error{"command page_store_set missing required key value"};
  if (const json& given = args["value"]; given.is_string()) return given.get<std::string>();
  if (args["value"].is_null()) return std::optional<std::string>{};
  return shell::Error{"invalid args `value` for command `page_store_set`: not a text or null"};
}

// A count of UTF-16 units: a whole number from 0 up.
shell::Result<std::size_t> units_arg(const json& args, std::string_view key) {
  if (!args.contains(key))
    return shell::Error{"command page_store_splice missing required key " + std::string(key)};
  const json& given = args[std::string(key)];
  if (!given.is_number_unsigned())
    return shell::Error{"invalid args `" + std::string(key) +
                        "` for command `page_store_splice`: not a whole number from 0 up"};
  return given.get<std::size_t>();
}

// The page's version of the value, when it gives one.
shell::Result<std::optional<std::uint64_t>> version_arg(const json& args,
                                                        std::string_view command) {
  // A missing or null version means none, which makes set remove the version file.
  if (!args.contains("version") || args["version"].is_null()) return std::optional<std::uint64_t>{};
  if (!args["version"].is_number_unsigned())
    return shell::Error{"invalid args `version` for command `" + std::string(command) +
                        "`: not a whole number from 0 up"};
  return std::optional<std::uint64_t>{args["version"].get<std::uint64_t>()};
}

// The four counts are read in order, stopping at the first missing or bad one; the inserted text
// is read after them.
shell::Result<Splice> splice_arg(const json& args) {
  Splice splice;
  for (auto [name, into] : {std::pair{"at", &splice.at}, std::pair{"remove", &splice.remove},
                            std::pair{"base", &splice.base}, std::pair{"length", &splice.length}}) {
    auto units = units_arg(args, name);
    if (!units) return units.take_error();
    *into = *units;
  }
  auto insert = string_arg(args, "page_store_splice", "insert");
  if (!insert) return insert.take_error();
  splice.insert = std::move(*insert);
  return splice;
}

}  // namespace

// Returns false only for names it does not own. For its four names it always answers the resolver
// and returns true.
bool invoke_page_store_command(shell::App& app, std::string_view name, const json& args,
                               const shell::Resolver& resolver) {
  if (name != "page_store_set" && name != "page_store_read" && name != "page_store_splice" &&
      name != "page_store_versions")
    return false;
  auto folder = PageStore::default_folder();
  if (!folder) {
    resolver.reject(folder.error());
    return true;
  }
  const PageStore store(*folder);
  // Both read commands list the files on disk, so values still waiting in the queue are not in
  // their answer.
  if (name == "page_store_read" || name == "page_store_versions") {
    auto kept = name == "page_store_read" ? store.read_all() : store.versions();
    if (kept) {
      resolver.resolve(std::move(*kept));
    } else {
      resolver.reject(kept.error());
    }
    return true;
  }
  auto key = string_arg(args, name, "key");
  auto version = version_arg(args, name);
  // Both are parsed before either is reported; when both fail, the key's error is the one given.
  if (!key || !version) {
    resolver.reject(!key ? key.error() : version.error());
    return true;
  }
  if (name == "page_store_splice") {
    auto change = splice_arg(args);
    if (!change) {
      resolver.reject(change.error());
      return true;
    }
    // With a PageStoreQueue in the app state, the change goes through the queue. Without one, it
    // is applied to the stored file and written at once on this thread.
    if (auto* queue = app.try_state<PageStoreQueue>()) {
      queue->splice(app, store, std::move(*key), *change, *version, resolver);
      return true;
    }
    auto kept = store.read(*key);
    if (!kept) {
      resolver.reject(kept.error());
      return true;
    }
    auto text = *kept ? apply_splice(**kept, *change)
                      : shell::Result<std::string>{
                            shell::Error{"page_store: no copy of " + *key + " to change"}};
    auto done = text ? store.set(*key, *text, *version) : shell::Result<void>{text.take_error()};
    if (done) {
      resolver.resolve(nullptr);
    } else {
      resolver.reject(done.error());
    }
    return true;
  }
  auto value = value_arg(args);
  if (!value) {
    resolver.reject(value.error());
    return true;
  }
  if (auto* queue = app.try_state<PageStoreQueue>()) {
    queue->post(app, store, std::move(*key), std::move(*value), *version, resolver);
    return true;
  }
  if (auto done = store.set(*key, *value, *version); done) {
    resolver.resolve(nullptr);
  } else {
    resolver.reject(done.error());
  }
  return true;
}

}  // namespace tasklark::host
