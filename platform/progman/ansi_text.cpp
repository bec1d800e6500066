/*
 * Converts text of uncertain encoding to UTF-8. ToUtf8 lets IsValidUtf8 decide for the text as a
 * whole: one malformed sequence makes every byte count as Windows-1252. In both cases bytes below
 * 0x20 and 0x7F become spaces, so the result holds no line break or NUL.
 */
#include "platform/progman/ansi_text.h"

namespace platform::progman {

namespace {

// Indexed by byte minus 0x80. Entries of 0xFFFD, the replacement character, stand where the code
// page has no character.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Stops at three bytes, which is enough because callers pass table entries or single byte values,
// all below 0x10000. For example 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least is indexed by sequence length and refuses overlong forms: C0 80 decodes to 0, below
    // the 0x80 that two bytes must reach. Surrogates and values past 0x10FFFF are refused too.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string ToUtf8(std::string_view text) {
  std::string out;
  if (IsValidUtf8(text)) {
    // Testing single bytes cannot split a character, since every byte of a multi-byte sequence is
    // 0x80 or higher.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    return out;
  }
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) out += ' ';
    else if (u < 0x80) out += c;
    else if (u < 0xA0) AppendUtf8(out, kWindows1252High[u - 0x80]);
    else AppendUtf8(out, u);
  }
  return out;
}

}  // namespace platform::progman
