#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos_machine.h"

// Where the script named on the command line is, and entering its folder: both installer modes
// start in the script's folder, where the files of disk 1 are looked for.
namespace installer::engine {

struct ScriptLocation {
  std::string directory;  // DOS; empty keeps the current directory
  std::string name;       // empty for "INSTALL.INF"
  std::string problem;    // why no drive reaches a host path (one sentence, no full stop)
  bool ok() const { return problem.empty(); }
};

// A name with '/' is a host path (a leading "~/" from $HOME), turned into the DOS folder of the
// drive that reaches it; one with '\' or ':' a DOS path; any other name is in the current
// directory.
ScriptLocation LocateScript(const platform::dos::Machine& machine, std::string_view commandLine);

// Makes the DOS folder the current drive and directory; false when it cannot be entered.
bool EnterScriptFolder(platform::dos::Machine& machine, const std::string& dosDirectory);

}  // namespace installer::engine
