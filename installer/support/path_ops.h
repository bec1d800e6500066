#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dos {
class Machine;
}

// Path and string operations of the installer, on 8-bit ANSI texts.
namespace installer {

// The full upper-case path of at most 79 characters: drive (the current one when none is
// given), the drive's current directory before a relative path, each component cut to 8.3,
// "." removed, ".." removing the previous component but never the drive. A trailing
// backslash is kept.
std::string ExpandPath(std::string_view path);
// The same on the given machine's drives and current directories.
std::string ExpandPath(const platform::dos::Machine& machine, std::string_view path);
// True when ExpandPath gives the whole path, not one cut to 79 characters: a longer path would
// name another file than the one meant.
bool FitsPathBuffer(std::string_view path);
bool FitsPathBuffer(const platform::dos::Machine& machine, std::string_view path);
// Appends name, with a backslash between unless path is empty or already ends in one.
void AppendPath(std::string& path, std::string_view name);
// Removes one trailing backslash, except from a drive root ("C:\").
void StripBackslash(std::string& path);
// The part after the last backslash, else after the last colon, else the whole text.
std::string NamePart(std::string_view path);
// The part up to and including the last backslash or colon, at most 67 characters.
std::string DirPart(std::string_view path);
// The name part's extension from its first dot; empty when there is none.
std::string ExtPart(std::string_view path);
// Replaces the name part's extension by ext (a dot is added when ext has none).
// A path with an empty name part is left alone.
void ChangeExt(std::string& path, std::string_view ext);
// True when the name part holds "*" or "?".
bool HasWildcard(std::string_view path);
// The path cut for display to at most width characters: "C:\...\tail" with the longest tail
// of whole components that fits; empty when nothing fits.
std::string ShortenPath(std::string_view path, std::size_t width);
// Four characters: H hidden, S system, R read-only, A archive, "-" where not set.
std::string AttributeText(std::uint8_t attributes);
// The value of a DOS environment variable (exact case); nothing when it is not set.
std::optional<std::string> EnvValue(std::string_view name);

void DeleteChars(std::string& text, std::size_t position, std::size_t count);
// Replaces the first occurrence of find; nothing happens when it is absent.
void ReplaceFirst(std::string& text, std::string_view find, std::string_view replacement);
void ReplaceChar(std::string& text, char from, char to);
// Removes spaces (the space character only) at both ends.
void TrimSpaces(std::string& text);
// Fills the left with fill up to width characters; a longer text is left alone.
void PadLeft(std::string& text, char fill, std::size_t width);
// Splits a text at one separator: with a text, the first token; with nothing, the next one;
// nothing once the end of the text is reached (so also for an empty text and after a
// separator that ends the text). Empty tokens between separators are returned as empty texts.
// Keeps its position in module state: call it from the UI thread only, one walk at a time.
std::optional<std::string> NextToken(std::optional<std::string_view> text, char separator);

}  // namespace installer
