/*
 * Makes the control table's dialog commands run from the calculator's windows. Installation
 * registers one handler per marked entry; when a handler fires, Run chooses the owner window,
 * gathers engine, settings, places and callbacks into a context and passes it on. All handlers use
 * the same object, so its session lasts from one dialog to the next.
 */
#include "calculator/app/shell_dialogs.h"

#include "calculator/engine/control_table.h"
#include "calculator/shell/calculator_shell.h"
#include "calculator/shell/calculator_windows.h"

namespace calculator::app {

ShellDialogs::ShellDialogs(shell::CalculatorShell& shell) : shell_(shell) {}

void ShellDialogs::Run(CommandCode code, Layout layout) {
  shell::FullWindow* full = shell_.Full();
  QWidget* window = full;
  // Without a compact window the full one stays the owner, even in the compact layout.
  if (layout == Layout::Compact && shell_.Compact() != nullptr) window = shell_.Compact();

  dialogs::CommandContext context{shell_.CalculatorEngine(), shell_.CurrentSettings(), shell_.Places(),
                                  session_, window, layout, {}, {}, {}, {}};
  context.writeSettings = [this] { return shell_.SaveSettings(); };
  context.readSettings = [this] {
    session::ReadSettings(shell_.CurrentSettings(), shell_.Places().settingsDirectory, shell_.Places().resourceDirectory,
                          [this](std::string_view text) { shell_.ShowShellMessage(text); });
  };
  context.coloursChanged = [this] {
    // The window is looked up when the callback runs, as Full() may return null.
    if (shell::FullWindow* full = shell_.Full()) full->ApplyColours();
  };
  context.setupClosed = [this] {
    if (shell::FullWindow* full = shell_.Full()) {
      full->ApplyColours();
      full->SetFirstPaintPending();
      full->update();
    }
  };
  dialogs::RunCalculatorCommand(code, context);
}

std::unique_ptr<ShellDialogs> InstallCalculatorDialogs(shell::CalculatorShell& shell) {
  auto dialogs = std::make_unique<ShellDialogs>(shell);
  ShellDialogs* target = dialogs.get();
  for (const ControlEntry& entry : ControlTable()) {
    if (!entry.dialogCommand) continue;
    const CommandCode code = entry.id;
    // The handler holds a plain pointer, so the returned object must outlive the last command;
    // moving the unique_ptr does not change the address.
    shell.SetShellCommand(code, [target, code](Layout layout) { target->Run(code, layout); });
  }
  return dialogs;
}

}  // namespace calculator::app
