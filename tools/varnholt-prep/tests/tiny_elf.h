#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The smallest shared library the symbol reader takes: an ELF header, a dynamic symbol table
// with one defined symbol, its string table and the three section headers, padded to `size`.
namespace installer::prep::test {

inline std::vector<std::uint8_t> TinyLibrary(const std::string& symbol, std::size_t size = 600, bool elf32 = false,
                                             bool bigEndian = false) {
  const unsigned word = elf32 ? 4 : 8;
  const std::size_t header = elf32 ? 0x34 : 0x40;
  const std::size_t sectionSize = elf32 ? 0x28 : 0x40;
  const std::size_t symbolSize = elf32 ? 16 : 24;
  const std::string strings = std::string(1, '\0') + symbol + '\0';
  const std::size_t symbols = header;
  const std::size_t stringsAt = symbols + 2 * symbolSize;
  const std::size_t sections = stringsAt + strings.size();
  std::vector<std::uint8_t> b(std::max(size, sections + 3 * sectionSize), 0);
  auto put = [&](std::size_t at, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) {
      b[at + (bigEndian ? width - 1 - i : i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
  };
  b[0] = 0x7F, b[1] = 'E', b[2] = 'L', b[3] = 'F', b[4] = elf32 ? 1 : 2, b[5] = bigEndian ? 2 : 1, b[6] = 1;
  put(0x10, 3, 2);  // a shared object
  put(elf32 ? 0x20 : 0x28, sections, word);
  put(elf32 ? 0x2E : 0x3A, sectionSize, 2);
  put(elf32 ? 0x30 : 0x3C, 3, 2);
  // Symbol 1: the name at offset 1 of the strings, defined in section 1.
  const std::size_t sym = symbols + symbolSize;
  put(sym, 1, 4);
  put(sym + (elf32 ? 0x0E : 0x06), 1, 2);
  b[sym + (elf32 ? 0x0C : 0x04)] = 0x12;  // a global function
  auto section = [&](std::size_t index, std::uint32_t type, std::size_t offset, std::size_t length,
                     std::uint32_t link, std::size_t entry) {
    const std::size_t at = sections + index * sectionSize;
    put(at + 4, type, 4);
    put(at + (elf32 ? 0x10 : 0x18), offset, word);
    put(at + (elf32 ? 0x14 : 0x20), length, word);
    put(at + (elf32 ? 0x18 : 0x28), link, 4);
    put(at + (elf32 ? 0x24 : 0x38), entry, word);
  };
  section(1, 11, symbols, 2 * symbolSize, 2, symbolSize);  // the dynamic symbols
  section(2, 3, stringsAt, strings.size(), 0, 0);          // their names
  std::copy(strings.begin(), strings.end(), b.begin() + static_cast<std::ptrdiff_t>(stringsAt));
  return b;
}

}  // namespace installer::prep::test
