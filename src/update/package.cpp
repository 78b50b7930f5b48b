/*
 * Decides what a downloaded package is from its leading bytes and yields the one file to install
 * from it. package_kind sorts the bytes for installable. An ELF program is kept for a non-Windows
 * target whose machine it matches, and an MZ installer or compound-file package for a Windows
 * target. A zip archive goes to from_archive, which opens the buffer through the runtime-loaded
 * libzip functions, walks the entries in order and reads the first regular entry whose name, and
 * for programs whose header, fits the target.
 */
#include "tasklark/update/package.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>

#include "tasklark/update/elf.hpp"
#include "zip_api.hpp"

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
  // A name ending in "/" is a folder entry. On Windows the suffix test ignores case. On Linux the
  // base name must be exactly "tasklark", or the whole name must end in ".AppImage" with case
  // kept, so "dist/tasklark" is a program and "dist/Tasklark" is not.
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
  const ZipApi* zip;
  // Discards without writing anything back, and a successfully opened archive owns its source. The
  // ZipApi pointed to is the static one zip_api returns, so it outlives every closer.
  void operator()(zip_t* z) const { zip->discard(z); }
};
struct FileCloser {
  const ZipApi* zip;
  void operator()(zip_file_t* f) const { zip->file_close(f); }
};

std::string zip_text(const ZipApi& zip, zip_error_t* error) {
  std::string text = zip.error_strerror(error);
  zip.error_fini(error);
  return "cannot read the update archive: " + text;
}

// Links, folders and devices are never installed: a Unix archiver marks them in the entry's
// mode, a DOS one in its attribute bits.
bool regular_entry(const ZipApi& zip, zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // An entry whose attributes cannot be read is skipped rather than failing the whole read.
  if (zip.file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system == ZIP_OPSYS_UNIX) {
    // A Unix mode sits in the upper 16 bits of the attributes. A type of 0 means none was recorded
    // and counts as a regular file.
    const zip_uint32_t type = (attributes >> 16) & S_IFMT;
    return type == S_IFREG || type == 0;
  }
  constexpr zip_uint32_t kDosFolder = 0x10;
  return (attributes & kDosFolder) == 0;
}

std::string archive_failure(const ZipApi& zip, zip_t* archive) {
  return "cannot read the update archive: " + std::string(zip.archive_strerror(archive));
}

// Reads `out.size()` bytes from where the entry was left.
shell::Result<void> read_into(const ZipApi& zip, zip_file_t* file, char* out, std::uint64_t size) {
  std::uint64_t done = 0;
  while (done < size) {
    // A return of 0 also counts as failure: the size came from the entry's stat, so running short
    // means the entry cannot be read whole.
    const zip_int64_t n = zip.file_read(file, out + done, size - done);
    if (n <= 0)
      return shell::fail("cannot read the update archive: " + std::string(zip.file_strerror(file)));
    done += static_cast<std::uint64_t>(n);
  }
  return {};
}

shell::Result<Installable> from_archive(const std::string& bytes, const Target& target,
                                        std::uint64_t max_size) {
  const auto& loaded = zip_api();
  if (!loaded) return shell::fail("cannot read the update archive: " + loaded.error());
  const ZipApi& zip = *loaded;
  zip_error_t error;
  zip.error_init(&error);
  // The zero tells libzip not to free the buffer, which stays owned by `bytes` for the whole call.
  zip_source_t* source = zip.source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return shell::fail(zip_text(zip, &error));
  std::unique_ptr<zip_t, ZipCloser> archive(zip.open_from_source(source, ZIP_RDONLY, &error),
                                            ZipCloser{&zip});
  if (!archive) {
    // A source that failed to open is still ours to free; after a successful open the archive owns
    // it.
    zip.source_free(source);
    return shell::fail(zip_text(zip, &error));
  }
  zip.error_fini(&error);
  // An architecture that elf_kind_of does not know leaves elf empty, and then every program entry
  // is skipped.
  const auto elf = elf_kind_of(target.arch);
  const zip_int64_t count = zip.get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip.get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    const auto kind = name ? entry_kind(name, target) : std::nullopt;
    if (!kind || !regular_entry(zip, archive.get(), i)) continue;
    zip_stat_t stat;
    if (zip.stat_index(archive.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      return shell::fail(archive_failure(zip, archive.get()));
    std::unique_ptr<zip_file_t, FileCloser> file(zip.fopen_index(archive.get(), i, 0),
                                                 FileCloser{&zip});
    if (!file) return shell::fail(archive_failure(zip, archive.get()));
    // A program's entry is told by its header too: a text of the same name is passed over.
    std::uint64_t done = 0;
    std::string head;
    if (*kind == InstallKind::Executable) {
      // Entries shorter than the 64-byte header, or whose header is for another machine, are
      // passed over; the open file closes as the loop moves on.
      if (!elf || stat.size < kElfHeaderBytes) continue;
      head.resize(kElfHeaderBytes);
      if (auto read = read_into(zip, file.get(), head.data(), head.size()); !read)
        return read.take_error();
      if (!is_elf_of(head, *elf)) continue;
      done = head.size();
    }
    // The size limit is tested only once the entry is chosen, before its bytes are allocated.
    if (stat.size > max_size) return shell::fail("the update package is too large");
    Installable out{*kind, std::move(head)};
    // Resizing keeps the header already read, so only the rest is read after it. For a
    // 10,000,000-byte program, 64 bytes are already there and 9,999,936 more are read starting at
    // offset 64.
    out.bytes.resize(stat.size);
    if (auto read = read_into(zip, file.get(), out.bytes.data() + done, stat.size - done); !read)
      return read.take_error();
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
      // A program for another machine, or any ELF on a Windows target, ends as kInvalidFormat.
      if (const auto elf = elf_kind_of(target.arch); !windows && elf && is_elf_of(bytes, *elf))
        return Installable{InstallKind::Executable, std::move(bytes)};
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
