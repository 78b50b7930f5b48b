#pragma once
// Stand-ins for what sign-in uses from outside: a key store in memory, a scripted transport, a hand
// driven clock, and a temporary data folder.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tasklark/auth/loopback.hpp"
#include "tasklark/auth/protect.hpp"
#include "tasklark/auth/tokens.hpp"

namespace tasklark::auth::testing_support {

class MemoryKeys final : public KeyStore {
 public:
  explicit MemoryKeys(std::string key = std::string(32, 'k')) : key_(std::move(key)) {}
  shell::Result<std::string> key(bool create) const override {
    if (key_.empty() && !create) return shell::fail("no key");
    if (key_.empty()) key_ = std::string(32, 'n');
    return key_;
  }

 private:
  mutable std::string key_;
};

// Refuses as a machine without a Secret Service would.
class NoKeys final : public KeyStore {
 public:
  shell::Result<std::string> key(bool) const override { return shell::fail("no keyring here"); }
};

// Answers requests from a script, in order, and keeps what was sent.
class ScriptedTransport {
 public:
  void answer(long status, std::string body) {
    std::lock_guard guard(mutex_);
    script_.push_back(net::Response{status, {}, std::move(body)});
  }
  void fail(net::FailureKind kind, std::string message) {
    std::lock_guard guard(mutex_);
    script_.push_back(net::Failure{kind, std::move(message)});
  }
  Transport transport() {
    return [this](const net::Request& request) -> net::Outcome {
      std::lock_guard guard(mutex_);
      sent_.push_back(request);
      if (script_.empty()) return net::Failure{net::FailureKind::Unsendable, "nothing scripted"};
      net::Outcome next = script_.front();
      script_.erase(script_.begin());
      return next;
    };
  }
  std::vector<net::Request> sent() const {
    std::lock_guard guard(mutex_);
    return sent_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<net::Outcome> script_;
  std::vector<net::Request> sent_;
};

// Holds every request until opened, then answers each with `outcome`; counts what was sent.
class GatedTransport {
 public:
  explicit GatedTransport(net::Outcome outcome) : outcome_(std::move(outcome)) {}
  Transport transport() {
    return [this](const net::Request&) -> net::Outcome {
      std::unique_lock guard(mutex_);
      ++sent_;
      changed_.notify_all();
      changed_.wait(guard, [this] { return open_; });
      return outcome_;
    };
  }
  void open() {
    std::lock_guard guard(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `count` requests are held.
  void wait_for(int count) {
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [&] { return sent_ >= count; });
  }
  int sent() const {
    std::lock_guard guard(mutex_);
    return sent_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  net::Outcome outcome_;
  int sent_ = 0;
  bool open_ = false;
};

// Time moves only when the wait sleeps; each sleep may first run a hook.
class HandClock final : public WaitClock {
 public:
  std::chrono::steady_clock::time_point now() const override {
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(elapsed_.load());
  }
  void sleep(std::chrono::milliseconds duration) const override {
    if (on_sleep) {
      auto hook = std::move(on_sleep);
      on_sleep = nullptr;
      hook();
    }
    if (each_sleep) each_sleep();
    elapsed_ += duration.count();
    std::this_thread::yield();
  }
  std::chrono::milliseconds elapsed() const { return std::chrono::milliseconds(elapsed_.load()); }
  mutable std::function<void()> on_sleep;    // runs once, at the next sleep
  mutable std::function<void()> each_sleep;  // runs at every sleep

 private:
  mutable std::atomic<long long> elapsed_{0};
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tasklark-auth-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The authorize address that the page at a file: address forwards to, as a browser reads it.
inline std::string forwarded_address(std::string_view file_url) {
  std::string path;
  for (std::size_t i = std::string_view("file://").size(); i < file_url.size(); ++i) {
    if (file_url[i] == '%' && i + 2 < file_url.size()) {
      path += static_cast<char>(std::stoi(std::string(file_url.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += file_url[i];
    }
  }
  const std::string html = read_file(path);
  const std::string mark = "content=\"0;url=";
  const std::size_t start = html.find(mark);
  if (start == std::string::npos) return {};
  std::string address = html.substr(start + mark.size());
  address.resize(address.find('"'));
  std::string out;
  for (std::size_t i = 0; i < address.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : {std::pair{"&amp;", '&'},
                                    {"&quot;", '"'},
                                    {"&lt;", '<'},
                                    {"&gt;", '>'},
                                    {"&#39;", '\''}}) {
      if (std::string_view(address).substr(i).starts_with(entity)) {
        out += c;
        i += std::string_view(entity).size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += address[i];
  }
  return out;
}

// Whether this machine has [::1] to listen on.
inline bool ipv6_loopback() {
  const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_loopback;
  const bool bound =
      probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
  if (probe >= 0) ::close(probe);
  return bound;
}

inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

}  // namespace tasklark::auth::testing_support
