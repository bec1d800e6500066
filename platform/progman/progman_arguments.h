#pragma once

#include <string>
#include <vector>

// The command line of `progman`.
namespace platform::progman {

struct ProgmanArguments {
  enum class Mode { Run, Help, Version, Bad };
  Mode mode = Mode::Run;
  bool minimized = false;
  // No window at all, and an end of its own once no client has been connected for a moment:
  // the form in which the installer starts it for one conversation.
  bool windowless = false;
  std::string error;  // for Mode::Bad
};

// The arguments after the program name. --help and --version win over everything else;
// any other argument beginning with "-" but --minimized and --windowless, and any other argument at all, is
// a usage error.
ProgmanArguments ParseProgmanArguments(const std::vector<std::string>& arguments);

std::string ProgmanUsageText();
std::string ProgmanVersionText();

}  // namespace platform::progman
