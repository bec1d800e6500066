/*
 * Decodes a palette bitmap held in memory, and works out from its header how much of a file that
 * takes. DecodeBitmap goes through the header in steps, each check making sure of the bytes or
 * values the next one reads, then allocates, fills the palette and unpacks the rows as plain or
 * run-length. BytesUsed applies the same size, depth and row rules to the header alone, so the two
 * must change together: a caller reads that many bytes and hands them to DecodeBitmap.
 */
#include "platform/bitmap/bitmap_decoder.h"

#include <new>

#include "platform/bitmap/run_length.h"
#include "platform/files/little_endian.h"

namespace platform::bitmap {
namespace {

using platform::files::Le16;
using platform::files::Le32;

constexpr std::size_t kBitCountOffset = 28;
constexpr std::size_t kCompressionOffset = 30;

struct Sizes {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// The rule changes the outcome for odd headers: a field of 0x00010005 is 5 by the low 16 bits but
// 65541 as a signed number, and 0xFFFFFFFF is 65535 or -1, which SizeAllowed then turns down.
Sizes SizesOf(std::string_view header, SizeFields fields) {
  const std::uint32_t width = Le32(header, 18);
  const std::uint32_t height = Le32(header, 22);
  if (fields == SizeFields::Low16Bits) return {width & 0xFFFF, height & 0xFFFF};
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

// The sides are tested first, so the product is formed only from positive numbers that fit an int
// and cannot overflow 64 bits. A picture of 8192 by 8192 is exactly kLargestPixels and still
// passes.
bool SizeAllowed(const Sizes& s, const HeaderRules& rules) {
  return s.width > 0 && s.height > 0 && s.width <= rules.largestSide && s.height <= rules.largestSide &&
         static_cast<std::uint64_t>(s.width) * static_cast<std::uint64_t>(s.height) <= kLargestPixels;
}

bool PaletteDepth(std::uint16_t bits) { return bits == 1 || bits == 4 || bits == 8; }

enum class RowForm { Plain, RunLength, Unknown };

// The packing must match the depth: kRunLength4 on an 8-bit picture is Unknown, which is read as
// plain rows unless the rules refuse it.
RowForm RowFormOf(std::uint32_t compression, std::uint16_t bits) {
  if (compression == 0) return RowForm::Plain;
  if ((compression == kRunLength8 && bits == 8) || (compression == kRunLength4 && bits == 4)) return RowForm::RunLength;
  return RowForm::Unknown;
}

// How many bytes of rows the picture can use. Packed rows may take more room than plain ones
// (a run of one pixel takes two bytes), but not more than twice as much and an end of row each.
std::size_t RowBytes(RowForm form, std::uint32_t stride, std::int64_t height) {
  const std::size_t plain = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  if (form != RowForm::RunLength) return plain;
  // The last 2 bytes leave room for the pair that ends the picture.
  return 2 * plain + 2 * static_cast<std::size_t>(height) + 2;
}

DecodeResult Refusal(DecodeStatus status, std::string_view reason) {
  DecodeResult result;
  result.status = status;
  result.reason = reason;
  return result;
}

// The file's rows go bottom to top; a row, or the end of one, that the file does not hold stays
// index 0, without the work of unpacking zeros.
void UnpackRows(std::string_view file, std::size_t rowsStart, std::uint32_t stride, int bits, IndexedBitmap& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  const int perByte = 8 / bits;
  const std::uint8_t mask = static_cast<std::uint8_t>((1u << bits) - 1);
  for (int row = 0; row < out.height; ++row) {
    // Output row 0 is the last row in the file: with a height of 3 it comes from file row 2.
    const std::size_t fileRowStart = rowsStart + static_cast<std::size_t>(out.height - 1 - row) * stride;
    // Goes on instead of stopping, because later output rows lie earlier in the file and may still
    // be there.
    if (fileRowStart >= file.size()) continue;
    const std::size_t available = file.size() - fileRowStart;
    const std::uint8_t* source = bytes + fileRowStart;
    std::uint8_t* target = out.indices.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width);
    for (int x = 0; x < out.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(x / perByte);
      if (at >= available) break;
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0;
      // at 1 bit, x = 0 shifts by 7.
      const int shift = 8 - bits * (x % perByte + 1);
      target[x] = static_cast<std::uint8_t>((source[at] >> shift) & mask);
    }
  }
}

}  // namespace

// Rounds the row's bits up to whole 32-bit words: 9 pixels of 4 bits are 36 bits, (36 + 31) / 32 =
// 2 words, so 8 bytes.
std::uint32_t BitmapStride(std::uint32_t width, std::uint32_t bitsPerPixel) {
  // Computed wide: a 16-bit stride wraps for rows of 8192 bytes and more.
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) * bitsPerPixel + 31) / 32 * 4);
}

