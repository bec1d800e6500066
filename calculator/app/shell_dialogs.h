#pragma once

#include <memory>

#include "calculator/dialogs/calculator_commands.h"

namespace calculator::shell {
class CalculatorShell;
}

namespace calculator::dialogs {

// Connects the dialog commands to the calculator's windows: the shell hands
// every command of RunCalculatorCommand here, with the window of the layout
// in use as the owner of the dialogs.
class ShellDialogs {
 public:
  explicit ShellDialogs(shell::CalculatorShell& shell);

  void Run(CommandCode code, Layout layout);
  DialogSession& Session() { return session_; }

 private:
  shell::CalculatorShell& shell_;
  DialogSession session_;
};

// Registers the commands with the shell; keep the result for the whole run.
std::unique_ptr<ShellDialogs> InstallCalculatorDialogs(shell::CalculatorShell& shell);

}  // namespace calculator::dialogs
