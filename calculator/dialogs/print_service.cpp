/*
 * Turns a tally printout into printed pages and converts fonts between the settings' description
 * and Qt. Print measures the page, lets the user choose printer, range and copies, measures again,
 * and then draws page by page while watching for an abort. The two callbacks of the service can
 * replace the print dialog and the abort dialog, which lets printing run without windows. The
 * remaining functions scale font heights, find a default output and build PDF file names.
 */
#include "calculator/dialogs/print_service.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>

#include "calculator/tally/listing_file.h"
#include "platform/ui/qpainter_canvas.h"

namespace calculator::dialogs {
namespace {

// Gives nothing when the dialog is cancelled. Unless the user picks a page range, the choice keeps
// its defaults of page 1 up to the last page.
std::optional<PrintChoice> RunPrintDialog(QPrinter& printer, int pageCount, QWidget* owner) {
  QPrintDialog dialog(&printer, owner);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  dialog.setMinMax(1, pageCount);
  dialog.setFromTo(1, pageCount);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  PrintChoice choice;
  if (printer.printRange() == QPrinter::PageRange) {
    choice.fromPage = std::max(1, printer.fromPage());
    choice.toPage = printer.toPage();
  }
  choice.copies = std::max(1, printer.copyCount());
  return choice;
}

// A small window with a Cancel button that stays up while pages are printed.
class AbortDialog {
 public:
  // The range 0 to 0 makes Qt show a busy bar without a percentage. Events are processed at once
  // so that the window is painted before the page loop takes over the thread.
  AbortDialog(QWidget* owner, const QString& title)
      : progress_(QStringLiteral("Printing \"%1\"").arg(title), QStringLiteral("Cancel"), 0, 0, owner) {
    progress_.setWindowTitle(QStringLiteral("Tabulon"));
    progress_.setWindowModality(Qt::WindowModal);
    progress_.setMinimumDuration(0);
    progress_.setAutoClose(false);
    progress_.setAutoReset(false);
    progress_.show();
    QCoreApplication::processEvents();
  }
  // The page loop does not return to the event loop, so a click on Cancel would go unnoticed
  // without processing events here.
  bool Cancelled() {
    QCoreApplication::processEvents();
    return progress_.wasCanceled();
  }

 private:
  QProgressDialog progress_;
};

// The page's printable area and the font are both measured in the printer's own dots, so lines per
// page and characters per line come out of like units.
void MeasureFor(QPrinter& printer, TallyPrintout& job, const QFont& font) {
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const QFontMetrics metrics(font, &printer);
  job.SetPrintParameters(page.width(), page.height(), metrics.height(), metrics.averageCharWidth());
}

}  // namespace

// Multiplying before dividing keeps the fraction: -13 at 300 to 96 dpi is -3900 / 96, so -40. A
// height of -3000 at 1200 dpi would be -37500 and is held at -32768. Without a usable screen
// resolution the height is returned as it came.
int ScaledFontHeight(int height, int printerDpi, int screenDpi) {
  if (screenDpi <= 0) return height;
  const long scaled = static_cast<long>(height) * printerDpi / screenDpi;
  return static_cast<int>(std::clamp(scaled, -32768L, 32767L));
}

QFont FontFromDescription(const session::FontDescription& description) {
  QFont font(description.FaceName.empty() ? QStringLiteral("Arial")
                                          : QString::fromStdString(description.FaceName));
  font.setStyleHint(QFont::SansSerif);
  // This size stays for a height of 0, which names no size.
  int pixels = 16;
  if (description.Height < 0) pixels = -description.Height;
  // A positive height is the character cell; the em is about seven eighths of it.
  if (description.Height > 0) pixels = description.Height * 7 / 8;
  // A cell height of 1 gives 7 / 8 = 0 above, and Qt wants a pixel size greater than zero.
  font.setPixelSize(std::max(1, pixels));
  // A weight of 0 or less leaves Qt's normal weight; others are held within the 1 to 1000 that Qt
  // accepts.
  if (description.Weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(description.Weight, 1, 1000)));
  font.setItalic(description.Italic != 0);
  return font;
}

QFont FontAsTheSystemHasIt(const QFont& font) {
  const QFontInfo drawn(font);
  QFont resolved(font);
  resolved.setFamily(drawn.family());
  resolved.setStyleName(drawn.styleName());
  return resolved;
}

void StoreFontInDescription(const QFont& font, session::FontDescription& description, int screenDpi) {
  int pixels = font.pixelSize();
  // Qt reports a pixel size of -1 for a font that was set in points, so the size is worked out and
  // rounded: 20 points at 96 dpi is 26.67, stored as 27 pixels.
  if (pixels <= 0) pixels = static_cast<int>(font.pointSizeF() * screenDpi / 72.0 + 0.5);
  // Stored as a negative number, the height is read back by FontFromDescription as it is, without
  // the seven-eighths rule for cell heights.
  description.Height = static_cast<std::int16_t>(-std::clamp(pixels, 1, 32767));
  description.FaceName = CutText(font.family().toStdString(), static_cast<int>(session::kFaceNameCapacity));
  description.Weight = static_cast<std::int16_t>(font.weight());
  description.Italic = font.italic() ? 1 : 0;
}

