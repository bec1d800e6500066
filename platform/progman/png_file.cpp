/*
 * Writes pixels as a small PNG file and checks that a given PNG file is complete. EncodePng puts a
 * filter byte before each row, compresses the rows with zlib and wraps the result in chunks.
 * IsWholePng goes the other way: it walks the chunks, has RawSize work out from IHDR how many
 * bytes the rows take, gathers the IDAT data and lets InflatesTo compare the two at IEND.
 */
#include "platform/progman/png_file.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::progman {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

std::uint32_t Be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

void PutBe32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
}

std::uint32_t Crc(std::string_view typeAndData) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size())));
}

void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC covers type and data but not the length, so these two are joined first.
  const std::string typeAndData = std::string(type) + std::string(data);
  out += typeAndData;
  PutBe32(out, Crc(typeAndData));
}

// Bytes of the filtered rows (each with its filter byte) for the header's colour type, depth and
// interlacing; nullopt for a combination PNG does not have.
std::optional<std::uint64_t> RawSize(std::uint64_t width, std::uint64_t height, unsigned depth, unsigned colourType,
                                     unsigned interlace) {
  unsigned channels = 0;
  switch (colourType) {
    case 0: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return std::nullopt; break;
    case 3: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return std::nullopt; break;
    case 2: channels = 3; if (depth != 8 && depth != 16) return std::nullopt; break;
    case 4: channels = 2; if (depth != 8 && depth != 16) return std::nullopt; break;
    case 6: channels = 4; if (depth != 8 && depth != 16) return std::nullopt; break;
    default: return std::nullopt;
  }
  const std::uint64_t bitsPerPixel = std::uint64_t{channels} * depth;
  // A row is one filter byte and its pixels rounded up to whole bytes: 10 pixels of 1 bit take 1 +
  // 2 = 3 bytes. An empty pass has no rows and so no filter bytes either.
  const auto rows = [&](std::uint64_t w, std::uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8); };
  if (interlace == 0) return rows(width, height);
  if (interlace != 1) return std::nullopt;
  // The seven passes of the interlaced form: first column and row, then the steps.
  constexpr std::array<std::array<std::uint64_t, 4>, 7> kPasses{{
      {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
  std::uint64_t total = 0;
  for (const auto& [x0, y0, dx, dy] : kPasses) {
    // Counts the columns x0, x0 + dx and so on below the width: for 16 pixels the second pass
    // gives (16 - 4 + 7) / 8 = 2, columns 4 and 12. The test before it keeps the unsigned
    // subtraction from wrapping in small images.
    const std::uint64_t w = width > x0 ? (width - x0 + dx - 1) / dx : 0;
    const std::uint64_t h = height > y0 ? (height - y0 + dy - 1) / dy : 0;
    total += rows(w, h);
  }
  return total;
}

// True when the zlib stream ends and gives exactly `expected` bytes.
bool InflatesTo(std::string_view stream, std::uint64_t expected) {
  // Zeroed fields make zlib use its own allocator; inflateInit reads them.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::vector<Bytef> out(64 * 1024);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::uint64_t produced = 0;
  int status = Z_OK;
  // The output is only counted and the buffer reused, so memory stays fixed. Going past `expected`
  // ends the loop, at most one buffer too far, however much the stream would still give.
  while (status == Z_OK && produced <= expected) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    status = inflate(&z, Z_NO_FLUSH);
    produced += out.size() - z.avail_out;
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream stops short
  }
  inflateEnd(&z);
  // Z_STREAM_END also means that zlib's own checksum of the data matched.
  return status == Z_STREAM_END && produced == expected;
}

}  // namespace

// `pixels` must hold width * height * 4 bytes, since the rows are copied without a check. An empty
// string means that compression failed.
std::string EncodePng(const RgbaImage& image) {
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  std::string raw;
  raw.reserve((row + 1) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(image.pixels.data()) + static_cast<std::size_t>(y) * row, row);
  }
  // compress2 takes packedSize as the room available and leaves the real length in it, hence the
  // resize afterwards.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);
  std::string header;
  PutBe32(header, static_cast<std::uint32_t>(image.width));
  PutBe32(header, static_cast<std::uint32_t>(image.height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x06\0\0\0", 5);  // 8 bits, RGBA, deflate, filters of method 0, no interlacing
  std::string png(kSignature);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

bool IsWholePng(std::string_view png, int width, int height) {
  if (!png.starts_with(kSignature)) return false;
  std::size_t at = kSignature.size();
  std::string data;
  std::optional<std::uint64_t> expected;
  bool first = true;
  while (true) {
    // 12 bytes are the least a chunk takes: length, type and CRC. `at` never passes the end, so
    // the subtraction cannot wrap, and the length is compared with what remains rather than added.
    if (png.size() - at < 12) return false;
    const std::uint32_t length = Be32(png, at);
    if (length > png.size() - at - 12) return false;
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view body = png.substr(at + 8, length);
    if (Crc(png.substr(at + 4, 4 + length)) != Be32(png, at + 8 + length)) return false;
    at += 12 + length;
    // Refuses both a file that does not start with IHDR and a second IHDR later. So `expected` is
    // set by the time IEND reads it.
    if (first != (type == "IHDR")) return false;
    first = false;
    if (type == "IHDR") {
      if (length != 13 || Be32(body, 0) != static_cast<std::uint32_t>(width) ||
          Be32(body, 4) != static_cast<std::uint32_t>(height) || body[10] != 0 || body[11] != 0) {
        return false;
      }
      expected = RawSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                         static_cast<unsigned char>(body[8]), static_cast<unsigned char>(body[9]),
                         static_cast<unsigned char>(body[12]));
      if (!expected) return false;
    } else if (type == "IDAT") {
      // The zlib stream may be split between chunks at any byte, so it is joined before inflating.
      // Chunks of other types are passed over once their CRC matches.
      data.append(body);
    } else if (type == "IEND") {
      return !data.empty() && InflatesTo(data, *expected);
    }
  }
}

}  // namespace platform::progman
