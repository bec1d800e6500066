/*
 * Tests the tally roll and its ten-row panel against a fake surface that records drawing and
 * scroll bar calls. Appending a line stores it, moves the view to the end of the roll and redraws
 * the rows, while removing or replacing lines waits for an explicit redraw. Scrolling changes the
 * first visible line within the roll's limits. The roll must also work with no surface attached.
 */
#include "calculator/tally/tally_roll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/canvas/recording_canvas.h"

namespace calculator {
namespace {

using platform::RecordingCanvas;

class FakeScrollBar final : public TallyScrollBar {
 public:
  void SetRange(int minimum, int maximum) override {
    this->minimum = minimum;
    this->maximum = maximum;
  }
  void SetPosition(int position) override { this->position = position; }
  int Position() const override { return position; }
  // The start value of -1 is outside the ranges and positions expected in these tests, so it shows
  // that nothing has been set.
  int minimum = -1;
  int maximum = -1;
  int position = -1;
};

class FakeSurface final : public TallyPanelSurface {
 public:
  Layout ActiveLayout() const override { return layout; }
  platform::Canvas& PanelCanvas() override { return canvas; }
  TallyScrollBar& PanelScrollBar() override { return bar; }
  void PanelDrawn() override { ++drawn; }
  Layout layout = Layout::Full;
  RecordingCanvas canvas;
  FakeScrollBar bar;
  int drawn = 0;
};

class TallyRollTest : public ::testing::Test {
 protected:
  TallyRollTest() { roll.SetSurface(&surface); }

  void AppendNumbered(int count) {
    for (int i = 1; i <= count; ++i) {
      roll.AppendTallyLine("+", std::to_string(i), false, i);
    }
  }

  // The texts drawn, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const std::string& call : surface.canvas.Calls()) {
      // The space after "text" keeps "textcolor" calls out. The quotes stay in the result, which
      // is why expected values are written with them.
      if (call.rfind("text ", 0) == 0) texts.push_back(call.substr(call.find('"')));
    }
    return texts;
  }

  // Declared before the roll, so it is destroyed after it and the pointer given to SetSurface
  // stays valid for the roll's whole life.
  FakeSurface surface;
  TallyRoll roll;
};

// The purge drops 500 lines before the new one is added, which leaves 500 + 1 = 501. The view
// shows the last ten, so it starts at 501 - 9 = 492.
TEST_F(TallyRollTest, The1001stLinePurgesTheOldestHalf) {
  AppendNumbered(1000);
  ASSERT_EQ(roll.LineCount(), 1000);
  EXPECT_EQ(roll.FirstVisibleLine(), 991);

  roll.AppendTallyLine("=", "new", false, 7.5);
  EXPECT_EQ(roll.LineCount(), 501);
  EXPECT_EQ(roll.Line(1).NumberText, "501");
  EXPECT_EQ(roll.Line(500).NumberText, "1000");
  EXPECT_EQ(roll.Line(501).NumberText, "new");
  EXPECT_EQ(roll.Line(501).Value, 7.5);
  EXPECT_EQ(roll.FirstVisibleLine(), 492);
  EXPECT_EQ(surface.bar.minimum, 1);
  EXPECT_EQ(surface.bar.maximum, 501);
  EXPECT_EQ(surface.bar.position, 501);
}

TEST_F(TallyRollTest, TextsAreCutToTheirCapacities) {
  roll.AppendTallyLine("2M+x", "12.5", true, 0);
  // The minus sign counts towards the 15 characters, so a negative number keeps only 14 of its
  // digits.
  roll.AppendTallyLine("Sq", "123456789012345", true, 0);
  roll.AppendTallyLine(" ", "1234567890123456789012345", false, 0);
  EXPECT_EQ(roll.Line(1).OperatorText, "2M+");
  EXPECT_EQ(roll.Line(1).NumberText, "-12.5");
  EXPECT_EQ(roll.Line(2).OperatorText, "Sq");
  EXPECT_EQ(roll.Line(2).NumberText, "-12345678901234");
  EXPECT_EQ(roll.Line(3).NumberText, "123456789012345");
}

