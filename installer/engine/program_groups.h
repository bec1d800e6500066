#pragma once

namespace installer::engine {

class Installer;

// The Program Manager step, built on the DDE client elsewhere.
class ProgramGroupPort {
 public:
  virtual ~ProgramGroupPort() = default;
  // A window of the shell's class "PROGMAN" exists.
  virtual bool ShellRunning() = 0;
  // Creates the group installer.GroupName() with the selected [PM ITEMS] and logs them.
  virtual void CreateProgramGroup(Installer& installer) = 0;
};

}  // namespace installer::engine
