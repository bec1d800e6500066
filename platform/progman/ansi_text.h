#pragma once

#include <string>
#include <string_view>

// Texts of group files and command strings as the desktop wants them: group and item names,
// command lines and paths come as Windows ANSI text or, from newer clients, as UTF-8.
namespace platform::progman {

// The text as UTF-8: kept when it already is, else read as Windows ANSI; control
// characters become spaces.
std::string ToUtf8(std::string_view text);

}  // namespace platform::progman
