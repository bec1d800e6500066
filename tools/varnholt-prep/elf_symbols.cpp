/*
 * Tells whether an ELF file held in memory defines a given name in its dynamic symbols, without
 * loading it. FindExport checks the header, picks the field offsets for the 32-bit or 64-bit
 * class, then walks the section headers and follows each dynamic symbol table to its linked string
 * table. Header fields, symbols and names are read through Reader, which applies the byte order
 * and yields nothing for a place outside the file.
 */
#include "tools/varnholt-prep/elf_symbols.h"

#include <optional>

namespace installer::prep {
namespace {

constexpr std::uint32_t kDynamicSymbols = 11;  // SHT_DYNSYM
constexpr std::uint16_t kUndefined = 0;        // SHN_UNDEF

// Reads unsigned little- or big-endian numbers at offsets of the file, refusing any that lie
// outside it.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}

  std::optional<std::uint64_t> Number(std::uint64_t offset, unsigned width) const {
    // Comparing with the remaining bytes avoids offset + width, which could wrap. With 10 bytes,
    // offset 8 and width 4, 4 exceeds the remaining 2 and is refused.
    if (offset > bytes_.size() || width > bytes_.size() - offset) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      // Takes the most significant byte first in either order. The little-endian bytes 34 12 are
      // read from index 1 down, giving 0x12 and then 0x1234.
      const std::uint8_t b = bytes_[offset + (big_ ? i : width - 1 - i)];
      value = (value << 8) | b;
    }
    return value;
  }

  // The NUL-terminated text at `offset` inside [tableStart, tableStart + tableSize).
  std::optional<std::string_view> Text(std::uint64_t tableStart, std::uint64_t tableSize, std::uint64_t offset) const {
    if (tableStart > bytes_.size() || tableSize > bytes_.size() - tableStart || offset >= tableSize) {
      return std::nullopt;
    }
    const auto* begin = reinterpret_cast<const char*>(bytes_.data() + tableStart + offset);
    const std::size_t room = static_cast<std::size_t>(tableSize - offset);
    std::size_t length = 0;
    while (length < room && begin[length] != '\0') ++length;
    // Without a NUL before the table's end there is no text, so a name cannot run on into the
    // bytes behind the table.
    if (length == room) return std::nullopt;
    return std::string_view(begin, length);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_;
};

// Where the fields of the headers lie in the two classes of ELF file.
struct Layout {
  unsigned word;             // size of an address or offset
  std::uint64_t sectionTable, sectionEntrySize, sectionCount;  // e_shoff, e_shentsize, e_shnum
  std::uint64_t shType, shOffset, shSize, shLink, shEntrySize;  // in a section header
  std::uint64_t symName, symSection, symSize;                   // in a symbol
};

// The values are positional and must keep the order of Layout's members.
constexpr Layout kElf32 = {4, 0x20, 0x2E, 0x30, 0x04, 0x10, 0x14, 0x18, 0x24, 0x00, 0x0E, 16};
constexpr Layout kElf64 = {8, 0x28, 0x3A, 0x3C, 0x04, 0x18, 0x20, 0x28, 0x38, 0x00, 0x06, 24};

struct Section {
  std::uint64_t type = 0, offset = 0, size = 0, link = 0, entrySize = 0;
};

std::optional<Section> ReadSection(const Reader& r, const Layout& l, std::uint64_t table, std::uint64_t entrySize,
                                   std::uint64_t index) {
  // The caller has checked that all counted entries lie in the file and that index is below the
  // count, so this sum cannot wrap.
  const std::uint64_t at = table + index * entrySize;
  auto type = r.Number(at + l.shType, 4);
  auto offset = r.Number(at + l.shOffset, l.word);
  auto size = r.Number(at + l.shSize, l.word);
  auto link = r.Number(at + l.shLink, 4);
  auto entry = r.Number(at + l.shEntrySize, l.word);
  if (!type || !offset || !size || !link || !entry) return std::nullopt;
  return Section{*type, *offset, *size, *link, *entry};
}

}  // namespace

ExportLookup FindExport(std::span<const std::uint8_t> file, std::string_view name) {
  // 0x34 is the size of the 32-bit header. The fields of the longer 64-bit header are covered by
  // Reader's own checks.
  if (file.size() < 0x34 || file[0] != 0x7F || file[1] != 'E' || file[2] != 'L' || file[3] != 'F') {
    return ExportLookup::kNotElf;
  }
  const std::uint8_t elfClass = file[4];
  const std::uint8_t encoding = file[5];
  if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2)) return ExportLookup::kNotElf;
  const Layout& l = elfClass == 1 ? kElf32 : kElf64;
  const Reader r(file, encoding == 2);
  auto table = r.Number(l.sectionTable, l.word);
  auto entrySize = r.Number(l.sectionEntrySize, 2);
  auto count = r.Number(l.sectionCount, 2);
  // The entry size is the last field read from a section header, so an entry must reach its end:
  // 0x24 + 4 = 40 bytes for 32-bit, 0x38 + 8 = 64 for 64-bit. This also rules out a division by
  // zero below.
  if (!table || !entrySize || !count || *entrySize < l.shEntrySize + l.word) return ExportLookup::kNotElf;
  // Dividing the room left avoids a product of count and entry size.
  if (*table > file.size() || *count > (file.size() - *table) / *entrySize) return ExportLookup::kNotElf;
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto symbols = ReadSection(r, l, *table, *entrySize, i);
    if (!symbols) return ExportLookup::kNotElf;
    if (symbols->type != kDynamicSymbols) continue;
    // The link must name an existing section. The minimum entry size keeps the division below from
    // being by zero, and larger entries are stepped over by their stated size.
    if (symbols->link >= *count || symbols->entrySize < l.symSize) return ExportLookup::kNotElf;
    auto strings = ReadSection(r, l, *table, *entrySize, symbols->link);
    if (!strings) return ExportLookup::kNotElf;
    if (symbols->offset > file.size() || symbols->size > file.size() - symbols->offset) return ExportLookup::kNotElf;
    const std::uint64_t symbolCount = symbols->size / symbols->entrySize;
    for (std::uint64_t s = 0; s < symbolCount; ++s) {
      const std::uint64_t at = symbols->offset + s * symbols->entrySize;
      auto nameOffset = r.Number(at + l.symName, 4);
      auto section = r.Number(at + l.symSection, 2);
      if (!nameOffset || !section) return ExportLookup::kNotElf;
      // An undefined symbol is one the file expects from elsewhere, so it does not count as
      // exported.
      if (*section == kUndefined) continue;
      auto text = r.Text(strings->offset, strings->size, *nameOffset);
      // A symbol whose name cannot be read is passed over and the search goes on.
      if (text && *text == name) return ExportLookup::kExported;
    }
  }
  return ExportLookup::kMissing;
}

}  // namespace installer::prep
