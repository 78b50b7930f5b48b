#include "tasklark/update/package.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>

namespace tasklark::update {
namespace {

using namespace std::string_view_literals;

bool is_zip(std::string_view b) {
  return b.starts_with("PK\x03\x04"sv) || b.starts_with("PK\x05\x06"sv) ||
         b.starts_with("PK\x07\x08"sv) || b.starts_with("PK00PK\x03\x04"sv);
}

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// Which kind an archive entry is taken as; none for entries of no interest.
std::optional<InstallKind> entry_kind(std::string_view name, const Target& target) {
  if (name.empty() || name.back() == '/') return std::nullopt;
  if (target.os == "windows") {
    if (ends_with_nocase(name, ".exe")) return InstallKind::Installer;
    if (ends_with_nocase(name, ".msi")) return InstallKind::WindowsInstallerPackage;
    return std::nullopt;
  }
  const auto slash = name.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (base == "tasklark" || name.ends_with(".AppImage")) return InstallKind::Executable;
  return std::nullopt;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

std::string zip_text(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return "cannot read the update archive: " + text;
}

shell::Result<Installable> from_archive(const std::string& bytes, const Target& target,
                                        std::uint64_t max_size) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return shell::fail(zip_text(&error));
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);
    return shell::fail(zip_text(&error));
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    const auto kind = name ? entry_kind(name, target) : std::nullopt;
    if (!kind) continue;
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      return shell::fail("cannot read the update archive: " +
                         std::string(zip_strerror(archive.get())));
    if (stat.size > max_size) return shell::fail("the update package is too large");
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), i, 0));
    if (!file)
      return shell::fail("cannot read the update archive: " +
                         std::string(zip_strerror(archive.get())));
    Installable out{*kind, std::string(stat.size, '\0')};
    std::uint64_t done = 0;
    while (done < stat.size) {
      const zip_int64_t n = zip_fread(file.get(), out.bytes.data() + done, stat.size - done);
      if (n <= 0)
        return shell::fail("cannot read the update archive: " +
                           std::string(zip_file_strerror(file.get())));
      done += static_cast<std::uint64_t>(n);
    }
    return out;
  }
  return shell::fail(std::string(kNotInArchive));
}

}  // namespace

PackageKind package_kind(std::string_view b) {
  if (b.starts_with("\x7F"
                    "ELF"sv))
    return PackageKind::Executable;
  if (b.starts_with("MZ"sv)) return PackageKind::Installer;
  if (b.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv))
    return PackageKind::WindowsInstallerPackage;
  if (is_zip(b)) return PackageKind::Archive;
  return PackageKind::Unknown;
}

shell::Result<Installable> installable(std::string bytes, const Target& target,
                                       std::uint64_t max_size) {
  const bool windows = target.os == "windows";
  switch (package_kind(bytes)) {
    case PackageKind::Archive:
      return from_archive(bytes, target, max_size);
    case PackageKind::Executable:
      if (!windows) return Installable{InstallKind::Executable, std::move(bytes)};
      break;
    case PackageKind::Installer:
      if (windows) return Installable{InstallKind::Installer, std::move(bytes)};
      break;
    case PackageKind::WindowsInstallerPackage:
      if (windows) return Installable{InstallKind::WindowsInstallerPackage, std::move(bytes)};
      break;
    case PackageKind::Unknown:
      break;
  }
  return shell::fail(std::string(kInvalidFormat));
}

}  // namespace tasklark::update
