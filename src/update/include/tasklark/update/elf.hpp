#pragma once
// Which ELF programs a machine runs: class, byte order and machine of the header. A package for
// another machine is refused before a byte of it is written.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tasklark::update {

struct ElfKind {
  std::uint8_t elf_class;   // 1: 32-bit, 2: 64-bit
  std::uint8_t byte_order;  // 1: little-endian, 2: big-endian
  std::uint16_t machine;    // e_machine
};

// The kind a Linux machine of this architecture name runs ("x86_64", "aarch64", ...); none for a
// name we do not know.
std::optional<ElfKind> elf_kind_of(std::string_view arch);

// Whether `bytes` begins with a whole ELF header of `kind`.
bool is_elf_of(std::string_view bytes, const ElfKind& kind);

// Enough of the file to tell: the 64-bit header's length.
inline constexpr std::size_t kElfHeaderBytes = 64;

}  // namespace tasklark::update
