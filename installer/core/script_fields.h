#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Parsers for script values: fields, booleans and numbers.
namespace installer {

// The fields of one value, in order; the list owns its strings.
using FieldList = std::vector<std::string>;

// Fields are separated by runs of bytes 0 to 32 outside double quotes. A double quote toggles
// quoting and is not part of the field; two adjacent double quotes stand for one literal quote.
std::uint16_t CountFields(std::string_view text);
// The fields, or nothing when the text holds none.
std::optional<FieldList> SplitFields(std::string_view text);

// "1", "TRUE", "YES" (any case) are true; "0", "FALSE", "NO" are false; anything else the default.
bool ParseBool(std::string_view text, bool defaultValue);
// Leading spaces, an optional sign, then decimal digits or "$" and hexadecimal digits to the
// end of the text; 0 for anything else and for numbers that do not fit 32 bits.
std::int32_t TextToLong(std::string_view text);

}  // namespace installer
