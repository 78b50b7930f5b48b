#pragma once
// What the update tests share: a temporary folder, a minisign key made by the real program, and
// ZIP archives built in memory.

#include <stdlib.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tasklark::update::testing_support {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tasklark-update-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

inline std::string unbase64(const std::string& text) {
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : text) {
    const char* at =
        std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c);
    if (c == '=' || !at || !c) break;
    buffer = (buffer << 6) |
             static_cast<std::uint32_t>(
                 at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A key pair made by minisign, and signatures of it as the update settings carry them: base64 of
// the whole public key file and of the whole signature file.
class MinisignKey {
 public:
  MinisignKey() {
    ok_ = run(std::string(TASKLARK_MINISIGN) + " -G -W -p " + pub().string() + " -s " +
              sec().string() + " >/dev/null 2>&1");
  }
  bool ok() const { return ok_; }
  std::string public_key() const { return base64(read_file(pub())); }

  enum class Algorithm { Hashed /* ED */, Legacy /* Ed */ };
  std::string sign(const std::string& bytes, Algorithm algorithm = Algorithm::Hashed,
                   const std::string& trusted_comment = "timestamp:1 file:package") const {
    const fs::path file = dir_.path() / "package";
    write_file(file, bytes);
    const fs::path sig = dir_.path() / "package.minisig";
    fs::remove(sig);
    const std::string legacy = algorithm == Algorithm::Legacy ? " -l" : "";
    if (!run(std::string(TASKLARK_MINISIGN) + " -S" + legacy + " -s " + sec().string() + " -m " +
             file.string() + " -x " + sig.string() + " -t '" + trusted_comment +
             "' >/dev/null 2>&1"))
      return "";
    return base64(read_file(sig));
  }

 private:
  fs::path pub() const { return dir_.path() / "key.pub"; }
  fs::path sec() const { return dir_.path() / "key.sec"; }
  TempDir dir_;
  bool ok_ = false;
};

// An archive entry; `unix_mode` (type and permission bits), when set, is stored as a Unix tool
// stores it: a link (S_IFLNK) holds its target as its bytes.
struct ZipEntry {
  std::string name;
  std::string bytes;
  std::uint32_t unix_mode = 0;
};

// An archive of the given entries, in this order.
inline std::string zip_of(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  const fs::path file = dir.path() / "package.zip";
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes, unix_mode] : entries) {
    zip_int64_t index = 0;
    if (name.ends_with("/")) {
      index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
      index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    if (unix_mode != 0)
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, unix_mode << 16);
  }
  zip_close(archive);
  return read_file(file);
}

// The first bytes of an ELF program: the whole header of its class, then `rest`.
inline std::string elf_program(std::uint8_t elf_class, std::uint8_t byte_order,
                               std::uint16_t machine, const std::string& rest = "",
                               std::uint16_t type = 3 /* ET_DYN */) {
  std::string out(elf_class == 2 ? 64 : 52, '\0');
  out.replace(0, 4,
              "\x7F"
              "ELF");
  out[4] = static_cast<char>(elf_class);
  out[5] = static_cast<char>(byte_order);
  out[6] = 1;
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    out[at + (byte_order == 1 ? 0 : 1)] = static_cast<char>(v & 0xFF);
    out[at + (byte_order == 1 ? 1 : 0)] = static_cast<char>(v >> 8);
  };
  put16(16, type);
  put16(18, machine);
  return out + rest;
}

// A program of this machine as the tests' x86_64 target sees it.
inline std::string x86_64_program(const std::string& rest = "") {
  return elf_program(2, 1, 62, rest);
}

}  // namespace tasklark::update::testing_support
