/*
 * Checks the text copied out of the calculator and the filter on text pasted into it. Transfer
 * pads each operator to four columns, trims trailing spaces from the number and drops rule lines.
 */
#include "calculator/tally/clipboard_text.h"

#include <gtest/gtest.h>

namespace calculator {
namespace {

TEST(ClipboardText, CopyIsTheDisplayWithItsSign) {
  EXPECT_EQ(DisplayCopyText(true, "12.5"), "-12.5");
  EXPECT_EQ(DisplayCopyText(false, "0"), "0");
  EXPECT_EQ(DisplayCopyText(false, "Error"), "Error");
}

TEST(ClipboardText, TransferLeavesOutRuleLines) {
  const std::vector<TallyLine> roll = {{"C", "0", 0},
                                       {"+", "12.5", 12.5},
                                       {" ", "____________", 12.5},
                                       {"=", "12.5", 12.5},
                                       {" ", "============", 12.5}};
  EXPECT_EQ(TallyTransferText(roll), "C   0\r\n+   12.5\r\n=   12.5\r\n");
}

TEST(ClipboardText, TransferPadsOperatorAndTrimsNumber) {
  // Three underscores inside "a___b" are enough to drop that line, while "==" is one sign short of
  // a rule and stays.
  EXPECT_EQ(TallyTransferText({{"", "7  ", 0}, {"APR", "1.5", 0}, {"x", "a___b", 0}, {"y", "==", 0}}),
            "    7\r\nAPR 1.5\r\ny   ==\r\n");
  EXPECT_EQ(TallyTransferText({}), "");
  EXPECT_EQ(TallyTransferText({{" ", "___", 0}, {" ", "===", 0}}), "");
}

TEST(ClipboardText, PasteStopsAtNull) {
  std::string fed;
  // The explicit length of 5 carries the view past the null, so the 9 really is there to be left
  // out.
  ReplayPastedText(std::string_view("1+2\0" "9", 5), [&](char ch) { fed += ch; });
  EXPECT_EQ(fed, "1+2");
}

}  // namespace
}  // namespace calculator
