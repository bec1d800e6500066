#include "calculator/dialogs/calculator_commands.h"

#include <QApplication>
#include <QPrinter>
#include <QSettings>

#include "platform/ui/message_box.h"

namespace calculator::dialogs {

DialogSession::DialogSession() {
  for (auto& table : CustomColours)
    for (int k = 0; k < kCustomColourCount; ++k) table[static_cast<std::size_t>(k)] = QColor(0, 0, 16 * k);
}

DialogSession::~DialogSession() = default;

QPrinter& DialogSession::Printer() {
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
  if (context.writeSettings) return context.writeSettings();
  return session::WriteSettings(context.settings, context.places.settingsDirectory);
}

void ShowCalculatorMessage(QWidget* owner, std::string_view text) {
  if (owner == nullptr) owner = QApplication::activeWindow();
  platform::ui::ShowMessageBox(owner, text, kCaption);
}

bool RunCalculatorCommand(CommandCode code, CommandContext& context) {
  switch (code) {
    case cmd::kCalculationMode: CalculationMode(context); return true;
    case cmd::kPrint: PrintTallyRoll(context); return true;
    case cmd::kSetPrinter: SetPrinter(context); return true;
    case cmd::kCopy: CopyDisplay(context); return true;
    case cmd::kPaste: PasteText(context); return true;
    case cmd::kSetup: Setup(context); return true;
    case cmd::kClearAndSave: ClearTallyRoll(context); return true;
    case cmd::kLoad: LoadListing(context); return true;
    case cmd::kRunMacro: RunMacro(context); return true;
    case cmd::kTransfer: TransferTallyRoll(context); return true;
    case cmd::kMacro: DefineMacros(context); return true;
    case cmd::kAbout: ShowAbout(context.window); return true;
    case cmd::kHelp: ShowHelp(context.window, context.places.resourceDirectory); return true;
    default: return false;
  }
}

}  // namespace calculator::dialogs
