#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas.h"

namespace calculator {

// Which of the two window layouts is in use; it selects the pixel geometry
// of the display and of the tally panel.
enum class Layout { Full, Compact };

// One line of the paper tape.
struct TallyLine {
  std::string OperatorText;  // at most kOperatorTextCapacity characters
  std::string NumberText;    // at most kNumberTextCapacity characters
  double Value = 0.0;        // the accumulator that belongs to the line
};

inline constexpr int kOperatorTextCapacity = 3;
inline constexpr int kNumberTextCapacity = 15;
inline constexpr int kNumberTextReadLimit = 21;
inline constexpr int kMaxTallyLines = 1000;
inline constexpr int kLinesKeptByPurge = 500;
inline constexpr int kPanelRows = 10;

inline constexpr std::string_view kSingleRuleText = "____________";
inline constexpr std::string_view kDoubleRuleText = "============";

// A line counts as a rule by these markers.
bool IsSingleRule(std::string_view numberText);
bool IsDoubleRule(std::string_view numberText);

struct PanelGeometry {
  int operatorX = 0;
  int operatorWidth = 0;
  int numberX = 0;
  int numberWidth = 0;
  int firstRowTop = 0;
  int rowPitch = 0;  // also the height of a cell
  int scrollBarId = 0;
  platform::Rect scrollBar;  // client-area pixels of the vertical scroll bar
};

const PanelGeometry& PanelGeometryFor(Layout layout);

// The scroll bar of the panel, implemented by the window that shows it.
class TallyScrollBar {
 public:
  virtual ~TallyScrollBar() = default;
  // The range is 1..LineCount; an empty roll gives 1..0, for which the window
  // disables the bar. The position may lie beyond the range while fewer than
  // ten lines are held; the bar clamps it.
  virtual void SetRange(int minimum, int maximum) = 0;
  virtual void SetPosition(int position) = 0;
  virtual int Position() const = 0;
};

// Where the panel is drawn: the window of the layout in use.
class TallyPanelSurface {
 public:
  virtual ~TallyPanelSurface() = default;
  virtual Layout ActiveLayout() const = 0;
  virtual platform::Canvas& PanelCanvas() = 0;
  virtual TallyScrollBar& PanelScrollBar() = 0;
  // Called after the rows have been drawn, so a window that paints from a
  // backing store can schedule an update.
  virtual void PanelDrawn() {}
};

// Scroll bar notifications that the panel reacts to.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Other };

// Draws one cell: a white box with the text right-aligned in black, or a rule
// drawn as one or two horizontal lines.
void DrawTallyCell(platform::Canvas& canvas, std::string_view text, int x, int y, int width,
                   int height);

class TallyRoll {
 public:
  // Appends a line; at 1000 lines the oldest 500 are dropped first. The panel
  // then shows the newest ten lines.
  void AppendTallyLine(std::string_view operatorText, std::string_view numberText, bool negative,
                       double value);

  // Clamps firstLine to the roll, draws the ten rows and, when asked, sets the
  // scroll bar to the range 1..LineCount with the last visible line as position.
  void RedrawTallyPanel(int firstLine, bool updateScrollBar);

  void ScrollTallyPanel(ScrollCode code);

  // Draws the ten rows from FirstVisibleLine() onto any canvas (for paint events).
  void DrawRows(platform::Canvas& canvas, Layout layout) const;

  int LineCount() const { return static_cast<int>(lines_.size()); }
  int FirstVisibleLine() const { return firstVisibleLine_; }

  // Lines are numbered from 1 (oldest) to LineCount().
  const TallyLine& Line(int index) const { return lines_.at(static_cast<std::size_t>(index - 1)); }
  const std::vector<TallyLine>& Lines() const { return lines_; }

  // The last line's value; does nothing on an empty roll.
  void SetLastValue(double value);
  // Drops the last line without redrawing; does nothing on an empty roll.
  void RemoveLastLine();
  // Replaces every line (clearing or loading a listing) without redrawing.
  void ReplaceLines(std::vector<TallyLine> lines);

  // The window that shows the panel; null draws nothing. Not owned.
  void SetSurface(TallyPanelSurface* surface) { surface_ = surface; }

 private:
  std::vector<TallyLine> lines_;
  int firstVisibleLine_ = 0;
  TallyPanelSurface* surface_ = nullptr;
};

}  // namespace calculator
