#include "installer/support/bitmap_file.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <span>
#include <string_view>

#include "platform/dos/dos_machine.h"

namespace installer {
namespace {

std::optional<DecodedBitmap> ToPixels(const platform::bitmap::DecodeResult& decoded) {
  if (decoded.status != platform::bitmap::DecodeStatus::Ok) return std::nullopt;
  const platform::bitmap::IndexedBitmap& indexed = decoded.bitmap;
  std::vector<std::uint32_t> table;
  table.reserve(indexed.palette.size());
  for (const platform::Color& c : indexed.palette)
    table.push_back(0xFF000000u | std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue);
  DecodedBitmap out;
  out.width = indexed.width;
  out.height = indexed.height;
  out.pixels.reserve(indexed.indices.size());
  for (const std::uint8_t index : indexed.indices) out.pixels.push_back(table[index]);
  return out;
}

// A file opened on the machine, closed when it goes.
struct OpenDosFile {
  platform::dos::Machine& machine;
  int handle;
  OpenDosFile(platform::dos::Machine& m, int h) : machine(m), handle(h) {}
  OpenDosFile(const OpenDosFile&) = delete;
  OpenDosFile& operator=(const OpenDosFile&) = delete;
  ~OpenDosFile() { (void)machine.CloseFile(handle); }
};

// Reads on until `content` holds `size` bytes, in pieces that a 16-bit program could take; false
// when a read fails (what came before stays).
bool ReadUpTo(const OpenDosFile& file, std::size_t size, std::string& content) {
  constexpr std::size_t kPiece = 16384;
  std::byte piece[kPiece];
  while (content.size() < size) {
    const std::size_t ask = std::min(kPiece, size - content.size());
    const platform::dos::Result<std::uint32_t> got = file.machine.ReadFile(file.handle, std::span(piece, ask));
    if (!got.ok()) return false;
    content.append(reinterpret_cast<const char*>(piece), got.value);
    if (got.value < ask) break;  // the end of the file: the decoder sees the rows that are there
  }
  return true;
}

}  // namespace

std::optional<DecodedBitmap> DecodeBitmapFile(const std::vector<std::uint8_t>& bytes) {
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ToPixels(platform::bitmap::DecodeBitmap(file, kInstallerBitmapRules));
}

std::optional<DecodedBitmap> ReadBitmapFile(platform::dos::Machine& machine, const std::string& dosPath) {
  const platform::dos::Result<int> opened = machine.OpenFile(dosPath, 0);
  if (!opened.ok()) return std::nullopt;
  const OpenDosFile file{machine, opened.value};
  std::string content;
  try {
    if (!ReadUpTo(file, platform::bitmap::kColourTableOffset, content)) return std::nullopt;
    // A failed read of the pixel rows leaves the rows it did not reach in colour 0.
    ReadUpTo(file, platform::bitmap::BytesUsed(content, kInstallerBitmapRules), content);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  return ToPixels(platform::bitmap::DecodeBitmap(content, kInstallerBitmapRules));
}

}  // namespace installer
