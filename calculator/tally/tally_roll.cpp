/*
 * Holds the lines of the roll and draws the ten-row panel that shows a part of them.
 * AppendTallyLine stores a line and asks for the newest rows, while ScrollTallyPanel turns a
 * scroll code into a new first line; both rely on RedrawTallyPanel to clamp that line, remember it
 * in firstVisibleLine_ and draw through surface_ if one is set. SetLastValue, RemoveLastLine and
 * ReplaceLines change the lines without drawing, so the panel follows only after a redraw.
 */
#include "calculator/tally/tally_roll.h"

#include <algorithm>
#include <utility>

namespace calculator {
namespace {

constexpr PanelGeometry kFullGeometry{491, 18, 511, 111, 17, 17, 410, {623, 16, 633, 188}};
constexpr PanelGeometry kCompactGeometry{13, 18, 33, 111, 49, 17, 411, {146, 48, 156, 220}};

std::string_view Cut(std::string_view text, int capacity) {
  return text.substr(0, std::min(text.size(), static_cast<std::size_t>(capacity)));
}

}  // namespace

bool IsSingleRule(std::string_view numberText) {
  return numberText.find("_____") != std::string_view::npos;
}

bool IsDoubleRule(std::string_view numberText) {
  return numberText.find("====") != std::string_view::npos;
}

const PanelGeometry& PanelGeometryFor(Layout layout) {
  return layout == Layout::Compact ? kCompactGeometry : kFullGeometry;
}

void DrawTallyCell(platform::Canvas& canvas, std::string_view text, int x, int y, int width,
                   int height) {
  const platform::Rect cell{x, y, x + width, y + height};
  canvas.SetBrushColor(platform::kWhite);
  // The fill erases what the cell showed before; the text or the thin rule lines drawn next would
  // not cover it.
  canvas.FillRect(cell);
  if (IsSingleRule(text)) {
    canvas.SetPenColor(platform::kBlack);
    // The offsets suit the row pitch of 17 in both geometries: y + 8 is the middle row of pixels,
    // and a double rule lies one pixel above and below it.
    canvas.DrawLine(x, y + 8, x + width, y + 8);
  } else if (IsDoubleRule(text)) {
    canvas.SetPenColor(platform::kBlack);
    canvas.DrawLine(x, y + 7, x + width, y + 7);
    canvas.DrawLine(x, y + 9, x + width, y + 9);
  } else {
    canvas.SetTextColor(platform::kBlack);
    canvas.DrawText(cell, text, platform::HorizontalAlign::Right);
  }
}

void TallyRoll::AppendTallyLine(std::string_view operatorText, std::string_view numberText,
                                bool negative, double value) {
  if (LineCount() >= kMaxTallyLines) {
    // At 1000 lines this removes 500, and the new line makes 501, so the next 499 appends remove
    // nothing.
    lines_.erase(lines_.begin(), lines_.begin() + (LineCount() - kLinesKeptByPurge));
  }
  std::string number;
  if (negative) number = "-";
  number += Cut(numberText, kNumberTextReadLimit);

  TallyLine line;
  line.OperatorText = std::string(Cut(operatorText, kOperatorTextCapacity));
  // The sign counts towards the 15 characters, so a negative number keeps at most 14 of its own
  // text.
  line.NumberText = std::string(Cut(number, kNumberTextCapacity));
  line.Value = value;
  lines_.push_back(std::move(line));
  // With 25 lines the first row is 25 - 9 = 16, and the panel shows 16 to 25.
  RedrawTallyPanel(LineCount() - (kPanelRows - 1), true);
}

void TallyRoll::RedrawTallyPanel(int firstLine, bool updateScrollBar) {
  firstLine = std::min(firstLine, LineCount() - (kPanelRows - 1));
  firstLine = std::max(firstLine, 1);
  // Stored even without a surface, because DrawRows and the next scroll step start from it.
  firstVisibleLine_ = firstLine;
  if (surface_ == nullptr) return;

  DrawRows(surface_->PanelCanvas(), surface_->ActiveLayout());
  if (updateScrollBar) {
    TallyScrollBar& bar = surface_->PanelScrollBar();
    bar.SetRange(1, LineCount());
    bar.SetPosition(firstLine + kPanelRows - 1);
  }
  surface_->PanelDrawn();
}

void TallyRoll::DrawRows(platform::Canvas& canvas, Layout layout) const {
  const PanelGeometry& g = PanelGeometryFor(layout);
  // firstVisibleLine_ is 0 until the first redraw, and a paint event may come earlier; Line(0)
  // would throw.
  const int first = std::max(firstVisibleLine_, 1);
  for (int row = 0; row < kPanelRows; ++row) {
    const int index = first + row;
    const int y = g.firstRowTop + g.rowPitch * row;
    if (index <= LineCount()) {
      const TallyLine& line = Line(index);
      DrawTallyCell(canvas, line.OperatorText, g.operatorX, y, g.operatorWidth, g.rowPitch);
      DrawTallyCell(canvas, line.NumberText, g.numberX, y, g.numberWidth, g.rowPitch);
    } else if (LineCount() < kPanelRows) {
      // Blanks wipe old text from rows past the end. A roll of ten or more lines needs none, as
      // the clamp in RedrawTallyPanel leaves no row unfilled.
      DrawTallyCell(canvas, " ", g.operatorX, y, g.operatorWidth, g.rowPitch);
      DrawTallyCell(canvas, " ", g.numberX, y, g.numberWidth, g.rowPitch);
    }
  }
}

void TallyRoll::ScrollTallyPanel(ScrollCode code) {
  // The steps below may lead past either end of the roll; RedrawTallyPanel brings the result back
  // into range.
  int first = firstVisibleLine_;
  switch (code) {
    case ScrollCode::LineUp: first -= 1; break;
    case ScrollCode::LineDown: first += 1; break;
    case ScrollCode::PageUp: first -= kPanelRows; break;
    case ScrollCode::PageDown: first += kPanelRows; break;
    case ScrollCode::ThumbPosition:
      if (surface_ != nullptr) first = surface_->PanelScrollBar().Position();
      break;
    case ScrollCode::ThumbTrack: return;
    case ScrollCode::Other: break;
  }
  RedrawTallyPanel(first, false);
}

void TallyRoll::SetLastValue(double value) {
  if (!lines_.empty()) lines_.back().Value = value;
}

void TallyRoll::RemoveLastLine() {
  if (!lines_.empty()) lines_.pop_back();
}

void TallyRoll::ReplaceLines(std::vector<TallyLine> lines) {
  lines_ = std::move(lines);
  if (LineCount() > kMaxTallyLines) {
    // Loading cuts to the newest 1000 lines, not to 500 as an append does. firstVisibleLine_ keeps
    // its old value and may lie past the new end until the next redraw.
    lines_.erase(lines_.begin(), lines_.begin() + (LineCount() - kMaxTallyLines));
  }
}

}  // namespace calculator
