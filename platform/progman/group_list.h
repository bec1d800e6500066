#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::dos {
class Machine;
}

namespace platform::progman {

// The names of the existing program groups of `machine`, in the order of the keys GROUP0 to
// GROUP63 of the [Groups] section of its PROGMAN.INI. Each name comes from its group file through
// the name offset at byte 22; files that cannot be opened are passed over.
std::vector<std::string> ListProgramGroupNames(const platform::dos::Machine& machine);

}  // namespace platform::progman
