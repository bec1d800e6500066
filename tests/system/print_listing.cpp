// print_listing TITLE KEYS: types KEYS into the calculator's engine and prints its tally roll,
// under the listing name TITLE, the way the calculator's Print command does once its two
// dialogs are answered: on the printer the calculator starts with (the print server's default
// queue, or a PDF file when the system has no printer), through the calculator's print service.
// Prints "printer: NAME" or "printer: pdf FILE" first; exit status 0 when the job was printed.
#include <QApplication>
#include <QPrinter>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "calculator/dialogs/print_service.h"
#include "calculator/session/settings.h"
#include "calculator/tally/tally_printout.h"
#include "tools/tabulon-replay/replay_driver.h"

namespace dialogs = calculator::dialogs;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fputs("usage: print_listing TITLE KEYS\n", stderr);
    return 2;
  }
  tabulon_replay::ReplayDriver driver;
  driver.RunScript(argv[2]);

  QPrinter printer(QPrinter::HighResolution);
  dialogs::PrepareDefaultPrinter(printer);
  if (printer.outputFormat() == QPrinter::NativeFormat) {
    std::printf("printer: %s\n", printer.printerName().toLocal8Bit().constData());
  } else {
    std::printf("printer: pdf %s\n", printer.outputFileName().toLocal8Bit().constData());
  }
  std::fflush(stdout);

  calculator::shell::FontDescription font = calculator::shell::BuiltInPrinterFont();
  font.Height = static_cast<std::int16_t>(
      dialogs::ScaledFontHeight(font.Height, printer.resolution(), dialogs::ScreenDpiY()));

  dialogs::PrintService service;
  service.printDialog = [](QPrinter&, int, QWidget*) { return std::optional<dialogs::PrintChoice>(dialogs::PrintChoice{}); };
  service.abortRequested = [](int) { return false; };
  calculator::TallyPrintout job(argv[1], driver.Engine().Roll().Lines());
  const dialogs::PrintOutcome outcome =
      service.Print(printer, job, dialogs::FontFromDescription(font), nullptr, [](std::string_view message) {
        std::fprintf(stderr, "print_listing: %.*s\n", static_cast<int>(message.size()), message.data());
      });
  return outcome == dialogs::PrintOutcome::Printed ? 0 : 1;
}
