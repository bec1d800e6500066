#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/varnholt-prep/prep_commands.h"

namespace installer::prep::test {

// The exit status and the two output streams of one run of the tool.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline Outcome RunTool(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = RunPrep(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace installer::prep::test
