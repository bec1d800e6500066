#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::progman {

// The names of the existing program groups, in the order of the keys GROUP0 to GROUP63 of
// the [Groups] section of PROGMAN.INI of the current platform::dos::Machine. Each name comes from its group file through the
// name offset at byte 22; files that cannot be opened are passed over.
std::vector<std::string> ListProgramGroupNames();

}  // namespace platform::progman
