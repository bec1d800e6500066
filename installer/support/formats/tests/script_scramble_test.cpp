#include "installer/support/formats/script_scramble.h"

#include <gtest/gtest.h>

#include "installer/support/formats/tests/file_helpers.h"

namespace installer::formats {
namespace {

using test::Bytes;
using test::TextBytes;

TEST(ScriptScramble, EveryByteIsCombinedWithTheKey) {
  // Written by hand with the key 0x88.
  Bytes plain = TextBytes("[A]\r\nk=v\r\n");
  Bytes expected = {0xD3, 0xC9, 0xD5, 0x85, 0x82, 0xE3, 0xB5, 0xFE, 0x85, 0x82};
  EXPECT_EQ(ScrambleScript(plain), expected);
  EXPECT_EQ(UnscrambleScript(expected), plain);
}

TEST(ScriptScramble, TabsReadAsSpaces) {
  EXPECT_EQ(UnscrambleScript(ScrambleScript(TextBytes("a\tb"))), TextBytes("a b"));
  // A raw TAB in a scrambled file is a space before the key applies.
  EXPECT_EQ(UnscrambleScript({0x09}), Bytes{0x20 ^ 0x88});
}

// The loader ends lines only at CR LF: a script saved with LF or CR alone is given CR LF.
TEST(ScriptScramble, EveryLineEndBecomesCrLf) {
  EXPECT_EQ(UnscrambleScript(ScrambleScript(TextBytes("[A]\nk=v\rx=1\r\n\n"))),
            TextBytes("[A]\r\nk=v\r\nx=1\r\n\r\n"));
}

TEST(ScriptScramble, FilesRoundTrip) {
  test_support::ScratchDir dir;
  Bytes plain;
  for (int i = 0; i < 256; ++i) {
    if (i != 9 && i != (9 ^ kScriptScrambleKey) && i != 10 && i != 13) plain.push_back(static_cast<std::uint8_t>(i));
  }
  plain.insert(plain.end(), {13, 10});
  test::WriteBytes(dir / "install.txt", plain);
  ASSERT_EQ(host::ConvertScriptFile(dir / "install.txt", dir / "INSTALL.INF",
                                    host::ScrambleDirection::kScramble),
            kOk);
  Bytes scrambled = test::ReadBytes(dir / "INSTALL.INF");
  ASSERT_EQ(scrambled.size(), plain.size());
  EXPECT_EQ(scrambled[0], plain[0] ^ kScriptScrambleKey);
  ASSERT_EQ(host::ConvertScriptFile(dir / "INSTALL.INF", dir / "back.txt",
                                    host::ScrambleDirection::kUnscramble),
            kOk);
  EXPECT_EQ(test::ReadBytes(dir / "back.txt"), plain);
  EXPECT_EQ(host::ConvertScriptFile(dir / "back.txt", dir / "back.txt",
                                    host::ScrambleDirection::kScramble),
            kSameFile);
}

}  // namespace
}  // namespace installer::formats
