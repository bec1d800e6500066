#include "calculator/dialogs/calculator_commands.h"

#include <QApplication>
#include <QPrinter>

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
