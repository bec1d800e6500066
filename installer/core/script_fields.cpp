/*
 * Splits script values into fields and turns single fields into booleans and numbers. CountFields
 * and SplitFields run the same walker with different callbacks, so they agree on what a field is.
 * Bad input raises no error: a text without fields gives nothing, an unreadable number gives 0 and
 * an unknown boolean gives the caller's default.
 */
#include "installer/core/script_fields.h"

#include "platform/dos/dos_names.h"

namespace installer {

namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

// Walks the fields of a text, handing each finished field to `emit`.
template <typename Emit>
void ForEachField(std::string_view text, Emit emit) {
  std::string field;
  bool inField = false;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      // The pair is tested before the toggle, inside and outside quotes alike: d""e gives the
      // field d"e, and "b c" gives b c.
      if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        inField = true;
        ++i;
      } else {
        quoted = !quoted;
      }
      continue;
    }
    if (IsSeparator(c) && !quoted) {
      if (inField) {
        emit(std::move(field));
        // A moved-from string has no promised content, so it is emptied before the next field.
        field.clear();
        inField = false;
      }
      continue;
    }
    field += c;
    inField = true;
  }
  // An unclosed quote runs to the end of the text, and its field is still handed over here.
  if (inField) emit(std::move(field));
}

}  // namespace

std::uint16_t CountFields(std::string_view text) {
  std::uint16_t count = 0;
  ForEachField(text, [&count](std::string&&) { ++count; });
  return count;
}

std::optional<FieldList> SplitFields(std::string_view text) {
  FieldList fields;
  ForEachField(text, [&fields](std::string&& f) { fields.push_back(std::move(f)); });
  if (fields.empty()) return std::nullopt;
  return fields;
}

bool ParseBool(std::string_view text, bool defaultValue) {
  std::string upper = platform::dos::AnsiUpper(text);
  if (upper == "1" || upper == "TRUE" || upper == "YES") return true;
  if (upper == "0" || upper == "FALSE" || upper == "NO") return false;
  return defaultValue;
}

std::int32_t TextToLong(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i >= text.size()) return 0;
  std::uint64_t value = 0;
  // Hexadecimal may fill all 32 bits, so "$FFFFFFFF" becomes -1. Decimal stops at the signed
  // range: "2147483648" gives 0, "-2147483648" is accepted.
  std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    // Checking after each digit keeps the 64-bit value from overflowing, however long the text is.
    if (value > limit) return 0;
  }
  auto bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

}  // namespace installer
