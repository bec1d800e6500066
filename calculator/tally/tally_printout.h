#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calculator/tally/tally_roll.h"
#include "platform/canvas/canvas.h"

// The print job of the tally roll: a header with the page number, the
// listing's name, then the roll's lines in two right-aligned columns, with
// rule lines drawn as lines. All positions are device units of the printer.
namespace calculator {

inline constexpr int kPrintHeaderLength = 55;

// "Tabulon - ", blanks up to column 44, "Page:" and the page number
// right-aligned in 3 characters (columns 45 to 52), blanks to 55 characters.
std::string PrintHeaderText(int page);

// One item in a box lh high: a text with five underscores is one line across
// the box at its middle, one with four equals signs two lines lh / 17 above and
// below the middle, anything else the text clipped to the box.
void DrawPrintItem(platform::Canvas& canvas, std::string_view text, int x, int y, int width,
                   int lineHeight, platform::HorizontalAlign align);

class TallyPrintout {
 public:
  // The job keeps its own copy of the lines and of the title.
  TallyPrintout(std::string title, std::vector<TallyLine> lines);

  const std::string& Title() const { return title_; }

  // The printable page size and the measures of the printer font on the printer.
  void SetPrintParameters(int pageWidth, int pageHeight, int lineHeight, int characterWidth);

  int LinesPerPage() const { return linesPerPage_; }
  // A page that cannot hold one roll line besides the header.
  bool PageTooSmall() const { return linesPerPage_ < 1; }

  // The page count that the print dialog offers.
  int PageCount() const;

  // Whether another page follows the page just printed.
  bool HasNextPage(int page) const;

  void PrintPage(platform::Canvas& canvas, int page);

  int FirstLine() const { return firstLine_; }
  int LastLine() const { return lastLine_; }

 private:
  std::string title_;
  std::vector<TallyLine> lines_;
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  int lineHeight_ = 0;
  int characterWidth_ = 0;
  int linesPerPage_ = 0;
  int firstLine_ = 0;
  int lastLine_ = 0;
};

}  // namespace calculator
