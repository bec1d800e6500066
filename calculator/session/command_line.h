#pragma once

#include <string>
#include <vector>

// The calculator's command line. The program itself takes no arguments; besides Qt's own
// options (-platform, -style, -geometry, ... which the toolkit reads) it knows --help and
// --version. Any other argument that begins with "-" is a usage error; other words are passed
// over as they always were. Everything after "--" is passed over.
namespace calculator::shell {

enum class StartRequest { Run, Help, Version, UsageError };

struct CommandLine {
  StartRequest request = StartRequest::Run;
  std::string badArgument;  // for UsageError
};

// arguments: argv without the program name, before the toolkit has seen them.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();
std::string VersionText();

// Exit statuses of the command line.
inline constexpr int kExitUsage = 2;

}  // namespace calculator::shell
