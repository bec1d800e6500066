#pragma once

#include <string>
#include <vector>

// The command line of `progman`.
namespace platform::progman {

struct ProgmanArguments {
  enum class Mode { Run, Help, Version, Bad };
  Mode mode = Mode::Run;
  bool minimized = false;
  std::string error;  // for Mode::Bad
};

// The arguments after the program name. --help and --version win over everything else;
// any other argument beginning with "-" but --minimized, and any other argument at all, is
// a usage error.
ProgmanArguments ParseProgmanArguments(const std::vector<std::string>& arguments);

std::string ProgmanUsageText();
std::string ProgmanVersionText();

}  // namespace platform::progman
