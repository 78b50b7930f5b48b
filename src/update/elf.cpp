/*
 * Maps an architecture name to the ELF class, byte order and machine number that a binary for it
 * must carry. It then checks a buffer's ELF identification and e_machine field against those
 * values; the magic, class, data encoding and version bytes must all match.
 */
#include "tasklark/update/elf.hpp"

#include <elf.h>

namespace tasklark::update {

// Every supported architecture is little-endian; an unknown name gives nullopt.
std::optional<ElfKind> elf_kind_of(std::string_view arch) {
  if (arch == "x86_64") return ElfKind{ELFCLASS64, ELFDATA2LSB, EM_X86_64};
  if (arch == "aarch64") return ElfKind{ELFCLASS64, ELFDATA2LSB, EM_AARCH64};
  if (arch == "armv7") return ElfKind{ELFCLASS32, ELFDATA2LSB, EM_ARM};
  if (arch == "i686") return ElfKind{ELFCLASS32, ELFDATA2LSB, EM_386};
  if (arch == "riscv64") return ElfKind{ELFCLASS64, ELFDATA2LSB, EM_RISCV};
  return std::nullopt;
}

bool is_elf_of(std::string_view b, const ElfKind& kind) {
  // The buffer must hold a whole header for its class: 64 bytes for ELF64 and 52 for ELF32.
  const std::size_t header = kind.elf_class == ELFCLASS64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  if (b.size() < header || !b.starts_with(ELFMAG)) return false;
  if (static_cast<std::uint8_t>(b[EI_CLASS]) != kind.elf_class ||
      static_cast<std::uint8_t>(b[EI_DATA]) != kind.byte_order || b[EI_VERSION] != EV_CURRENT)
    return false;
  // e_machine follows e_ident and the two-byte e_type in both classes.
  const auto lo = static_cast<std::uint8_t>(b[18]), hi = static_cast<std::uint8_t>(b[19]);
  // Bytes 0x3E and 0x00 in little-endian order give 62, EM_X86_64.
  const std::uint16_t machine = kind.byte_order == ELFDATA2LSB
                                    ? static_cast<std::uint16_t>(lo | hi << 8)
                                    : static_cast<std::uint16_t>(hi | lo << 8);
  return machine == kind.machine;
}

}  // namespace tasklark::update
