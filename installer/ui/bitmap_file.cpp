/*
 * Turns a bitmap, given as bytes in memory or as a DOS path, into 32-bit pixels. Both ways decode
 * under the same kInstallerBitmapRules to palette indices and meet in ToPixels. A failure at any
 * step comes back as nullopt, without a reason.
 */
#include "installer/ui/bitmap_file.h"

#include <string_view>

#include "platform/bitmap/bitmap_reader.h"
#include "platform/dos/dos_machine.h"

namespace installer::ui {
namespace {

std::optional<DecodedBitmap> ToPixels(const platform::bitmap::DecodeResult& decoded) {
  if (decoded.status != platform::bitmap::DecodeStatus::Ok) return std::nullopt;
  const platform::bitmap::IndexedBitmap& indexed = decoded.bitmap;
  // The palette is converted once to opaque 0xAARRGGBB values, leaving one lookup per pixel: red
  // 0x12, green 0x34 and blue 0x56 give 0xFF123456.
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

}  // namespace

std::optional<DecodedBitmap> DecodeBitmapFile(const std::vector<std::uint8_t>& bytes) {
  // The view copies nothing, so it is valid only as long as the caller's vector.
  const std::string_view file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return ToPixels(platform::bitmap::DecodeBitmap(file, kInstallerBitmapRules));
}

std::optional<DecodedBitmap> ReadBitmapFile(platform::dos::Machine& machine, const std::string& dosPath) {
  auto resolved = machine.Resolve(dosPath);
  // A path can resolve without naming a file, so a missing entry and a directory are turned away
  // separately.
  if (!resolved.ok() || !resolved.value.exists || resolved.value.isDirectory) return std::nullopt;
  const platform::bitmap::FileReadResult read = platform::bitmap::ReadBitmapFile(resolved.value.host, kInstallerBitmapRules);
  // Only opening and reading are checked here; ToPixels checks the decoding.
  if (read.open != platform::files::OpenStatus::Ok || read.readFailed) return std::nullopt;
  return ToPixels(read.decoded);
}

}  // namespace installer::ui
