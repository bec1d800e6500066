/*
 * Pins down the installer's message texts, its %-style formatting, the message port and the
 * millisecond timer by exact expected results. The string table and the message port are installed
 * through setters that outlive a single call, so the tests that use them put null back at the end.
 * FakePort records what reaches it instead of showing a window, which lets a test compare the
 * forwarded text, caption and icon in one string.
 */
#include "installer/support/messages.h"

#include <gtest/gtest.h>

#include "installer/support/message_port.h"
#include "installer/support/timer.h"
#include "tests/support/kept_fuzz_input.h"

namespace installer {
namespace {

// A code without a text comes back as its decimal number, read as a signed 16-bit value: 0xFFFF
// gives "-1" just as -1 does.
TEST(DosErrorText, Cases) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {2, "File not found"},
      {5, "File or directory access denied"},
      {19, "Disk is write-protected"},
      {30, "Write error"},
      {65, "Access denied"},
      {1000, "Incorrect number of parameter(s)"},
      {6000, "Source and destination cannot be the same"},
      {9999, "User pressed break"},
      {13, "13"},
      {-1, "-1"},
      {0xFFFF, "-1"},
      {100, "100"},
      {0, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorText(c.code), c.text) << c.code;
}

// Plain integer conversions take 16 bits and the l forms 32: 70000 - 65536 = 4464 for %d, and -5
// prints as 65531 for %u. A missing argument counts as empty text or 0. An unknown conversion
// loses its percent sign and uses up no argument, so %AddItem still leaves "a" for the first %s.
TEST(FormatText, WvsprintfRules) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* out;
  } cases[] = {
      {"Deleted file \"%s\"", {"c:\\a.txt"}, "Deleted file \"c:\\a.txt\""},
      {"%d|%u|%ld|%lu", {-5, -5, -5, -5}, "-5|65531|-5|4294967291"},
      {"%d", {70000}, "4464"},
      {"%ld", {70000}, "70000"},
      {"%x|%X|%lx|%#x", {255, 255, 0x12345678, 255}, "ff|FF|12345678|0xff"},
      {"%c%c", {'O', 'K'}, "OK"},
      {"[%5d][%-5d][%05d][%05d]", {42, 42, 42, -42}, "[   42][42   ][00042][-0042]"},
      {"[%8s][%-8s][%.2s]", {"abc", "abc", "abc"}, "[     abc][abc     ][ab]"},
      {"%02d%c%02d", {9, ':', 5}, "09:05"},
      {"100%%", {}, "100%"},
      {"%s and %d", {}, " and 0"},
      {"%q", {1}, "q"},
      {"%AddItem(%s, %s, %s, %ld)", {"a", "b", "c", 3}, "AddItem(a, b, c, 3)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatText(c.format, c.args), c.out) << c.format;
  EXPECT_EQ(FormatText("%s", {std::string(2000, 'x')}).size(), 1024u);
}

TEST(FormatText, HugeWidthsAndPrecisionsStopAtTheLimit) {
  EXPECT_EQ(FormatText("%99999999999999999lu|", {7}), std::string(1024, ' '));
  // 4294967297 is 2^32 + 1, so a width kept in 32 bits would wrap to 1; the digit and 1023 spaces
  // fill the limit and push the bar out.
  EXPECT_EQ(FormatText("%-4294967297d|", {7}), "7" + std::string(1023, ' '));
  EXPECT_EQ(FormatText("%.99999999999x", {1}), std::string(1024, '0'));
  EXPECT_EQ(FormatText("%.1100x", {1}).size(), 1024u);
  EXPECT_EQ(FormatText("ab%.2147483648s", {"xyz"}), "abxyz");
}

// The input that overflowed the width: a format of a width past 2^63, with the fuzz target's
// arguments. The text stops at the limit instead.
TEST(FormatText, KeptFuzzInputWithAHugeWidth) {
  const std::string input = test_support::KeptFuzzInput("fuzz_format_text", "regression-huge-width");
  ASSERT_EQ(input.substr(0, 6), "d fi| ");
  const std::string format = input.substr(1);
  // Byte 0 of the input is not part of the format, so the output has to begin with the literal
  // text that follows it.
  const std::string text = FormatText(format, {"text", -12345, std::int64_t{0x7FFFFFFF}, 'x', format});
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 5), " fi| ");
}

TEST(ResourceText, ReadsTheInstalledTable) {
  EXPECT_EQ(ResourceText(45), "");
  auto table = std::make_shared<MapStringTable>();
  table->Set(45, "Unable to locate or run Program Manager.");
  table->Set(46, std::string(300, 'y'));
  SetStringTable(table);
  EXPECT_EQ(ResourceText(45), "Unable to locate or run Program Manager.");
  EXPECT_EQ(ResourceText(46).size(), 255u);
  EXPECT_EQ(ResourceText(47), "");
  SetStringTable(nullptr);
}

class FakePort : public MessagePort {
 public:
  void ShowErrorBox(std::string_view text, std::string_view caption, int icon) override {
    shown = std::string(text) + "|" + std::string(caption) + "|" + std::to_string(icon);
  }
  // False tells the port's answer apart from the true that PumpMessages gives when no port is set.
  bool PumpMessages() override { return false; }
  std::string shown;
};

TEST(MessagePort, ErrorBoxDefaultsItsCaption) {
  FakePort port;
  SetMessagePort(&port);
  ShowErrorBox("Disk full", "", 1002);
  EXPECT_EQ(port.shown, "Disk full|Error|1002");
  ShowErrorBox("x", "Setup", 1001);
  EXPECT_EQ(port.shown, "x|Setup|1001");
  EXPECT_FALSE(PumpMessages());
  // The port is a local object held by pointer, so it has to be taken out before it goes out of
  // scope.
  SetMessagePort(nullptr);
  EXPECT_TRUE(PumpMessages());
}

TEST(Timer, ExpiresAcrossTheTickWrapAround) {
  // The start lies 4096 ticks before the wrap, so 5000 ms end at tick 904 (0x388) after it.
  Timer t{0xFFFFF000u, 5000};
  EXPECT_FALSE(TimerExpiredAt(t, 0xFFFFF000u));
  EXPECT_FALSE(TimerExpiredAt(t, 0xFFFFFFFFu));
  EXPECT_FALSE(TimerExpiredAt(t, 0x00000387u));  // 4999 ms later
  EXPECT_TRUE(TimerExpiredAt(t, 0x00000388u));   // 5000 ms later
  StartTimer(t, 60000);
  EXPECT_FALSE(TimerExpired(t));
  // A duration of 0 has expired at once, because an elapsed time of 0 already reaches it.
  StartTimer(t, 0);
  EXPECT_TRUE(TimerExpired(t));
}

}  // namespace
}  // namespace installer
