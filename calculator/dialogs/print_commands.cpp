/*
 * Prints the tally roll and lets the user pick the printer and the printing font. Printing scales
 * a copy of the stored font to the printer, asks for a listing name and hands the roll to the
 * session's print service. The printer object and listing name live in the session and the font in
 * the settings, so what is chosen in one command is what the next print uses.
 */
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/dialog_resources.h"
#include "calculator/tally/listing_file.h"
#include "platform/ui/dialog_window.h"

namespace calculator::dialogs {
namespace {

constexpr int kSelectPrinter = 451;
constexpr int kSelectFont = 452;

// The dialog works on the session's own printer, so an accepted choice is there for the next print
// and no result has to be passed back.
void SelectPrinter(QPrinter& printer, QWidget* owner) {
  QPrintDialog dialog(&printer, owner);
  dialog.setWindowTitle(QStringLiteral("Select printer"));
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.exec();
}

void SelectFont(session::FontDescription& font, QWidget* owner) {
  QFontDialog dialog(FontAsTheSystemHasIt(FontFromDescription(font)), owner);
  // What OK returns when nothing is touched: then the stored description stays as it is (its
  // face may be a name the system only stands in for, such as Arial).
  const QFont unchanged = dialog.currentFont();
  if (dialog.exec() != QDialog::Accepted) return;
  const QFont chosen = dialog.selectedFont();
  if (chosen == unchanged) return;
  StoreFontInDescription(chosen, font, ScreenDpiY());
}

}  // namespace

void PrintTallyRoll(CommandContext& context) {
  QPrinter& printer = context.session.Printer();
  // The scaling is done on a copy; written back to the settings, it would be applied again at each
  // print.
  session::FontDescription scaled = context.settings.PrinterFont;
  scaled.Height = static_cast<std::int16_t>(ScaledFontHeight(scaled.Height, printer.resolution(), ScreenDpiY()));
  const QFont printerFont = FontFromDescription(scaled);

  std::string& listingName = context.session.ListingName;
  if (listingName.empty()) listingName = std::string(kDefaultListingName);
  const auto name = AskText(context.window, "Tabulon listing", "Enter name for listing:", listingName,
                            kListingNameCapacity);
  // Cancelling here keeps the earlier name, while a name that was entered stays for next time even
  // if the print dialog is then cancelled.
  if (!name) return;
  listingName = *name;

  TallyPrintout job(listingName, context.engine.Roll().Lines());
  QWidget* owner = context.window;
  context.session.Printing.Print(printer, job, printerFont, owner,
                                 [owner](std::string_view text) { ShowCalculatorMessage(owner, text); });
}

void SetPrinter(CommandContext& context) {
  platform::ui::DialogWindow dialog(DialogTemplateNamed("SETPRINTER"), context.window);
  dialog.SetCommandHandler(kSelectPrinter, [&] { SelectPrinter(context.session.Printer(), &dialog); });
  dialog.SetCommandHandler(kSelectFont, [&] { SelectFont(context.settings.PrinterFont, &dialog); });
  dialog.Execute();
  // The font may have changed whichever way the dialog was closed, so the result of Execute is not
  // looked at.
  WriteSettingsOf(context);
}

}  // namespace calculator::dialogs
