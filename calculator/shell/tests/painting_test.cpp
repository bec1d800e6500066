/*
 * Checks the drawing helpers by comparing the text log of a recording canvas with the exact calls
 * expected, so order counts as much as coordinates. Arguments come in layout units and reach the
 * canvas doubled, as in 168,4 becoming 336,8. The layout test then relies on the call counts of
 * the single helpers to find its place in the log.
 */
#include "calculator/shell/painting.h"

#include <gtest/gtest.h>

#include "platform/canvas/recording_canvas.h"

namespace calculator::shell {
namespace {

using Calls = std::vector<std::string>;

TEST(Painting, SunkenFrameLines) {
  platform::RecordingCanvas canvas;
  // The size 74 by 12 becomes 148 by 24 pixels, so the last column is 336+148-1=483 and the last
  // row 31.
  DrawSunkenFrame(canvas, 168, 4, 74, 12);
  EXPECT_EQ(canvas.Calls(), (Calls{"pen 128,128,128", "line 336,8,336,31", "line 336,8,483,8", "line 337,9,337,30",
                                   "line 337,9,482,9", "pen 255,255,255", "line 337,30,482,30", "line 482,9,482,31",
                                   "line 483,8,483,32", "line 337,31,483,31"}));
}

TEST(Painting, OutlineSingleAndDouble) {
  platform::RecordingCanvas canvas;
  DrawOutline(canvas, 245, 8, 72, 86, platform::kBlack, false);
  EXPECT_EQ(canvas.Calls(), (Calls{"pen 0,0,0", "line 490,16,490,187", "line 490,16,633,16", "line 491,187,633,187",
                                   "line 633,16,633,188"}));
  canvas.Clear();
  // Doubling adds a second outline one pixel inside the first, without a second pen call.
  DrawOutline(canvas, 1, 1, 4, 4, {1, 2, 3}, true);
  EXPECT_EQ(canvas.Calls(), (Calls{"pen 1,2,3", "line 2,2,2,9", "line 2,2,9,2", "line 3,9,9,9", "line 9,2,9,10",
                                   "line 3,8,8,8", "line 8,3,8,9", "line 3,3,3,8", "line 3,3,8,3"}));
}

TEST(Painting, FillBoxCoversTheRectangle) {
  platform::RecordingCanvas canvas;
  FillBox(canvas, 245, 8, 72, 86, platform::kWhite);
  EXPECT_EQ(canvas.Calls(), (Calls{"pen 255,255,255", "brush 255,255,255", "fill 490,16,634,188"}));
}

TEST(Painting, LayoutFrameOrder) {
  platform::RecordingCanvas canvas;
  PaintFullLayoutFrames(canvas, {9, 9, 9});
  const Calls& calls = canvas.Calls();
  // Five sunken frames of ten calls, three double outlines of nine, the paper and its outline.
  ASSERT_EQ(calls.size(), 5u * 10u + 3u * 9u + 3u + 5u);
  // Index 50 follows five frames of ten calls; the fill at 79 follows 50+27 calls, a pen and a
  // brush.
  EXPECT_EQ(calls[1], "line 336,8,336,31");
  EXPECT_EQ(calls[50], "pen 9,9,9");
  EXPECT_EQ(calls[51], "line 42,10,42,77");
  EXPECT_EQ(calls[79], "fill 490,16,634,188");
  canvas.Clear();
  PaintCompactLayoutFrames(canvas);
  ASSERT_EQ(canvas.Calls().size(), 3u * 10u + 3u + 5u);
  EXPECT_EQ(canvas.Calls()[32], "fill 12,48,156,220");
}

}  // namespace
}  // namespace calculator::shell
