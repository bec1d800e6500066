#include "calculator/app/shell_dialogs.h"

#include "calculator/shell/calculator_shell.h"
#include "calculator/shell/calculator_windows.h"

namespace calculator::dialogs {
namespace {

constexpr CommandCode kDialogCommands[] = {
    cmd::kCalculationMode, cmd::kPrint, cmd::kSetPrinter, cmd::kCopy,     cmd::kPaste,
    cmd::kSetup,           cmd::kClearAndSave, cmd::kLoad, cmd::kRunMacro, cmd::kTransfer,
    cmd::kMacro,           cmd::kAbout, cmd::kHelp,
};

}  // namespace

ShellDialogs::ShellDialogs(shell::CalculatorShell& shell) : shell_(shell) {}

void ShellDialogs::Run(CommandCode code, Layout layout) {
  shell::FullWindow* full = shell_.Full();
  QWidget* window = full;
  if (layout == Layout::Compact && shell_.Compact() != nullptr) window = shell_.Compact();

  CommandContext context{shell_.CalculatorEngine(), shell_.CurrentSettings(), shell_.Places(),
                         session_, window, layout, {}, {}, {}, {}};
  context.writeSettings = [this] { return shell_.SaveSettings(); };
  context.readSettings = [this] {
    shell::ReadSettings(shell_.CurrentSettings(), shell_.Places().settingsDirectory, shell_.Places().resourceDirectory,
                        [this](std::string_view text) { shell_.ShowShellMessage(text); });
  };
  context.coloursChanged = [this] {
    if (shell::FullWindow* full = shell_.Full()) full->ApplyColours();
  };
  context.setupClosed = [this] {
    if (shell::FullWindow* full = shell_.Full()) {
      full->ApplyColours();
      full->SetFirstPaintPending();
      full->update();
    }
  };
  RunCalculatorCommand(code, context);
}

std::unique_ptr<ShellDialogs> InstallCalculatorDialogs(shell::CalculatorShell& shell) {
  auto dialogs = std::make_unique<ShellDialogs>(shell);
  ShellDialogs* target = dialogs.get();
  for (CommandCode code : kDialogCommands)
    shell.SetShellCommand(code, [target, code](Layout layout) { target->Run(code, layout); });
  return dialogs;
}

}  // namespace calculator::dialogs
