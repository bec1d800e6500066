/*
 * Converts between code page 1252 and UTF-8 by way of single code points. One direction maps each
 * byte with CodePoint and encodes it with AppendUtf8; the other decodes a sequence with DecodeUtf8
 * and finds its byte with AnsiByteOf. kHighControls serves both directions, so a change to it
 * moves them together.
 */
#include "platform/text/code_page.h"

#include <array>
#include <cstdint>

namespace platform::text {
namespace {

// 0x80-0x9F; the rest of the page is Latin-1, whose bytes are their own code points.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte};
}

// Three bytes are enough here, since the largest code point CodePoint returns is 0x2122. 0x20AC
// comes out as E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char AnsiByteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kHighControls.size(); ++i)
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

// The code point of the UTF-8 sequence at the front of `text` and its length; length 0 for
// a byte that does not begin a well-formed, shortest-form sequence.
std::pair<char32_t, std::size_t> DecodeUtf8(std::string_view text) {
  // Reads the first byte unchecked, so the caller must pass non-empty text.
  const auto b0 = static_cast<unsigned char>(text[0]);
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and 0xF5 upward would exceed 0x10FFFF.
  std::size_t length = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : b0 >= 0xE0 && b0 < 0xF0 ? 3
                       : b0 >= 0xF0 && b0 < 0xF5 ? 4 : 0;
  if (length == 0 || length > text.size()) return {0, 0};
  // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (const char c : ansi) AppendUtf8(out, CodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const auto [c, length] = DecodeUtf8(utf8);
    out += length == 0 ? '?' : AnsiByteOf(c);
    // A bad byte is skipped alone, so C0 AF gives two question marks.
    utf8.remove_prefix(length == 0 ? 1 : length);
  }
  return out;
}

}  // namespace platform::text