TEST_F(TallyRollTest, ShortRollDrawsItsLinesAndBlanksTheRestOfTheTenRows) {
  AppendNumbered(2);
  surface.canvas.Clear();
  roll.AppendTallyLine("=", "3", false, 0);

  const std::vector<std::string> texts = Texts();
  // Ten rows with an operator and a number each give 20 texts. Unused rows are drawn as blanks so
  // that older contents do not remain on the panel.
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts[0], "\"+\"");
  EXPECT_EQ(texts[1], "\"1\"");
  EXPECT_EQ(texts[4], "\"=\"");
  EXPECT_EQ(texts[5], "\"3\"");
  for (std::size_t i = 6; i < texts.size(); ++i) EXPECT_EQ(texts[i], "\" \"") << i;
  EXPECT_EQ(surface.bar.minimum, 1);
  EXPECT_EQ(surface.bar.maximum, 3);
  // The bar gets the last row of the view, first line + 9, even when the roll is shorter than
  // that: 1 + 9 = 10 here.
  EXPECT_EQ(surface.bar.position, 10);
  EXPECT_EQ(roll.FirstVisibleLine(), 1);
}

// A text cell takes four calls (brush, fill, text colour, text), so the number cell of row 1
// starts at index 4. Rows are 17 high, which puts row 10 at 17 + 9 * 17 = 170.
TEST_F(TallyRollTest, FullLayoutCellGeometry) {
  roll.AppendTallyLine("+", "12.5", false, 0);
  const std::vector<std::string>& calls = surface.canvas.Calls();
  ASSERT_GE(calls.size(), 8u);
  EXPECT_EQ(calls[0], "brush 255,255,255");
  EXPECT_EQ(calls[1], "fill 491,17,509,34");
  EXPECT_EQ(calls[2], "textcolor 0,0,0");
  EXPECT_EQ(calls[3], "text 491,17,509,34 right \"+\"");
  EXPECT_EQ(calls[5], "fill 511,17,622,34");
  EXPECT_EQ(calls[7], "text 511,17,622,34 right \"12.5\"");
  // Row 10 of the full layout starts 9 pitches lower.
  EXPECT_EQ(calls[calls.size() - 1], "text 511,170,622,187 right \" \"");
}

// The cells keep their sizes from the full layout and move 478 left and 32 down: 491 becomes 13
// and 17 becomes 49.
TEST_F(TallyRollTest, CompactLayoutCellGeometry) {
  surface.layout = Layout::Compact;
  roll.AppendTallyLine("C", "0", false, 0);
  const std::vector<std::string>& calls = surface.canvas.Calls();
  EXPECT_EQ(calls[1], "fill 13,49,31,66");
  EXPECT_EQ(calls[5], "fill 33,49,144,66");
  EXPECT_EQ(PanelGeometryFor(Layout::Compact).scrollBarId, 411);
  EXPECT_EQ(PanelGeometryFor(Layout::Compact).scrollBar, (platform::Rect{146, 48, 156, 220}));
  EXPECT_EQ(PanelGeometryFor(Layout::Full).scrollBarId, 410);
  EXPECT_EQ(PanelGeometryFor(Layout::Full).scrollBar, (platform::Rect{623, 16, 633, 188}));
}

// The number cell is still filled first, which erases what the row showed before. A single rule
// lies 8 below the top of its row, 17 + 8 = 25; a double rule lies 7 and 9 below, 41 and 43 for a
// row at 34.
TEST_F(TallyRollTest, RulesAreDrawnAsLinesNotText) {
  roll.AppendTallyLine(" ", kSingleRuleText, false, 0);
  surface.canvas.Clear();
  roll.AppendTallyLine(" ", kDoubleRuleText, false, 0);
  const std::vector<std::string>& calls = surface.canvas.Calls();
  // Row 1 holds the single rule, row 2 the double rule.
  const std::vector<std::string> numberRow1{"brush 255,255,255", "fill 511,17,622,34",
                                            "pen 0,0,0", "line 511,25,622,25"};
  const std::vector<std::string> numberRow2{"brush 255,255,255", "fill 511,34,622,51",
                                            "pen 0,0,0", "line 511,41,622,41",
                                            "line 511,43,622,43"};
  ASSERT_GE(calls.size(), 16u);
  // Row 1 uses calls 0 to 7, four for each cell, so row 2 starts at 8 and its number cell at 12.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.begin() + 8), numberRow1);
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 12, calls.begin() + 17), numberRow2);
  for (const std::string& call : calls) EXPECT_EQ(call.find("===="), std::string::npos);
}

