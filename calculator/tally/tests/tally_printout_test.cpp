/*
 * Checks the printed tally roll by recording the drawing calls made for each page. A job gets its
 * name and lines first, then the page and character sizes, from which it works out how many lines
 * fit. Printing a page sets the range of lines shown, and that range decides whether another page
 * follows.
 */
#include "calculator/tally/tally_printout.h"

#include <gtest/gtest.h>

#include "platform/canvas/recording_canvas.h"

namespace calculator {
namespace {

std::vector<TallyLine> NumberedLines(int count) {
  std::vector<TallyLine> lines;
  for (int i = 1; i <= count; ++i) lines.push_back({"+", std::to_string(i), 0.0});
  return lines;
}

// Prints pages as the printing service does: from the first page while
// has-next-page answers true; returns the pages printed.
int PrintAll(TallyPrintout& job, platform::RecordingCanvas& canvas) {
  int page = 1;
  do {
    job.PrintPage(canvas, page);
  } while (job.HasNextPage(page++));
  // The condition has already raised the number past the last page printed, so after one page it
  // stands at 2.
  return page - 1;
}

// Ten characters of title, 34 spaces, 8 for the page and 3 trailing spaces make 55. The page
// number is right-aligned in three places, so 7 and 123 end in the same column.
TEST(PrintHeader, PageNumberInColumns45To52) {
  const std::string header = PrintHeaderText(7);
  ASSERT_EQ(header.size(), 55u);
  EXPECT_EQ(header.substr(0, 10), "Tabulon - ");
  EXPECT_EQ(header.substr(10, 34), std::string(34, ' '));
  EXPECT_EQ(header.substr(44, 8), "Page:  7");
  EXPECT_EQ(header.substr(52), "   ");
  EXPECT_EQ(PrintHeaderText(123).substr(44, 8), "Page:123");
}

// The left margin is 10 cells, the operator takes 3, a gap 1 and the number 15, hence 100 to 130
// and 140 to 290. Of the 53 rows in 2120, three go to the heading, so the first line starts at 3 *
// 40 = 120.
TEST(Printout, PageLayoutInCharacterCells) {
  // cw 10, lh 40: 50 lines per page on a page 2120 high.
  TallyPrintout job("Week 12", {{"C", "0", 0}, {"+", "12.5", 0}});
  job.SetPrintParameters(1500, 2120, 40, 10);
  EXPECT_EQ(job.LinesPerPage(), 50);
  platform::RecordingCanvas canvas;
  job.PrintPage(canvas, 1);
  const std::vector<std::string> expected = {
      "pen 0,0,0",
      "textcolor 0,0,0",
      "text 100,1,650,41 left \"" + PrintHeaderText(1) + "\"",
      "text 100,40,550,80 left \"Week 12\"",
      "text 100,120,130,160 right \"C\"",
      "text 140,120,290,160 right \"0\"",
      "text 100,160,130,200 right \"+\"",
      "text 140,160,290,200 right \"12.5\"",
  };
  EXPECT_EQ(canvas.Calls(), expected);
}

// A single rule runs through the middle of its row, 120 + 20 = 140; a double rule lies 2 above and
// below it, 178 and 182 around 180. A name that starts with underscores is drawn as a rule too.
TEST(Printout, RuleLinesAreDrawnAsLines) {
  TallyPrintout job("_____ name", {{" ", "____________", 0}, {" ", "============", 0}});
  job.SetPrintParameters(1500, 2120, 40, 10);
  platform::RecordingCanvas canvas;
  job.PrintPage(canvas, 1);
  const std::vector<std::string> expected = {
      "pen 0,0,0",
      "textcolor 0,0,0",
      "text 100,1,650,41 left \"" + PrintHeaderText(1) + "\"",
      "line 100,60,550,60",
      "text 100,120,130,160 right \" \"",
      "line 140,140,290,140",
      "text 100,160,130,200 right \" \"",
      "line 140,178,290,178",
      "line 140,182,290,182",
  };
  EXPECT_EQ(canvas.Calls(), expected);
}

TEST(Printout, PageCountAndPageLoop) {
  struct Case {
    int lines;
    int pagesOffered;
    int pagesPrinted;
  };
  // The count offered is lines / 50 + 1, so exactly 50 lines offer 2 pages, but the loop stops
  // after the first because its last line is already printed.
  const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {49, 1, 1}, {50, 2, 1}, {51, 2, 2}, {100, 3, 2},
                        {101, 3, 3}};
  for (const Case& c : cases) {
    TallyPrintout job("x", NumberedLines(c.lines));
    job.SetPrintParameters(1500, 2120, 40, 10);
    EXPECT_EQ(job.PageCount(), c.pagesOffered) << c.lines;
    platform::RecordingCanvas canvas;
    EXPECT_EQ(PrintAll(job, canvas), c.pagesPrinted) << c.lines;
  }
}

TEST(Printout, SecondPageStartsAfterTheFirst) {
  TallyPrintout job("x", NumberedLines(100));
  job.SetPrintParameters(1500, 2120, 40, 10);
  platform::RecordingCanvas canvas;
  job.PrintPage(canvas, 2);
  EXPECT_EQ(job.FirstLine(), 51);
  EXPECT_EQ(job.LastLine(), 100);
  EXPECT_FALSE(job.HasNextPage(2));
  // Four calls come before the lines (pen, colour, header, name), then the operator, so index 5 is
  // the first number on the page.
  EXPECT_EQ(canvas.Calls()[5], "text 140,120,290,160 right \"51\"");
  EXPECT_EQ(canvas.Calls().back(), "text 140,2080,290,2120 right \"100\"");
}

TEST(Printout, EmptyRollPrintsHeaderAndName) {
  TallyPrintout job("Empty", {});
  job.SetPrintParameters(1500, 2120, 40, 10);
  platform::RecordingCanvas canvas;
  job.PrintPage(canvas, 1);
  ASSERT_EQ(canvas.Calls().size(), 4u);
  EXPECT_EQ(canvas.Calls()[3], "text 100,40,550,80 left \"Empty\"");
  EXPECT_FALSE(job.HasNextPage(1));
}

// At least four rows are needed, three for the heading and one for a line: 159 / 40 gives 3 and
// 160 / 40 gives 4. A line height of zero also counts as too small.
TEST(Printout, PageTooSmallForOneLinePrintsNothing) {
  TallyPrintout job("x", NumberedLines(5));
  job.SetPrintParameters(1500, 159, 40, 10);  // 3 rows: the header rows only
  EXPECT_TRUE(job.PageTooSmall());
  EXPECT_EQ(job.PageCount(), 0);
  platform::RecordingCanvas canvas;
  job.PrintPage(canvas, 1);
  EXPECT_TRUE(canvas.Calls().empty());
  job.SetPrintParameters(1500, 160, 40, 10);
  EXPECT_FALSE(job.PageTooSmall());
  job.SetPrintParameters(1500, 160, 0, 10);
  EXPECT_TRUE(job.PageTooSmall());
}

}  // namespace
}  // namespace calculator
