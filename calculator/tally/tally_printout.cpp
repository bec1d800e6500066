/*
 * Lays the roll out on printer pages and draws one page per call. SetPrintParameters has to come
 * first, since the lines per page follow from its measures; until then PageTooSmall is true and
 * PrintPage draws nothing. PrintPage records the range of lines it covers, and HasNextPage looks
 * at that record instead of its argument, so it is to be asked after the page was printed.
 */
#include "calculator/tally/tally_printout.h"

#include <algorithm>
#include <cstdio>

namespace calculator {

std::string PrintHeaderText(int page) {
  std::string text = "Tabulon - ";
  text.resize(44, ' ');
  char number[16];
  std::snprintf(number, sizeof number, "Page:%3d", page);
  text += number;
  if (text.size() < static_cast<std::size_t>(kPrintHeaderLength)) text.resize(kPrintHeaderLength, ' ');
  return text;
}

void DrawPrintItem(platform::Canvas& canvas, std::string_view text, int x, int y, int width,
                   int lineHeight, platform::HorizontalAlign align) {
  const int middle = y + lineHeight / 2;
  if (text.find("_____") != std::string_view::npos) {
    canvas.DrawLine(x, middle, x + width, middle);
  } else if (text.find("====") != std::string_view::npos) {
    // A line height of 34 gives an offset of 2, so the two lines lie 4 units apart.
    const int offset = lineHeight / 17;
    canvas.DrawLine(x, middle - offset, x + width, middle - offset);
    canvas.DrawLine(x, middle + offset, x + width, middle + offset);
  } else {
    canvas.DrawText(platform::Rect{x, y, x + width, y + lineHeight}, text, align);
  }
}

TallyPrintout::TallyPrintout(std::string title, std::vector<TallyLine> lines)
    : title_(std::move(title)), lines_(std::move(lines)) {}

void TallyPrintout::SetPrintParameters(int pageWidth, int pageHeight, int lineHeight,
                                       int characterWidth) {
  pageWidth_ = pageWidth;
  pageHeight_ = pageHeight;
  lineHeight_ = lineHeight;
  characterWidth_ = characterWidth;
  // Three rows are set aside for the header, the title and a blank row, which is why PrintPage
  // starts the roll at row 3. A page height of 6600 and a line height of 100 give 63 lines.
  linesPerPage_ = lineHeight > 0 ? pageHeight / lineHeight - 3 : 0;
}

int TallyPrintout::PageCount() const {
  if (PageTooSmall()) return 0;
  return static_cast<int>(lines_.size()) / linesPerPage_ + 1;
}

bool TallyPrintout::HasNextPage(int) const { return lastLine_ < static_cast<int>(lines_.size()); }

void TallyPrintout::PrintPage(platform::Canvas& canvas, int page) {
  if (PageTooSmall() || page < 1) return;
  const int lineCount = static_cast<int>(lines_.size());
  // Lines count from 1: at 60 per page, page 2 of a 100-line roll covers 61 to 100. For page 3 the
  // first line, 121, lies after the last, 100, so only header and title are drawn.
  firstLine_ = linesPerPage_ * (page - 1) + 1;
  lastLine_ = std::min(linesPerPage_ * page, lineCount);

  const int cw = characterWidth_;
  const int lh = lineHeight_;
  canvas.SetPenColor(platform::kBlack);
  canvas.SetTextColor(platform::kBlack);
  DrawPrintItem(canvas, PrintHeaderText(page), 10 * cw, 1, 55 * cw, lh,
                platform::HorizontalAlign::Left);
  DrawPrintItem(canvas, title_, 10 * cw, lh, 45 * cw, lh, platform::HorizontalAlign::Left);
  for (int i = firstLine_; i <= lastLine_; ++i) {
    const TallyLine& line = lines_[static_cast<std::size_t>(i - 1)];
    const int y = (i - firstLine_ + 3) * lh;
    // The operator takes character columns 10 to 13 and the number 14 to 29, which leaves one
    // column between them.
    DrawPrintItem(canvas, line.OperatorText, 10 * cw, y, 3 * cw, lh,
                  platform::HorizontalAlign::Right);
    DrawPrintItem(canvas, line.NumberText, 14 * cw, y, 15 * cw, lh,
                  platform::HorizontalAlign::Right);
  }
}

}  // namespace calculator
