#pragma once

#include <QFont>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "calculator/session/settings.h"
#include "calculator/tally/tally_printout.h"

class QPrinter;
class QWidget;

namespace calculator::dialogs {

// The printing font's height for the printer: height x printer dpi / screen
// dpi, truncated toward zero and kept within 16 bits.
int ScaledFontHeight(int height, int printerDpi, int screenDpi);

// A font description (screen terms: a negative height is the character
// height in pixels, a positive one the cell height) as a Qt font.
QFont FontFromDescription(const session::FontDescription& description);
// The font with the family and style that the system draws it in: a font chooser lists those,
// not a face the system only stands in for.
QFont FontAsTheSystemHasIt(const QFont& font);
// The fields the settings file keeps: height, face, weight, italic.
void StoreFontInDescription(const QFont& font, session::FontDescription& description, int screenDpi);

int ScreenDpiY();

struct PrintChoice {
  int fromPage = 1;
  int toPage = 0;  // 0: up to the last page
  int copies = 1;
};

enum class PrintOutcome { Printed, Cancelled, PageTooSmall, Failed, Aborted };

inline constexpr std::string_view kPageTooSmallMessage =
    "The page is too small for one line of the tally roll in the chosen font - nothing was printed";
inline constexpr std::string_view kPrintFailedMessage = "Unable to print on the chosen printer";

// Drives a TallyPrintout through a printer: page size and font measures,
// the print dialog (page range, copies), the abort dialog, the page loop.
class PrintService {
 public:
  // The print dialog; nothing when it is cancelled. Empty: the system's print dialog.
  std::function<std::optional<PrintChoice>(QPrinter& printer, int pageCount, QWidget* owner)> printDialog;
  // Asked after each page; true stops printing. Empty: an abort dialog with Cancel.
  std::function<bool(int page)> abortRequested;

  PrintOutcome Print(QPrinter& printer, TallyPrintout& job, const QFont& printerFont, QWidget* owner,
                     const std::function<void(std::string_view)>& showMessage);

  // Pages printed by the last Print, in order (each copy counts).
  const std::vector<int>& PrintedPages() const { return printedPages_; }

 private:
  std::vector<int> printedPages_;
};

// Points a printer at a PDF file when the system has no printer, so that
// printing always has somewhere to go.
void PrepareDefaultPrinter(QPrinter& printer);

// The file name a PDF of the listing is offered under: the listing's name with ".pdf", every
// "/" (and a leading ".", which would hide the file) made "_"; "Tabulon listing.pdf" for a
// blank name.
std::string PdfFileNameFor(std::string_view listingName);

// A printer that writes PDF is offered the listing's file name in the folder it wrote to last.
void ProposePdfFileName(QPrinter& printer, std::string_view listingName);

}  // namespace calculator::dialogs
