#include "tasklark/host/page_store.hpp"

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

bool valid_key(std::string_view key) {
  if (key.empty() || key.size() > 64) return false;
  for (const char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

shell::Error key_error(std::string_view key) {
  return shell::Error{"page_store: a key is 1 to 64 letters, not \"" + std::string(key) + "\""};
}

}  // namespace

PageStore::PageStore(std::string folder) : folder_(std::move(folder)) {}

shell::Result<std::string> PageStore::default_folder() {
  auto folder = auth::app_data_folder();
  if (!folder) return folder.take_error();
  return (fs::path(*folder) / "page-store").string();
}

shell::Result<void> PageStore::set(std::string_view key,
                                   const std::optional<std::string>& value) const {
  if (!valid_key(key)) return key_error(key);
  const std::string file = (fs::path(folder_) / std::string(key)).string();
  auto remove = [&]() -> shell::Result<void> {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
      return shell::Error{"page_store: cannot remove " + file + ": " + std::strerror(errno)};
    return {};
  };
  if (!value) return remove();
  std::error_code made;
  fs::create_directories(folder_, made);
  if (made) return shell::Error{"page_store: cannot make " + folder_ + ": " + made.message()};
  auto written = shell::write_file_atomically(file, *value, shell::FileMode::OwnerOnly);
  if (!written) {
    (void)remove();
    return written.take_error();
  }
  return {};
}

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

shell::Result<json> PageStore::read_all() const {
  json kept = json::object();
  std::error_code listed;
  fs::directory_iterator entries(folder_, listed);
  if (listed == std::errc::no_such_file_or_directory) return kept;
  if (listed) return shell::Error{"page_store: cannot read " + folder_ + ": " + listed.message()};
  for (const fs::directory_entry& entry : entries) {
    const std::string key = entry.path().filename().string();
    // Temporary files of a write cut off have other names.
    if (!valid_key(key) || !entry.is_regular_file()) continue;
    auto text = read(key);
    if (!text) return text.take_error();
    if (*text) kept[key] = std::move(**text);
  }
  return kept;
}

void PageStoreQueue::post(shell::App& app, const PageStore& store, std::string key,
                          std::optional<std::string> value, shell::Resolver resolver) {
  bool start = false;
  {
    std::lock_guard guard(mutex_);
    start = enqueue(store, std::move(key), std::move(value), std::move(resolver));
  }
  if (start) app.spawn([this] { drain(); });
}

void PageStoreQueue::splice(shell::App& app, const PageStore& store, std::string key,
                            const Splice& change, shell::Resolver resolver) {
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
    start = enqueue(store, std::move(key), std::move(*text), std::move(resolver));
  }
  if (start) app.spawn([this] { drain(); });
}

bool PageStoreQueue::enqueue(const PageStore& store, std::string key,
                             std::optional<std::string> value, shell::Resolver resolver) {
  if (value) {
    newest_.insert_or_assign(key, *value);
  } else {
    newest_.erase(key);
  }
  auto [entry, added] = waiting_.try_emplace(key, Waiting{store, std::nullopt, {}});
  if (added) order_.push_back(std::move(key));
  entry->second.store = store;
  entry->second.value = std::move(value);
  entry->second.resolvers.push_back(std::move(resolver));
  if (running_) return false;
  running_ = true;
  return true;
}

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
    const auto done = next->store.set(key, next->value);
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

bool invoke_page_store_command(shell::App& app, std::string_view name, const json& args,
                               const shell::Resolver& resolver) {
  if (name != "page_store_set" && name != "page_store_read" && name != "page_store_splice")
    return false;
  auto folder = PageStore::default_folder();
  if (!folder) {
    resolver.reject(folder.error());
    return true;
  }
  const PageStore store(*folder);
  if (name == "page_store_read") {
    auto kept = store.read_all();
    if (kept) {
      resolver.resolve(std::move(*kept));
    } else {
      resolver.reject(kept.error());
    }
    return true;
  }
  auto key = string_arg(args, name, "key");
  if (name == "page_store_splice") {
    auto change = splice_arg(args);
    if (!key || !change) {
      resolver.reject(!key ? key.error() : change.error());
      return true;
    }
    if (auto* queue = app.try_state<PageStoreQueue>()) {
      queue->splice(app, store, std::move(*key), *change, resolver);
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
    auto done = text ? store.set(*key, *text) : shell::Result<void>{text.take_error()};
    if (done) {
      resolver.resolve(nullptr);
    } else {
      resolver.reject(done.error());
    }
    return true;
  }
  auto value = value_arg(args);
  if (!key || !value) {
    resolver.reject(!key ? key.error() : value.error());
    return true;
  }
  if (auto* queue = app.try_state<PageStoreQueue>()) {
    queue->post(app, store, std::move(*key), std::move(*value), resolver);
    return true;
  }
  if (auto done = store.set(*key, *value); done) {
    resolver.resolve(nullptr);
  } else {
    resolver.reject(done.error());
  }
  return true;
}

}  // namespace tasklark::host
