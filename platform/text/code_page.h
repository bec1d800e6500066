#pragma once

#include <string>
#include <string_view>

// The Windows "ANSI" code page 1252, in which installation scripts and everything the installer
// shows from them are written, and UTF-8, which windows and terminals expect.
namespace platform::text {

// The text with every byte read as code page 1252. The five bytes that page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, as the
// system's own conversion does, so that nothing is lost.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 text in code page 1252: a character the page lacks, or a byte that is not UTF-8,
// becomes '?'.
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace platform::text
