/*
 * Reads the header of a bitmap file, asks BytesUsed how much more is worth reading, and decodes
 * whatever arrived, even after a failed read.
 */
#include "platform/bitmap/bitmap_reader.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

namespace platform::bitmap {
namespace {

constexpr std::size_t kReadPiece = 16384;

}  // namespace

FileReadResult ReadBitmapFile(const std::filesystem::path& path, const HeaderRules& rules) {
  FileReadResult result;
  platform::files::RegularFile in(path, std::numeric_limits<std::size_t>::max());
  result.open = in.status();
  if (!in.ok()) return result;
  std::string content(kColourTableOffset, '\0');
  // Cut to what was read, so that a short file is not taken for a full header of zeros.
  content.resize(in.Read(content.data(), content.size()));
  const std::size_t wanted = BytesUsed(content, rules);
  try {
    char piece[kReadPiece];
    while (content.size() < wanted && in.good()) {
      // The header may promise far more than the file holds, so the content grows only by pieces
      // that really came.
      const std::size_t ask = std::min(sizeof piece, wanted - content.size());
      const std::size_t got = in.Read(piece, ask);
      content.append(piece, got);
      if (got < ask) break;
    }
  } catch (const std::bad_alloc&) {
    result.decoded.status = DecodeStatus::Refused;
    result.decoded.reason = "there is not enough memory for the picture";
    return result;
  }
  result.readFailed = !in.good();
  result.decoded = DecodeBitmap(content, rules);
  return result;
}

}  // namespace platform::bitmap
