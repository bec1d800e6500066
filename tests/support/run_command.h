#pragma once

#include <string>

namespace test_support {

struct CommandRun {
  int status = -1;  // the exit status; -1 when the command did not end normally or could not run
  std::string out;  // what it wrote to its standard output
};

// Runs a command line through the shell, as a user types it, and collects its output. Add
// "2>&1" to the line to collect its error output too.
CommandRun RunCommand(const std::string& commandLine);

}  // namespace test_support
