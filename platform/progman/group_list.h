#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::progman {

// The names of the existing program groups, in the order of the keys GROUP0 to GROUP63 of
// the [Groups] section of PROGMAN.INI. Each name comes from its group file through the
// name offset at byte 22; files that cannot be opened are passed over.
std::vector<std::string> ListProgramGroupNames(const std::filesystem::path& prefix);

}  // namespace platform::progman
