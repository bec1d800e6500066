#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace varnholt::prep {

// Runs one command line of the preparation tool (without the program name). Returns the exit
// status: 0 on success, else 1 after one line on `err` with the text of the result code.
int RunPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace varnholt::prep
