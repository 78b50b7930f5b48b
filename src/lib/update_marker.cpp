#include "tasklark/host/update_marker.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tasklark/shell/files.hpp"

namespace tasklark::host {
namespace {

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
        (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    i += extra + 1;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::filesystem::path program_from_link(std::string link, const std::filesystem::path& self) {
  constexpr std::string_view kGone = " (deleted)";
  if (!link.ends_with(kGone)) return link;
  // A file may be named so; it is ours only if it is the file that runs.
  struct stat named {
  }, running{};
  if (::stat(link.c_str(), &named) == 0 && ::stat(self.c_str(), &running) == 0 &&
      named.st_dev == running.st_dev && named.st_ino == running.st_ino)
    return link;
  link.resize(link.size() - kGone.size());
  return link;
}

shell::Result<std::filesystem::path> running_program() {
  // Read once, at the first call (setup makes it): the name stays the program's place when another
  // copy's update puts a new file there later.
  static const shell::Result<std::filesystem::path> found =
      []() -> shell::Result<std::filesystem::path> {
    std::error_code error;
    auto link = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return shell::fail("cannot find the running program: " + error.message());
    return program_from_link(link.string(), "/proc/self/exe");
  }();
  return found;
}

shell::Result<std::filesystem::path> marker_path(const std::filesystem::path& program) {
  if (!program.has_parent_path()) return shell::fail("no parent");
  return program.parent_path() / kMarkerName;
}

shell::Result<void> write_marker(const std::filesystem::path& marker, std::string_view version) {
  return shell::write_file_atomically(marker.string(), std::string(version));
}

std::string take_marker(const std::filesystem::path& marker) {
  struct stat info;
  if (::stat(marker.c_str(), &info) != 0) return "";
  std::string text;
  // Plain reads: a stream would throw where the marker's place holds a folder.
  if (const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    if (n < 0) text.clear();
    ::close(fd);
  }
  if (!valid_utf8(text)) text.clear();
  // unlink, not remove: a folder in the marker's place is not ours to delete.
  (void)::unlink(marker.c_str());
  return std::string(trim(text));
}

}  // namespace tasklark::host
