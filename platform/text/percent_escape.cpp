/*
 * Escapes control bytes and '%' as two hex digits and reverses that in one left-to-right pass;
 * other bytes, those from 0x80 up included, pass unchanged.
 */
#include "platform/text/percent_escape.h"

namespace platform::text {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsControlByte(char c) {
  // Without the cast a signed char holding 0xE9 would be negative and count as below 0x20.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

void AppendPercentEscaped(std::string& out, std::string_view text, HexDigits digits) {
  const char* hex = digits == HexDigits::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (const char c : text) {
    if (IsControlByte(c) || c == '%') {
      const auto u = static_cast<unsigned char>(c);
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
}

std::string PercentEscaped(std::string_view text, HexDigits digits) {
  std::string out;
  out.reserve(text.size());
  AppendPercentEscaped(out, text, digits);
  return out;
}

std::optional<std::string> PercentUnescaped(std::string_view text, RawControlBytes raw) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Looks at raw bytes only, so %09 still decodes to a TAB when raw ones are refused.
    if (raw == RawControlBytes::Refused && IsControlByte(text[i])) return std::nullopt;
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%2" has size 2, so 0 + 2 already fails.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Decoded bytes are not scanned again, so "%2541" yields "%41".
    i += 2;
  }
  return out;
}

}  // namespace platform::text
