#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Counting and cutting UTF-8 text by characters, so that a text cut to fit a field never ends
// inside a character's byte sequence. A character is a lead byte with the continuation bytes
// that follow it; malformed input is counted the same way and never read past its end.
namespace platform::text {

inline bool IsUtf8ContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::size_t Utf8CharacterCount(std::string_view text);

// The first `count` characters of text.
std::string CutUtf8Characters(std::string_view text, std::size_t count);

}  // namespace platform::text
