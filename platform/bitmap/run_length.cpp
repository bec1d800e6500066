#include "platform/bitmap/run_length.h"

#include <algorithm>
#include <cstdint>

namespace platform::bitmap {
namespace {

// Where pixels go as the stream is read: rows counted from the bottom, as the file stores them.
class RowWriter {
 public:
  explicit RowWriter(IndexedBitmap& out) : out_(out) {}

  bool Done() const { return row_ >= out_.height; }
  void NextRow() {
    x_ = 0;
    ++row_;
  }
  void Move(int right, int up) {
    x_ += right;
    row_ += up;
  }
  // How many of count pixels from the current place fall inside the picture.
  int Visible(int count) const {
    if (Done() || x_ >= out_.width) return 0;
    return static_cast<int>(std::min<std::int64_t>(count, out_.width - x_));
  }
  // Puts pixel i of a run or literal that starts at the current place; Advance follows.
  void Put(int i, std::uint8_t index) {
    const std::size_t top = static_cast<std::size_t>(out_.height - 1 - row_);
    out_.indices[top * static_cast<std::size_t>(out_.width) + static_cast<std::size_t>(x_ + i)] = index;
  }
  void Advance(int count) { x_ += count; }

 private:
  IndexedBitmap& out_;
  std::int64_t x_ = 0;
  std::int64_t row_ = 0;
};

std::uint8_t HalfByte(std::uint8_t byte, int i) {
  return static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
}

}  // namespace

void UnpackRunLength(std::string_view stream, int bitsPerPixel, IndexedBitmap& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
  const std::size_t size = stream.size();
  const bool halves = bitsPerPixel == 4;
  RowWriter rows(out);
  std::size_t at = 0;
  while (at + 2 <= size && !rows.Done()) {
    const std::uint8_t count = bytes[at];
    const std::uint8_t value = bytes[at + 1];
    at += 2;
    if (count > 0) {
      const int visible = rows.Visible(count);
      for (int i = 0; i < visible; ++i) rows.Put(i, halves ? HalfByte(value, i) : value);
      rows.Advance(count);
      continue;
    }
    switch (value) {
      case 0:
        rows.NextRow();
        break;
      case 1:
        return;
      case 2:
        if (at + 2 > size) return;
        rows.Move(bytes[at], bytes[at + 1]);
        at += 2;
        break;
      default: {
        const std::size_t held = halves ? (value + 1u) / 2 : value;
        const std::size_t available = std::min(held, size - at);
        const int readable = static_cast<int>(halves ? available * 2 : available);
        const int visible = std::min(rows.Visible(value), readable);
        for (int i = 0; i < visible; ++i) {
          const std::uint8_t byte = bytes[at + static_cast<std::size_t>(halves ? i / 2 : i)];
          rows.Put(i, halves ? HalfByte(byte, i) : byte);
        }
        if (available < held) return;
        rows.Advance(value);
        at += held + (held & 1);
        break;
      }
    }
  }
}

}  // namespace platform::bitmap