DecodeResult DecodeBitmap(std::string_view file, const HeaderRules& rules) {
  if (file.size() < kInfoHeaderOffset + 4)
    return Refusal(DecodeStatus::TooShort, "the file is too short to hold a picture");
  if (Le32(file, kInfoHeaderOffset) != kInfoHeaderSize)
    return Refusal(DecodeStatus::NotInfoHeader, "the file does not have the 40-byte bitmap header");
  // From here on the fixed header fields can be read without further length checks.
  if (file.size() < kColourTableOffset) return Refusal(DecodeStatus::Refused, "the file ends inside its header");
  const std::uint16_t bits = Le16(file, kBitCountOffset);
  if (!PaletteDepth(bits)) return Refusal(DecodeStatus::NotPalette, "the bitmap has not 1, 4 or 8 bits per pixel");
  const RowForm form = RowFormOf(Le32(file, kCompressionOffset), bits);
  if (rules.knownCompressionOnly && form == RowForm::Unknown)
    return Refusal(DecodeStatus::NotPalette, "the bitmap's rows are packed in a way that is not known");
  const Sizes sizes = SizesOf(file, rules.sizes);
  if (!SizeAllowed(sizes, rules)) return Refusal(DecodeStatus::Refused, "the picture's width or height is too large");
  const std::size_t colours = std::size_t{1} << bits;
  const std::size_t rowsStart = kColourTableOffset + 4 * colours;
  // Missing rows are tolerated but a cut colour table is not. This also keeps rowsStart within the
  // file, as the substr below needs.
  if (file.size() < rowsStart) return Refusal(DecodeStatus::Refused, "the file ends inside its colour table");

  DecodeResult result;
  try {
    IndexedBitmap& bitmap = result.bitmap;
    bitmap.width = static_cast<int>(sizes.width);
    bitmap.height = static_cast<int>(sizes.height);
    bitmap.palette.reserve(colours);
    for (std::size_t i = 0; i < colours; ++i) {
      const std::size_t at = kColourTableOffset + 4 * i;
      // Entries are stored blue first, so the bytes are taken in reverse; the fourth is skipped.
      bitmap.palette.push_back({static_cast<std::uint8_t>(file[at + 2]), static_cast<std::uint8_t>(file[at + 1]),
                                static_cast<std::uint8_t>(file[at])});
    }
    // The zero fill is what gives pixels the file does not hold, or a packed stream skips, their
    // index 0.
    bitmap.indices.assign(static_cast<std::size_t>(sizes.width) * static_cast<std::size_t>(sizes.height), 0);
  } catch (const std::bad_alloc&) {
    return Refusal(DecodeStatus::Refused, "there is not enough memory for the picture");
  }
  const std::uint32_t stride = BitmapStride(static_cast<std::uint32_t>(sizes.width), bits);
  if (form == RowForm::RunLength) {
    // substr shortens the count when the file ends sooner. The cap is the one BytesUsed counts
    // with, so a file read only that far decodes like the whole.
    UnpackRunLength(file.substr(rowsStart, RowBytes(form, stride, sizes.height)), bits, result.bitmap);
  } else {
    UnpackRows(file, rowsStart, stride, bits, result.bitmap);
  }
  result.status = DecodeStatus::Ok;
  return result;
}

// For a 10 by 10 picture of 8 bits the stride is 12: plain rows give 54 + 1024 + 120 = 1198 bytes,
// packed ones 54 + 1024 + 262 = 1340.
std::size_t BytesUsed(std::string_view head, const HeaderRules& rules) {
  if (head.size() < kColourTableOffset || Le32(head, kInfoHeaderOffset) != kInfoHeaderSize) return head.size();
  const std::uint16_t bits = Le16(head, kBitCountOffset);
  const Sizes sizes = SizesOf(head, rules.sizes);
  if (!PaletteDepth(bits) || !SizeAllowed(sizes, rules)) return head.size();
  return kColourTableOffset + 4 * (std::size_t{1} << bits) +
         RowBytes(RowFormOf(Le32(head, kCompressionOffset), bits),
                  BitmapStride(static_cast<std::uint32_t>(sizes.width), bits), sizes.height);
}

}  // namespace platform::bitmap
