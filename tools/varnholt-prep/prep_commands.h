#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace installer::prep {

// Runs one command line of the preparation tool (without the program name). Returns the exit
// status: 0 on success, else 1 after one line on `err` with the text of the result code, followed
// by the usage of the command (or of the tool) when the command line itself was wrong.
// "usage: varnholt-prep COMMAND ARGUMENTS" of one command, or of the whole tool for an unknown one.
std::string CommandUsage(std::string_view command);

int RunPrep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The same with the output and error streams asked for when first written to, so that a command
// that prints nothing never sets them up.
struct Console {
  std::function<std::ostream&()> out;
  std::function<std::ostream&()> err;
};
int RunPrep(const std::vector<std::string>& args, const Console& console);

}  // namespace installer::prep
