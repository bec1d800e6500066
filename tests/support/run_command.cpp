/*
 * Runs a command line through a pipe, draining its output before waiting for its end.
 */
#include "tests/support/run_command.h"

#include <sys/wait.h>

#include <cstdio>

namespace test_support {

CommandRun RunCommand(const std::string& commandLine) {
  CommandRun run;
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  // WEXITSTATUS has a meaning only after a normal exit; exit 3 gives 3.
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace test_support
