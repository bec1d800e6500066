#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// What a shared library exports, read from its bytes: the dynamic symbol table of an ELF file
// (32 or 64 bits, either byte order). The file is only read, never loaded.
namespace installer::prep {

enum class ExportLookup {
  kExported,  // a defined function or object of that name in the dynamic symbol table
  kMissing,   // an ELF file without it
  kNotElf,    // not an ELF file, or one whose tables cannot be read
};

ExportLookup FindExport(std::span<const std::uint8_t> file, std::string_view name);

}  // namespace installer::prep
