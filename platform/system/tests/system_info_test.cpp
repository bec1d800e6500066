/*
 * Checks the formatting and percentage functions on fixed inputs, then runs SystemResourcesPercent
 * against the running machine, where only the range can be asserted.
 */
#include "platform/system/system_info.h"

#include <gtest/gtest.h>

namespace platform::system {
namespace {

TEST(ProcessorModeLine, FlagsInOrder) {
  struct Case {
    std::uint32_t flags;
    bool debug;
    const char* line;
  } cases[] = {
      {kFlag386 | kFlagEnhanced, false, "Intel 80386 CPU - Enhanced Mode"},
      {kFlag286 | kFlagStandard, false, "Intel 80286 CPU - Standard Mode"},
      {kFlag486 | kFlagStandard | kFlagEnhanced, true, "Intel 80486 CPU - Enhanced Mode (Debug)"},
      {kFlagPentium | kFlagEnhanced, false, "Intel Pentium CPU - Enhanced Mode"},
      {kFlag386 | kFlagPentium, false, "Intel 80386 CPU"},
      {0, false, "Intel "},
      {kFlagStandard, false, "Intel  - Standard Mode"},
  };
  // The flags go into the failure message to tell which row broke.
  for (const Case& c : cases) EXPECT_EQ(ProcessorModeLine(c.flags, c.debug), c.line) << c.flags;
}

TEST(MemoryLine, WholeKilobytes) {
  EXPECT_EQ(MemoryLine(1023), "0 Kb Free");
  EXPECT_EQ(MemoryLine(2048), "2 Kb Free");
  // A machine with more than 4 GiB free shows all of it.
  EXPECT_EQ(MemoryLine(24ull << 30), "25165824 Kb Free");
}

TEST(Resources, LowerOfTwoHeaps) {
  EXPECT_EQ(LowerHeapPercent({60, 100}, {45, 100}), 45);
  EXPECT_EQ(ResourcesLine(45), "45% Free");
  // A zero total is answered before the division.
  EXPECT_EQ(HeapPercent({1, 0}), 0);
}

TEST(Resources, KernelFigures) {
  auto mem = ParseMeminfo("MemTotal:  1000 kB\nMemFree: 10 kB\nMemAvailable:  250 kB\n");
  ASSERT_TRUE(mem);
  // 250 of 1000 kB are available; taking MemFree's 10 instead would give 1.
  EXPECT_EQ(HeapPercent(*mem), 25);
  auto files = ParseFileNr("300\t100\t1000\n");
  ASSERT_TRUE(files);
  EXPECT_EQ(HeapPercent(*files), 80);
  // A lone word has no number after it, so the read loop ends at once with neither figure set.
  EXPECT_FALSE(ParseMeminfo("garbage"));
  int percent = SystemResourcesPercent();
  EXPECT_GE(percent, 0);
  EXPECT_LE(percent, 100);
}

}  // namespace
}  // namespace platform::system
