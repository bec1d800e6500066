#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the preparation tool finds the files a script names in a source folder: names are 8.3
// names, found without regard to case, and no name leaves the folder.
namespace installer::prep {

// A DOS file name: 1 to 8 characters, optionally a dot and 1 to 3 more; letters, digits and
// !#$%&'()-@^_`{}~ only.
bool IsDosName(std::string_view name);

// The parts of a relative DOS path ("\" or "/" between 8.3 names) below its base; nothing, with
// the reason in `why`, for a path with a drive, a leading separator, ".." or a name that is no
// 8.3 name.
std::optional<std::vector<std::string>> RelativeParts(std::string_view path, std::string& why);

// The parts joined with "/" and the name after them.
std::string JoinParts(const std::vector<std::string>& parts, const std::string& name);

// The regular file `name` in the folder `parts` below `dir`: each name matches the exact host
// name first, else the first host name in sorted order that equals it without regard to case.
std::optional<std::filesystem::path> FindSource(std::filesystem::path dir, const std::vector<std::string>& parts,
                                                const std::string& name);

// The text in upper case (ASCII letters only).
std::string Upper(std::string_view s);

}  // namespace installer::prep
