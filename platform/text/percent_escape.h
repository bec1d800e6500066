#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts written with %XX escapes, so that a line-based format can carry any byte: the
// progman listing and the uninstall record write '%', TAB and control bytes that way.
namespace platform::text {

// Whether a raw control byte (below 0x20, or 0x7F) may stand in the escaped text.
enum class RawControlBytes { Allowed, Refused };

// The case of the hex digits an escape is written with. Each format keeps the case its files
// have always had.
enum class HexDigits { Lower, Upper };

// Appends `text` with '%', TAB and every control byte written as %XX.
void AppendPercentEscaped(std::string& out, std::string_view text, HexDigits digits);
std::string PercentEscaped(std::string_view text, HexDigits digits);

// Undoes the escapes; a hex digit may be of either case. Nothing when a '%' is not followed
// by two hex digits, or when a raw control byte stands in the text and they are refused.
std::optional<std::string> PercentUnescaped(std::string_view text,
                                            RawControlBytes raw = RawControlBytes::Allowed);

}  // namespace platform::text
