#pragma once

#include <string>

namespace installer::prep {

// Why a step of mkdist refused to go on: one line for the user, naming the script line, file or
// option concerned.
struct Failure {
  std::string text;
  bool usage = false;  // a wrong command line (exit status 2) rather than a failed step (1)
  int line = 0;        // the line of the expanded script it is about, when the script is at fault
};

}  // namespace installer::prep
