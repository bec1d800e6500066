/*
 * Turns a command code into the function that carries it out and runs it on the caller's
 * CommandContext, and holds what the commands share: the session's printer and custom colours, the
 * settings writer and the message box. A code without a dialog command is reported as false, so
 * the caller can deal with it otherwise.
 */
#include "calculator/dialogs/calculator_commands.h"

#include <QApplication>
#include <QPrinter>
#include <QSettings>

#include "calculator/engine/control_table.h"
#include "platform/ui/message_box.h"

namespace calculator::dialogs {

DialogSession::DialogSession() {
  // Each table starts as 16 shades from black towards blue: entry 1 has blue 16 and entry 15 has
  // 240, which stays within the limit of 255.
  for (auto& table : CustomColours)
    for (int k = 0; k < kCustomColourCount; ++k) table[static_cast<std::size_t>(k)] = QColor(0, 0, 16 * k);
}

// Defined here because the header only declares QPrinter, and deleting it through unique_ptr needs
// the complete type.
DialogSession::~DialogSession() = default;

QPrinter& DialogSession::Printer() {
  // Made on first use and kept, so a printer chosen once serves later print commands.
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    PrepareDefaultPrinter(*printer_);
  }
  return *printer_;
}

void KeepToolkitStateInMemory() {
  // Those dialogs write their state through QSettings' user scope; below a path that can never be
  // a folder nothing is written, and what they hold in memory lasts for the run. The calculator
  // keeps its own settings in Tabulon.ini, not through QSettings.
  static const QString kNoFolder = QStringLiteral("/dev/null");
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, kNoFolder);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, kNoFolder);
}

int WriteSettingsOf(CommandContext& context) {
  // The window's own writer takes precedence; both ways return 0 when the file was written.
  if (context.writeSettings) return context.writeSettings();
  return session::WriteSettings(context.settings, context.places.settingsDirectory);
}

void ShowCalculatorMessage(QWidget* owner, std::string_view text) {
  if (owner == nullptr) owner = QApplication::activeWindow();
  platform::ui::ShowMessageBox(owner, text, kCaption);
}

CalculatorCommand CalculatorCommandFor(CommandCode code) {
  switch (code) {
    case cmd::kCalculationMode: return CalculationMode;
    case cmd::kPrint: return PrintTallyRoll;
    case cmd::kSetPrinter: return SetPrinter;
    case cmd::kCopy: return CopyDisplay;
    case cmd::kPaste: return PasteText;
    case cmd::kSetup: return Setup;
    case cmd::kClearAndSave: return ClearTallyRoll;
    case cmd::kLoad: return LoadListing;
    case cmd::kRunMacro: return RunMacro;
    case cmd::kTransfer: return TransferTallyRoll;
    case cmd::kMacro: return DefineMacros;
    case cmd::kAbout: return [](CommandContext& context) { ShowAbout(context.window); };
    case cmd::kHelp:
      return [](CommandContext& context) { ShowHelp(context.window, context.places.resourceDirectory); };
    default: return nullptr;
  }
}

bool RunCalculatorCommand(CommandCode code, CommandContext& context) {
  // A code has to pass IsDialogCommand as well as have a function here.
  const CalculatorCommand command = IsDialogCommand(code) ? CalculatorCommandFor(code) : nullptr;
  if (command == nullptr) return false;
  command(context);
  return true;
}

}  // namespace calculator::dialogs
