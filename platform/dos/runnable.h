#pragma once

#include <filesystem>
#include <string_view>

// Installed files are written with plain file modes; programs among them need their execute
// bits to be started on the host.
namespace platform::dos {

// The first bytes of a file are those of a program: "\x7f" "ELF" or "#!".
bool StartsLikeProgram(std::string_view head);

// Adds the execute bits that the umask allows when the file starts with "\x7f" "ELF" or "#!".
// True for a program whose mode could be set; false for other files and on errors.
bool MakeRunnableIfProgram(const std::filesystem::path& host);

class Machine;
// The same for the file at a DOS path, opened relative to the directory the path resolves to
// and never through a link under its name.
bool MakeRunnableIfProgram(Machine& machine, std::string_view dosPath);

}  // namespace platform::dos