// Falls back to 96 when there is no screen or it reports nothing usable, so callers can divide by
// the result.
int ScreenDpiY() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const int dpi = static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
    if (dpi > 0) return dpi;
  }
  return 96;
}

void PrepareDefaultPrinter(QPrinter& printer) {
  // A valid native printer is left alone; otherwise output goes to a PDF file, and a file name
  // that was already set is kept.
  if (printer.outputFormat() == QPrinter::NativeFormat && printer.isValid() &&
      !QPrinterInfo::availablePrinters().isEmpty())
    return;
  printer.setOutputFormat(QPrinter::PdfFormat);
  if (printer.outputFileName().isEmpty()) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    printer.setOutputFileName(QDir(folder).filePath(QStringLiteral("tabulon-listing.pdf")));
  }
}

std::string PdfFileNameFor(std::string_view listingName) {
  std::string name(listingName);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  // Trailing blanks went first, so an all-blank name is already empty here; min then turns the
  // "not found" position into 0, which erase accepts.
  name.erase(0, std::min(name.size(), name.find_first_not_of(" \t")));
  for (char& c : name) {
    // Without the cast, bytes above 0x7F, as in UTF-8 letters, would be negative where char is
    // signed and would be replaced as control characters.
    if (c == '/' || c == '\0' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (!name.empty() && name.front() == '.') name.front() = '_';
  if (name.empty()) name = std::string(kDefaultListingName);
  return name + ".pdf";
}

// The name is replaced but the folder is kept if it still exists; otherwise the home folder is
// used.
void ProposePdfFileName(QPrinter& printer, std::string_view listingName) {
  if (printer.outputFormat() != QPrinter::PdfFormat) return;
  QString folder;
  if (!printer.outputFileName().isEmpty()) folder = QFileInfo(printer.outputFileName()).absolutePath();
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  printer.setOutputFileName(QDir(folder).filePath(QString::fromStdString(PdfFileNameFor(listingName))));
}

PrintOutcome PrintService::Print(QPrinter& printer, TallyPrintout& job, const QFont& printerFont, QWidget* owner,
                                 const std::function<void(std::string_view)>& showMessage) {
  // Cleared before the first way out, so a refused or cancelled print does not show the pages of
  // the one before.
  printedPages_.clear();
  // The page count offered in the dialog depends on these measures, so they are needed before it
  // opens as well as after.
  MeasureFor(printer, job, printerFont);
  if (job.PageTooSmall()) {
    showMessage(kPageTooSmallMessage);
    return PrintOutcome::PageTooSmall;
  }
  const QString title = QString::fromStdString(job.Title());
  // Printing to a file offers a name made from the listing's.
  printer.setDocName(title);
  ProposePdfFileName(printer, job.Title());
  const std::optional<PrintChoice> choice =
      printDialog ? printDialog(printer, job.PageCount(), owner) : RunPrintDialog(printer, job.PageCount(), owner);
  if (!choice) return PrintOutcome::Cancelled;
  // The dialog may have chosen another printer or paper.
  MeasureFor(printer, job, printerFont);
  if (job.PageTooSmall()) {
    showMessage(kPageTooSmallMessage);
    return PrintOutcome::PageTooSmall;
  }

  // A printing system that makes the copies itself gets the document once.
  const int passes = printer.supportsMultipleCopies() ? 1 : std::max(1, choice->copies);
  // Copies made by the loop below must not be multiplied by a count still set on the printer.
  if (!printer.supportsMultipleCopies()) printer.setCopyCount(1);

  std::optional<AbortDialog> abortDialog;
  if (!abortRequested) abortDialog.emplace(owner, title);
  // The abort dialog exists only when no callback is set, which is the one case in which it is
  // reached here.
  const auto aborted = [&](int page) { return abortRequested ? abortRequested(page) : abortDialog->Cancelled(); };

  QPainter painter;
  if (!painter.begin(&printer)) {
    showMessage(kPrintFailedMessage);
    return PrintOutcome::Failed;
  }
  bool firstPage = true;
  for (int pass = 0; pass < passes; ++pass) {
    int page = choice->fromPage;
    while (true) {
      // Asked before a page is drawn, with the number of that page; a yes at page 2 leaves only
      // page 1 printed.
      if (aborted(page)) {
        printer.abort();
        painter.end();
        return PrintOutcome::Aborted;
      }
      // Beginning to paint already supplies the first page. The flag is set once for all passes,
      // so the second copy also starts on a fresh page.
      if (!firstPage && !printer.newPage()) {
        painter.end();
        showMessage(kPrintFailedMessage);
        return PrintOutcome::Failed;
      }
      firstPage = false;
      platform::ui::QPainterCanvas canvas(painter, printerFont);
      job.PrintPage(canvas, page);
      printedPages_.push_back(page);
      // The end of the roll is tested before the range, so a last page beyond the end does no
      // harm. Pages 2 to 3 in two passes give 2, 3, 2, 3.
      if (!job.HasNextPage(page)) break;
      ++page;
      if (choice->toPage > 0 && page > choice->toPage) break;
    }
  }
  // Ending the painter can still fail after the last page was drawn, so success is reported only
  // after it.
  if (!painter.end()) {
    showMessage(kPrintFailedMessage);
    return PrintOutcome::Failed;
  }
  return PrintOutcome::Printed;
}

}  // namespace calculator::dialogs
