/*
 * Writes a small HTML page that forwards the browser to a sign-in address, inside a fresh
 * owner-only folder, and removes both when the owning ForwardPage goes away. write picks a base
 * folder, creates a unique folder with mkdtemp, creates the file exclusively with mode 0600 and
 * writes the page. url turns the path into a percent-encoded file: URL. ForwardPage is move-only,
 * so exactly one object removes the files.
 */
#include "tasklark/auth/forward_page.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "tasklark/net/markup.hpp"

namespace tasklark::auth {
namespace {

using shell::fail;
using shell::Result;

std::string base_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ignored;
  // Uses XDG_RUNTIME_DIR only if it is absolute and names an existing folder. Otherwise it uses
  // the temporary folder, which is empty if that lookup fails, and write reports that empty result
  // as an error.
  if (runtime && runtime[0] == '/' && std::filesystem::is_directory(runtime, ignored))
    return runtime;
  return std::filesystem::temp_directory_path(ignored).string();
}

std::string system_error(const std::string& what, int error) {
  return what + ": " + std::generic_category().message(error);
}

}  // namespace

std::string forward_page_html(std::string_view address) {
  // Escaped once and used in both the refresh and the link attribute.
  const std::string to = net::escape_markup(address);
  return "<!doctype html><meta charset=utf-8><meta name=referrer content=no-referrer>"
         "<meta http-equiv=refresh content=\"0;url=" +
         to +
         "\"><title>tasklark</title>"
         "<body style=\"font:15px system-ui;display:grid;place-items:center;height:90vh;"
         "color:#444\"><a href=\"" +
         to + "\">Continue to sign in to tasklark</a></body>";
}

Result<ForwardPage> ForwardPage::write(std::string_view address, std::string folder) {
  if (folder.empty()) folder = base_folder();
  if (folder.empty()) return fail("No folder for the sign-in page");
  std::string pattern = folder + "/tasklark-sign-in-XXXXXX";
  // mkdtemp makes the folder 0700: nobody else may even list it.
  if (!::mkdtemp(pattern.data())) return fail(system_error(pattern, errno));
  // page owns the folder from here, so any early return below destroys it and removes whatever was
  // created.
  ForwardPage page;
  // mkdtemp rewrote the XXXXXX in place, so pattern now names the created folder.
  page.folder_ = pattern;
  page.path_ = pattern + "/sign-in.html";
  // O_EXCL with O_NOFOLLOW refuses an existing file or a symlink at this path.
  const int fd = ::open(page.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) return fail(system_error(page.path_, errno));
  const std::string html = forward_page_html(address);
  std::size_t written = 0;
  int error = 0;
  while (written < html.size()) {
    const ssize_t n = ::write(fd, html.data() + written, html.size() - written);
    // Retries writes interrupted by a signal. A zero-byte write counts as EIO so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // A close error is reported only when writing succeeded, so the first error wins.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return fail(system_error(page.path_, error));
  return page;
}

ForwardPage::ForwardPage(ForwardPage&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), path_(std::exchange(other.path_, {})) {}

ForwardPage& ForwardPage::operator=(ForwardPage&& other) noexcept {
  if (this != &other) {
    // Removes this object's own files before taking over the other's.
    remove();
    folder_ = std::exchange(other.folder_, {});
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

ForwardPage::~ForwardPage() { remove(); }

// The file is unlinked before rmdir, because rmdir fails on a non-empty folder. Clearing both
// paths makes later calls, including the destructor, do nothing.
void ForwardPage::remove() {
  if (!path_.empty()) ::unlink(path_.c_str());
  if (!folder_.empty()) ::rmdir(folder_.c_str());
  path_.clear();
  folder_.clear();
}

// Keeps letters, digits and -._~/ and percent-encodes every other byte, so a space becomes %20.
std::string ForwardPage::url() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char c : path_) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
        std::string_view("-._~/").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace tasklark::auth