// The shortest rules differ: five underscores make a single rule, but four equals signs are enough
// for a double one.
TEST(TallyRuleTest, MarkersOfRules) {
  EXPECT_TRUE(IsSingleRule("____________"));
  EXPECT_TRUE(IsSingleRule("_____"));
  EXPECT_FALSE(IsSingleRule("____"));
  EXPECT_TRUE(IsDoubleRule("===="));
  EXPECT_FALSE(IsDoubleRule("==="));
}

TEST_F(TallyRollTest, ScrollingClampsToTheRoll) {
  AppendNumbered(30);
  ASSERT_EQ(roll.FirstVisibleLine(), 21);
  // Overwrites the position set by appending, so that any later change by scrolling would show.
  surface.bar.position = -1;

  struct Step {
    ScrollCode code;
    int expectedFirst;
  };
  // The steps build on each other. With 30 lines the first visible line can be at most 30 - 9 =
  // 21. A page is ten lines, so PageUp goes from 20 to 10 and then stops at 1 instead of 0.
  const Step steps[] = {
      {ScrollCode::LineDown, 21},  // the last line is already visible
      {ScrollCode::LineUp, 20},    {ScrollCode::PageUp, 10},    {ScrollCode::PageUp, 1},
      {ScrollCode::LineUp, 1},     {ScrollCode::PageDown, 11},  {ScrollCode::Other, 11},
      {ScrollCode::PageDown, 21},
  };
  for (const Step& step : steps) {
    roll.ScrollTallyPanel(step.code);
    EXPECT_EQ(roll.FirstVisibleLine(), step.expectedFirst);
  }
  // Scrolling leaves the bar to the window.
  EXPECT_EQ(surface.bar.position, -1);
}

TEST_F(TallyRollTest, ThumbReleaseTakesThePositionAsFirstLineAndTrackingDrawsNothing) {
  AppendNumbered(30);
  surface.bar.position = 5;
  surface.canvas.Clear();
  roll.ScrollTallyPanel(ScrollCode::ThumbTrack);
  EXPECT_TRUE(surface.canvas.Calls().empty());
  EXPECT_EQ(roll.FirstVisibleLine(), 21);

  roll.ScrollTallyPanel(ScrollCode::ThumbPosition);
  EXPECT_EQ(roll.FirstVisibleLine(), 5);
  EXPECT_EQ(Texts()[1], "\"5\"");

  // The released position is taken as the first line, although a redraw after appending sets the
  // bar to the last one. Position 30 is therefore past the limit and is pulled back to 21.
  surface.bar.position = 30;
  roll.ScrollTallyPanel(ScrollCode::ThumbPosition);
  EXPECT_EQ(roll.FirstVisibleLine(), 21);
}

TEST_F(TallyRollTest, RemovingAndReplacingLinesDoesNotRedraw) {
  AppendNumbered(3);
  surface.canvas.Clear();
  roll.SetLastValue(9.0);
  EXPECT_EQ(roll.Line(3).Value, 9.0);
  roll.RemoveLastLine();
  EXPECT_EQ(roll.LineCount(), 2);
  roll.ReplaceLines({});
  EXPECT_EQ(roll.LineCount(), 0);
  // Both calls must also be harmless on an empty roll, where there is no last line to remove or
  // change.
  roll.RemoveLastLine();
  roll.SetLastValue(1.0);
  EXPECT_TRUE(surface.canvas.Calls().empty());

  // The redraw of an empty roll keeps the first line at 1, sets the bar's maximum to 0 and blanks
  // all ten rows.
  roll.RedrawTallyPanel(roll.FirstVisibleLine(), true);
  EXPECT_EQ(roll.FirstVisibleLine(), 1);
  EXPECT_EQ(surface.bar.maximum, 0);
  EXPECT_EQ(Texts().size(), 20u);
}

TEST(TallyRollWithoutSurfaceTest, AppendsAndClampsWithoutDrawing) {
  TallyRoll roll;
  roll.AppendTallyLine("C", "0", false, 0);
  EXPECT_EQ(roll.LineCount(), 1);
  EXPECT_EQ(roll.FirstVisibleLine(), 1);
  // There is no bar to ask for a position here, so the view has to stay where it is.
  roll.ScrollTallyPanel(ScrollCode::ThumbPosition);
  EXPECT_EQ(roll.FirstVisibleLine(), 1);
}

}  // namespace
}  // namespace calculator
