#pragma once

#include <string>
#include <string_view>

// Name rules of the DOS world: ANSI upper-casing, 8.3 cutting and wildcard matching.
namespace platform::dos {

// Windows ANSI upper-casing of one byte: a-z and the accented letters 0xE0-0xFE (not 0xF7).
char AnsiUpperChar(char c);
std::string AnsiUpper(std::string_view text);

// At most 8 characters before the first dot and 3 after it; "." and ".." stay as they are.
std::string CutTo83(std::string_view name);

// The name under which a host entry appears in the DOS world: cut to 8.3 and upper-cased.
std::string ShortNameOf(std::string_view hostName);

// True when the 8.3 name matches the pattern the way DOS find-first matches:
// both become 11-character name/extension fields, "*" fills its field with "?",
// and "?" matches any character, a padding space included.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// The 11-character name/extension fields of a name without wildcards, as MatchesPattern
// compares them: a name matches a pattern without wildcards when both give the same fields.
std::string FieldsOf(std::string_view name);

bool HasWildcardChars(std::string_view name);

}  // namespace platform::dos
