/*
 * Checks the dialog rules with plain numbers and strings, so no window or display is needed. The
 * cases cover the meter, dialog placement, path characters, the directory browser, component
 * totals and the background ramp. The browser is tested in two halves: the list that is built, and
 * the path that a chosen item's text leads to.
 */
#include "installer/core/ui_logic.h"

#include <gtest/gtest.h>

namespace installer::core {
namespace {

// The fill is scaled over width - 1, so 50 percent of 100 ends at x = 50, and the unfilled part
// starts at that same x.
TEST(MeterGeometry, HalfOfHundredAndOnePixels) {
  MeterRects r = MeterGeometry(101, 20, 50);
  EXPECT_EQ(r.filled, (Rect{1, 1, 50, 19}));
  EXPECT_EQ(r.unfilled, (Rect{50, 1, 101, 19}));
  EXPECT_EQ(r.text, "50%");
}

TEST(MeterGeometry, ClampsPosition) {
  MeterRects low = MeterGeometry(101, 20, -5);
  EXPECT_EQ(low.text, "0%");
  // At 0 percent the right edge lies left of the left edge at 1, so the filled rectangle is empty.
  EXPECT_EQ(low.filled.right, 0);
  MeterRects high = MeterGeometry(101, 20, 250);
  EXPECT_EQ(high.text, "100%");
  EXPECT_EQ(high.filled.right, 100);
  EXPECT_EQ(MulDiv(99, 1, 2), 50);  // halves round away from zero
}

TEST(PlaceDialog, CentredAndKeptOnScreen) {
  EXPECT_EQ(PlaceDialog(nullptr, 200, 100, 640, 480), (Point{220, 190}));
  // Centring on this owner gives 550, 400, which would run off the screen; the dialog is moved
  // back to 640 - 200 and 480 - 100.
  Rect owner{600, 400, 700, 500};
  EXPECT_EQ(PlaceDialog(&owner, 200, 100, 640, 480), (Point{440, 380}));
  Rect left{-300, -300, -100, -100};
  EXPECT_EQ(PlaceDialog(&left, 200, 100, 640, 480), (Point{0, 0}));
  // A dialog larger than the screen starts at 0, 0, so its top left corner stays visible.
  EXPECT_EQ(PlaceDialog(nullptr, 800, 600, 640, 480), (Point{0, 0}));
}

// The blank belongs with the silently dropped characters, so typing one gives no beep.
TEST(PathEntry, CharacterRules) {
  for (char c : std::string("?*,/=+<>|\"[]")) EXPECT_EQ(ClassifyPathChar(c), EntryChar::DropWithBeep) << c;
  for (char c : std::string("\t\n\r\x1b ")) EXPECT_EQ(ClassifyPathChar(c), EntryChar::DropSilently);
  for (char c : std::string("aZ09:\\._-~")) EXPECT_EQ(ClassifyPathChar(c), EntryChar::Accept) << c;
}

TEST(BrowserList, RootAndOneLevelDown) {
  std::vector<DriveInfo> drives = {{'A', 2, 3, 0, ""}, {'C', 3, 5, 0, "DISK"}, {'D', 4, 7, 0, "CDLABEL"},
                                   {'E', 4, 11, 0, "NET"}, {'F', 3, 6, 0, ""}, {'G', 3, 8, 16, ""}};
  // A bare "C:" is a root, so no ".." appears. The removable A: gets neither label nor picture
  // offset, D: loses its label because of its type 7, and G: takes the mapped offset 16.
  auto root = BuildBrowserList("C:", true, {".", "WINDOWS", "APPS"}, drives);
  ASSERT_EQ(root.size(), 8u);
  EXPECT_EQ(root[0], (BrowserItem{"apps", 48, 16}));
  EXPECT_EQ(root[1], (BrowserItem{"windows", 48, 16}));
  EXPECT_EQ(root[2], (BrowserItem{"a: ", 0, 32}));
  EXPECT_EQ(root[3], (BrowserItem{"c: disk", 16, 32}));
  EXPECT_EQ(root[4], (BrowserItem{"d: ", 32, 32}));
  EXPECT_EQ(root[5], (BrowserItem{"e: net", 48, 32}));
  EXPECT_EQ(root[6], (BrowserItem{"f: ", 64, 32}));
  EXPECT_EQ(root[7], (BrowserItem{"g: ", 16, 32}));

  // ".." comes first also where a name sorts before it.
  auto down = BuildBrowserList("C:\\APPS", true, {".", "..", "ONE", "-OLD", "$X"}, {drives[1]});
  ASSERT_EQ(down.size(), 5u);
  EXPECT_EQ(down[0], (BrowserItem{"..", 0, 16}));
  EXPECT_EQ(down[1].text, "$x");
  EXPECT_EQ(down[2].text, "-old");
  EXPECT_EQ(down[3].text, "one");

  auto missing = BuildBrowserList("C:\\NOPE", false, {}, {drives[1]});
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].text, "c: disk");
}

TEST(BrowserList, Targets) {
  EXPECT_EQ(BrowserTarget("C:\\APPS\\ONE", ".."), "c:\\apps");
  // One level below the root the backslash stays, since "c:" alone would not name the root
  // directory in DOS.
  EXPECT_EQ(BrowserTarget("C:\\APPS", ".."), "c:\\");
  EXPECT_EQ(BrowserTarget("C:\\APPS", "two"), "c:\\apps\\two");
  EXPECT_EQ(BrowserTarget("C:", "sub"), "c:\\sub");
  EXPECT_EQ(BrowserTarget("C:\\APPS", "a: "), "a:");
  EXPECT_EQ(BrowserTarget("C:\\APPS", ""), "");
}

TEST(Components, Totals) {
  EXPECT_EQ(ComponentTotal(100, {10, 20, 40}, {}), 100);
  EXPECT_EQ(ComponentTotal(100, {10, 20, 40}, {0, 2}), 150);
}

TEST(Ramp, BandsByColourDepth) {
  auto blue = RampBands(480, false);
  ASSERT_EQ(blue.size(), 256u);
  // 480 / 256 + 1 gives bands of 2 pixels, so the last starts at 510, below the window; rounding
  // up leaves no uncovered strip.
  EXPECT_EQ(blue[0].height, 2);
  EXPECT_EQ(blue[0].blue, 255);
  EXPECT_EQ(blue[255].blue, 0);
  EXPECT_EQ(blue[255].top, 510);
  auto grey = RampBands(480, true);
  ASSERT_EQ(grey.size(), 128u);
  EXPECT_EQ(grey[0].red, 128);
  EXPECT_EQ(grey[127].green, 255);
  EXPECT_EQ(grey[0].height, 4);
}

// The ramp goes by the number of colours: only a display of fewer than 8 gets grey.
TEST(Ramp, GreyBelowEightColours) {
  const struct {
    int depthBits;
    bool grey;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, false}, {8, false}, {24, false}, {32, false}};
  for (const auto& c : cases) EXPECT_EQ(FewColours(ColourCount(c.depthBits)), c.grey) << c.depthBits;
}

}  // namespace
}  // namespace installer::core
