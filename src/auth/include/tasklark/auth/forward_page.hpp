#pragma once
// What the browser is started with instead of the authorize address. Any local account can read
// every process's arguments, and the address holds the state and the code challenge, so the
// browser gets a file that forwards to the address: a page readable by its owner only, in a new
// folder of the owner's only, removed with this object.

#include <string>
#include <string_view>

#include "tasklark/shell/result.hpp"

namespace tasklark::auth {

class ForwardPage {
 public:
  // In $XDG_RUNTIME_DIR when it is set, else in the system's temporary folder; `folder` for tests.
  static shell::Result<ForwardPage> write(std::string_view address, std::string folder = {});

  ForwardPage() = default;
  ForwardPage(ForwardPage&& other) noexcept;
  ForwardPage& operator=(ForwardPage&& other) noexcept;
  ForwardPage(const ForwardPage&) = delete;
  ForwardPage& operator=(const ForwardPage&) = delete;
  ~ForwardPage();

  const std::string& path() const { return path_; }
  // The page's file: address, the only thing the browser's arguments show.
  std::string url() const;
  // Removes the page and its folder now; also done on destruction.
  void remove();

 private:
  std::string folder_;
  std::string path_;
};

// The page: a refresh to `address` at once, and a link to it for a browser that refuses refreshes.
std::string forward_page_html(std::string_view address);

}  // namespace tasklark::auth
