/*
 * Runs a table of argument lists through ParseProgmanArguments and compares the mode, the two
 * flags and the presence of an error text with each row, then checks how the error, usage and
 * version texts are worded.
 */
#include "platform/progman/progman_arguments.h"

#include <gtest/gtest.h>

namespace platform::progman {
namespace {

TEST(ProgmanArguments, KnownOptionsAndUsageErrors) {
  using Mode = ProgmanArguments::Mode;
  struct Case {
    std::vector<std::string> arguments;
    Mode mode;
    bool minimized;
    // Defaulted, so a row of three values expects windowless to be off.
    bool windowless = false;
  } cases[] = {
      {{}, Mode::Run, false},
      {{"--minimized"}, Mode::Run, true},
      {{"--windowless"}, Mode::Run, false, true},
      {{"--windowless", "--minimized"}, Mode::Run, true, true},
      {{"--help"}, Mode::Help, false},
      {{"--nonsense", "--help"}, Mode::Help, false},
      {{"--version"}, Mode::Version, false},
      {{"--nonsense"}, Mode::Bad, false},
      {{"-h"}, Mode::Bad, false},
      {{"-platform", "offscreen"}, Mode::Bad, false},
      {{"--minimized", "-"}, Mode::Bad, false},
      {{"GROUP.GRP"}, Mode::Bad, false},
  };
  for (const Case& c : cases) {
    const ProgmanArguments parsed = ParseProgmanArguments(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(parsed.mode, c.mode) << shown;
    EXPECT_EQ(parsed.minimized, c.minimized) << shown;
    EXPECT_EQ(parsed.windowless, c.windowless) << shown;
    // An error text must be there exactly when the mode is Bad. The row with --nonsense before
    // --help therefore expects Help and an empty error.
    EXPECT_EQ(parsed.error.empty(), c.mode != Mode::Bad) << shown;
  }
  EXPECT_NE(ParseProgmanArguments({"--nonsense"}).error.find("--nonsense"), std::string::npos);
  EXPECT_EQ(ProgmanUsageText().rfind("Usage: progman", 0), 0u);
  EXPECT_EQ(ProgmanVersionText().rfind("progman ", 0), 0u);
}

}  // namespace
}  // namespace platform::progman
