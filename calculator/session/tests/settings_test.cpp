/*
 * Exercises reading, formatting and writing of the settings file in a scratch directory, where a
 * case starts without a file unless it writes one. Many cases put raw bytes on disk, call Read()
 * and compare the outcome, the values in settings_ and the messages gathered; others store with
 * WriteSettings and read back into a second Settings object. The file is 28 lines ended by CRLF,
 * and a value is known by its line's position, so several cases guard that line count. The last
 * few tests need no fixture and check single values, number layout and the program directory.
 */
#include "calculator/session/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/file_size_limit.h"
#include "tests/support/scratch_dir.h"

namespace calculator::session {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  // File names are appended straight to directory_, so it has to end in a slash. The font is
  // filled in first because the file stores just four of its fields.
  void SetUp() override {
    directory_ = scratch_.WithSlash();
    settings_.PrinterFont = BuiltInPrinterFont();
  }

  // Binary mode keeps CRLF and NUL bytes exactly as given. The temporary stream closes at the end
  // of the statement, so the content is on disk before the next call reads it.
  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(directory_ + name, std::ios::binary) << content;
  }
  // A file that cannot be opened gives an empty string, so comparing with expected text also
  // catches a missing file.
  std::string ReadFile(const std::string& name) {
    std::ifstream in(directory_ + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The CRLF after the last line adds no empty entry, because the loop stops once start reaches
  // the size: "a\r\nb\r\n" moves start through 0, 3 and 6 and gives two lines.
  std::vector<std::string> FileLines() {
    std::vector<std::string> lines;
    std::string content = ReadFile("Tabulon.ini");
    for (std::size_t start = 0; start < content.size();) {
      std::size_t end = content.find("\r\n", start);
      lines.push_back(content.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  // Messages pile up over repeated reads in one test, so their index tells which read reported
  // them.
  ReadOutcome Read() {
    return ReadSettings(settings_, directory_, [this](std::string_view m) { messages_.emplace_back(m); });
  }

  test_support::ScratchDir scratch_{"tabulon-settings-"};
  std::string directory_;
  Settings settings_;
  std::vector<std::string> messages_;
};

// An absent file is not an error: the outcome is Created and nothing is reported. The list below
// is the complete format. Colour parts are padded to three characters, and the empty fifth macro
// still takes its two lines, since leaving them out would move the line after them.
TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndWritesThemWithoutMessage) {
  EXPECT_EQ(Read(), ReadOutcome::Created);
  EXPECT_TRUE(messages_.empty());
  const std::vector<std::string> expected = {
      "[Tabulon]",
      "[Colours]",
      "Display foreground=  0,255,  0",
      "Display backgound=  0,  0,  0",
      "Calculator foreground=  0,  0,  0",
      "Calculator backgound=191,191,191",
      "Bitmap for backgound=" + directory_ + "sandblst.bmp",
      "[Options]",
      "Use bitmap=Yes",
      "Keep on top=No",
      "[Font]",
      "lfHeight=-13",
      "lfFaceName=Arial",
      "lfWeight=400",
      "lfItalic=0",
      "[Sundry items]",
      "Next file slot=1",
      "Macro name=Gross up for VAT @ 17.5%",
      "Macro keys=+ 17.5 %",
      "Macro name=Calculate VAT @ 17.5%",
      "Macro keys=* 17.5 %",
      "Macro name=Extract VAT from gross",
      "Macro keys=* 17.5 / 117.5 =",
      "Macro name=Extract net from gross",
      "Macro keys=/ 1.175 =",
      "Macro name=",
      "Macro keys=",
      "Using Small Window=No",
  };
  EXPECT_EQ(FileLines(), expected);
  // FileLines drops the line ends, so the CRLF that closes the file needs a check of its own.
  EXPECT_EQ(ReadFile("Tabulon.ini").substr(ReadFile("Tabulon.ini").size() - 2), "\r\n");
}

// The first line differs from the right one just in the case of a letter, and that is enough to
// reject the file. The valid colour 1,2,3 on its third line is then not used either; the defaults
// replace everything.
TEST_F(SettingsFileTest, WrongFirstLineIsReportedKeptAsideAndRewritten) {
  const std::string bad = "[tabulon]\r\n[Colours]\r\nDisplay foreground=1,2,3\r\n";
  WriteFile("Tabulon.ini", bad);
  EXPECT_EQ(Read(), ReadOutcome::Recreated);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error in configration file - recreating\nThe old file has been kept as " + directory_ +
                              "Tabulon.ini.damaged");
  // The copy kept aside must match byte for byte, so that a user can still recover values from it
  // by hand.
  EXPECT_EQ(ReadFile("Tabulon.ini.damaged"), bad);
  EXPECT_EQ(settings_.DisplayForeground, (ColourComponents{0, 255, 0}));
  EXPECT_EQ(FileLines().at(2), "Display foreground=  0,255,  0");
}

// Each rejected file gets the next free name, so a second or third failure does not overwrite an
// earlier copy. Each WriteFile here replaces the default file that the Read before it created.
TEST_F(SettingsFileTest, UnreadableFilesAreKeptAsideUnderFreeNames) {
  // The explicit length is needed because the second byte is NUL; built from the literal alone,
  // the string would end after one byte.
  const std::string randomBytes("\x8b\x00\xff[Tab\x12ulon]\r\n\x01", 15);
  WriteFile("Tabulon.ini", randomBytes);
  EXPECT_EQ(Read(), ReadOutcome::Recreated);
  WriteFile("Tabulon.ini", std::string(70 * 1024, 'x'));  // far too large for a settings file
  EXPECT_EQ(Read(), ReadOutcome::Recreated);
  WriteFile("Tabulon.ini", "third");
  EXPECT_EQ(Read(), ReadOutcome::Recreated);
  EXPECT_EQ(ReadFile("Tabulon.ini.damaged"), randomBytes);
  // All 71,680 bytes must be there: being too large to read does not shorten the copy kept aside.
  EXPECT_EQ(ReadFile("Tabulon.ini.damaged.2"), std::string(70 * 1024, 'x'));
  EXPECT_EQ(ReadFile("Tabulon.ini.damaged.3"), "third");
  ASSERT_EQ(messages_.size(), 3u);
  EXPECT_NE(messages_[2].find(directory_ + "Tabulon.ini.damaged.3"), std::string::npos);
  EXPECT_EQ(FileLines().at(0), "[Tabulon]");
  EXPECT_EQ(settings_.MacroNames[0], "Gross up for VAT @ 17.5%");
}

// The two options get opposite values so that swapping their lines shows. After the swap the ninth
// line, "Keep on top=No", sets UseBitmap to false and the tenth, "Use bitmap=Yes", sets KeepOnTop
// to true.
TEST_F(SettingsFileTest, ValuesAreTakenByPositionNotByKey) {
  Settings written = settings_;
  PutDefaults(written, directory_);
  written.UseBitmap = true;
  written.KeepOnTop = false;
  std::string content = FormatSettings(written);
  // Swap lines 9 and 10.
  const std::string use = "Use bitmap=Yes\r\n", keep = "Keep on top=No\r\n";
  // The two lines are neighbours, so one replacement starting at the first of them covers both and
  // leaves the line count alone.
  content.replace(content.find(use), use.size() + keep.size(), keep + use);
  WriteFile("Tabulon.ini", content);
  EXPECT_EQ(Read(), ReadOutcome::Read);
  EXPECT_FALSE(settings_.UseBitmap);
  EXPECT_TRUE(settings_.KeepOnTop);
}

// A correct first line is enough for the outcome Read. Lines past the end count as empty values,
// which give black, an empty text, No or 0. Macros are the exception: an empty value leaves what
// is in memory. The fields are set beforehand so that overwritten and kept values can be told
// apart.
TEST_F(SettingsFileTest, ShortFileReadsEmptyValuesAndKeepsMacros) {
  settings_.MacroNames[0] = "before";
  settings_.MacroKeys[4] = "1 + 1 =";
  settings_.UseBitmap = true;
  WriteFile("Tabulon.ini", "[Tabulon]\r\n[Colours]\r\nDisplay foreground=1,2,3\r\n");
  EXPECT_EQ(Read(), ReadOutcome::Read);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(settings_.DisplayForeground, (ColourComponents{1, 2, 3}));
  EXPECT_EQ(settings_.DisplayBackground, (ColourComponents{0, 0, 0}));
  EXPECT_EQ(settings_.BitmapPath, "");
  EXPECT_FALSE(settings_.UseBitmap);
  EXPECT_EQ(settings_.PrinterFont.Height, 0);
  EXPECT_EQ(settings_.PrinterFont.FaceName, "");
  EXPECT_EQ(settings_.NextFileSlot, 0);
  EXPECT_EQ(settings_.MacroNames[0], "before");
  EXPECT_EQ(settings_.MacroKeys[4], "1 + 1 =");
  // A read file is not rewritten.
  EXPECT_EQ(ReadFile("Tabulon.ini"), "[Tabulon]\r\n[Colours]\r\nDisplay foreground=1,2,3\r\n");
}

// One entry stands for each of the 28 lines, and adding or dropping one would shift the meaning of
// those after it. Several keys are wrong or absent on purpose, as only the position counts.
TEST_F(SettingsFileTest, FieldRulesWhenRead) {
  std::string lines[28] = {
      "[Tabulon]", "[Colours]", "Display foreground=  7, 8,9,10", "Display backgound=12,300",
      "x=-1,abc, 255 ", "Calculator backgound=", "Bitmap for backgound=/a/b=c.bmp   ", "[Options]",
      "Use bitmap=yes", "Keep on top=Yes", "[Font]", "lfHeight= -8 ",
      "lfFaceName=A very long face name that goes on and on", "lfWeight=7x", "lfItalic=300",
      "[Sundry items]", "Next file slot=12", "Macro name=" + std::string(40, 'n'), "Macro keys=1 + 2 =",
      "Macro name=", "Macro keys=", "no key at all", "", "Macro name=   ", "m", "", "", "Using Small Window=Yes"};
  std::string content;
  for (const auto& line : lines) content += line + "\r\n";
  settings_.MacroNames[1] = "kept";
  WriteFile("Tabulon.ini", content);
  EXPECT_EQ(Read(), ReadOutcome::Read);
  EXPECT_EQ(settings_.DisplayForeground, (ColourComponents{7, 8, 9}));
  // A part above 255 becomes 0 instead of being cut to 255, and the missing third part is 0 as
  // well.
  EXPECT_EQ(settings_.DisplayBackground, (ColourComponents{12, 0, 0}));
  EXPECT_EQ(settings_.CalculatorForeground, (ColourComponents{0, 0, 255}));
  EXPECT_EQ(settings_.CalculatorBackground, (ColourComponents{0, 0, 0}));
  // The value starts after the first equals sign, so a later one belongs to the path. Blanks at
  // the end are dropped.
  EXPECT_EQ(settings_.BitmapPath, "/a/b=c.bmp");
  // Only the exact spelling "Yes" switches an option on; "yes" reads as No.
  EXPECT_FALSE(settings_.UseBitmap);
  EXPECT_TRUE(settings_.KeepOnTop);
  EXPECT_EQ(settings_.PrinterFont.Height, -8);
  // Face names are cut to 31 characters.
  EXPECT_EQ(settings_.PrinterFont.FaceName, "A very long face name that goes");
  // Text after the digits spoils the whole number: "7x" gives 0, not 7.
  EXPECT_EQ(settings_.PrinterFont.Weight, 0);
  // The value is kept in one byte, so 300 becomes 300 - 256 = 44.
  EXPECT_EQ(settings_.PrinterFont.Italic, 44);
  EXPECT_EQ(settings_.NextFileSlot, 12);
  // Forty letters were written; a macro name holds 30 characters.
  EXPECT_EQ(settings_.MacroNames[0], std::string(30, 'n'));
  EXPECT_EQ(settings_.MacroKeys[0], "1 + 2 =");
  // The line "Macro name=" has an empty value, so the name already in memory stays.
  EXPECT_EQ(settings_.MacroNames[1], "kept");
  // A line without an equals sign is taken whole as the value.
  EXPECT_EQ(settings_.MacroNames[2], "no key at all");
  EXPECT_EQ(settings_.MacroNames[3], "");
  EXPECT_EQ(settings_.MacroKeys[3], "m");
  // The last line says Yes, yet reading does not carry it into CompactActive.
  EXPECT_FALSE(settings_.CompactActive);
}

// Outer blanks and a sign are allowed, but the rest must be one decimal number. Anything left
// over, as in "1 2" or "0x10", gives 0, and so does 99999, which is not cut to a limit.
TEST(SettingsValues, NumbersAndColours) {
  struct Case {
    const char* text;
    int number;
  } cases[] = {{"12", 12}, {"  -8  ", -8}, {"+5", 5}, {"", 0}, {"1 2", 0}, {"0x10", 0}, {"99999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ReadSettingsNumber(c.text), c.number) << c.text;
  EXPECT_EQ(ReadSettingsColour("12,300"), (ColourComponents{12, 0, 0}));
  EXPECT_EQ(ReadSettingsColour(" 1 , 2 , 3 , 4"), (ColourComponents{1, 2, 3}));
  EXPECT_EQ(ReadSettingsColour("-1,256,255"), (ColourComponents{0, 0, 255}));
}

// Three characters is the least width, not the most: -8 gets one blank in front, while -130 takes
// four characters and is not cut. The line ends inside the searched texts make each match cover a
// full line. The slot number -3 gets no padding.
TEST(SettingsFormat, HeightIsRightAlignedInThreeCharacters) {
  Settings s;
  s.PrinterFont.Height = -8;
  EXPECT_NE(FormatSettings(s).find("\r\nlfHeight= -8\r\n"), std::string::npos);
  s.PrinterFont.Height = -130;
  EXPECT_NE(FormatSettings(s).find("\r\nlfHeight=-130\r\n"), std::string::npos);
  s.PrinterFont.Italic = 255;
  s.NextFileSlot = -3;
  EXPECT_NE(FormatSettings(s).find("\r\nlfItalic=255\r\n"), std::string::npos);
  EXPECT_NE(FormatSettings(s).find("\r\nNext file slot=-3\r\n"), std::string::npos);
}

// A fresh object receives the values, so a field that was not stored cannot look right by being
// left over from the written one.
TEST_F(SettingsFileTest, WrittenFileReadsBackEqual) {
  PutDefaults(settings_, directory_);
  settings_.DisplayBackground = {1, 22, 233};
  settings_.KeepOnTop = true;
  settings_.PrinterFont.FaceName = "Liberation Serif";
  settings_.PrinterFont.Italic = 1;
  settings_.MacroNames[4] = "Double";
  settings_.MacroKeys[4] = "* 2 =";
  settings_.NextFileSlot = 9;
  ASSERT_EQ(WriteSettings(settings_, directory_), 0);
  Settings read;
  read.PrinterFont = BuiltInPrinterFont();
  ASSERT_EQ(ReadSettings(read, directory_, nullptr), ReadOutcome::Read);
  // CompactActive is not restored by a read, so the expected side has to be false before the two
  // are compared.
  settings_.CompactActive = false;
  // Only four font fields are stored.
  read.PrinterFont.OutPrecision = settings_.PrinterFont.OutPrecision;
  EXPECT_EQ(read, settings_);
}

TEST_F(SettingsFileTest, AccentedTextsAndALongBitmapPathComeBackWhole) {
  PutDefaults(settings_, directory_);
  std::string accented;
  // Characters of two and three bytes alternate, so the 30 characters take 15 * 2 + 15 * 3 = 75
  // bytes. A limit counted in bytes would cut this text.
  for (int i = 0; i < 30; ++i) accented += i % 2 == 0 ? "\xc3\xa9" : "\xe2\x82\xac";  // é and €
  settings_.MacroNames[0] = accented;
  settings_.MacroKeys[1] = accented;
  std::string face;
  for (int i = 0; i < 31; ++i) face += "\xc3\x9f";  // ß
  settings_.PrinterFont.FaceName = face;
  // 255 characters in more than 255 bytes, after a key of 21 characters.
  std::string path = "/";
  while (path.size() < 400) path += "d\xc3\xa9/";
  // The loop adds three characters in four bytes per turn and stops at 401 bytes, which is 301
  // characters. Cutting leaves room for the four characters of ".bmp", so the path ends at exactly
  // the limit of 255.
  settings_.BitmapPath = CutCharacters(path, kPathCapacity - 4) + ".bmp";
  ASSERT_EQ(CharacterCount(settings_.BitmapPath), 255u);
  ASSERT_EQ(WriteSettings(settings_, directory_), 0);

  Settings read;
  ASSERT_EQ(ReadSettings(read, directory_, nullptr), ReadOutcome::Read);
  EXPECT_EQ(read.MacroNames[0], accented);
  EXPECT_EQ(read.MacroKeys[1], accented);
  EXPECT_EQ(read.PrinterFont.FaceName, face);
  EXPECT_EQ(read.BitmapPath, settings_.BitmapPath);

  // Longer texts are cut between characters, never inside one.
  read.MacroNames[0] = accented + "\xc3\xa9";
  // The name now has 31 characters and the path 256, one more than each limit. Both must come back
  // as the full-length texts from before.
  read.BitmapPath += "\xc3\xa9";
  ASSERT_EQ(WriteSettings(read, directory_), 0);
  Settings again;
  ASSERT_EQ(ReadSettings(again, directory_, nullptr), ReadOutcome::Read);
  EXPECT_EQ(again.MacroNames[0], accented);
  EXPECT_EQ(again.BitmapPath, settings_.BitmapPath);
}

// Written as it stands, a line break inside a value would push the later lines down and give their
// values to the wrong fields. A value is stored only up to its first CR or LF.
TEST_F(SettingsFileTest, LineBreaksInsideValuesNeverShiftTheLines) {
  PutDefaults(settings_, directory_);
  settings_.MacroNames[0] = "Pasted name\r\n";
  settings_.MacroKeys[0] = "1 + 1 =\nsecond line";
  settings_.PrinterFont.FaceName = "Face\rname";
  settings_.BitmapPath = directory_ + "a\nb.bmp";
  ASSERT_EQ(WriteSettings(settings_, directory_), 0);
  const std::string content = ReadFile("Tabulon.ini");
  // One LF and one CR for each of the 28 lines: none from inside a value got through.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 28);
  EXPECT_EQ(std::count(content.begin(), content.end(), '\r'), 28);
  Settings read;
  ASSERT_EQ(ReadSettings(read, directory_, nullptr), ReadOutcome::Read);
  EXPECT_EQ(read.MacroNames[0], "Pasted name");
  EXPECT_EQ(read.MacroKeys[0], "1 + 1 =");
  // The neighbouring macro is still in its place, which shows that nothing moved.
  EXPECT_EQ(read.MacroNames[1], "Calculate VAT @ 17.5%");
  EXPECT_EQ(read.MacroKeys[4], "");
  EXPECT_EQ(read.PrinterFont.FaceName, "Face");
  EXPECT_FALSE(StorableBitmapPath(settings_.BitmapPath));
  // This path has 256 characters, one too many; the next one has 255 and just fits.
  EXPECT_FALSE(StorableBitmapPath("/" + std::string(255, 'x')));
  EXPECT_TRUE(StorableBitmapPath("/" + std::string(254, 'x')));
}

// Writing goes back to the file that was found, whatever the case of its name. On a file system
// that tells case apart, a second file under the usual name would show up in the check below.
TEST_F(SettingsFileTest, NameIsMatchedWithoutRegardToCase) {
  WriteFile("TABULON.INI", "[Tabulon]\r\n[Colours]\r\nDisplay foreground=4,5,6\r\n");
  EXPECT_EQ(Read(), ReadOutcome::Read);
  EXPECT_EQ(settings_.DisplayForeground, (ColourComponents{4, 5, 6}));
  ASSERT_EQ(WriteSettings(settings_, directory_), 0);
  EXPECT_FALSE(fs::exists(directory_ + "Tabulon.ini"));
  EXPECT_EQ(ReadFile("TABULON.INI").substr(0, 9), "[Tabulon]");
}

TEST_F(SettingsFileTest, UnwritableDirectoryKeepsFileAndMemory) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can write into a read-only directory";
  const std::string original = "[Tabulon]\r\n[Colours]\r\nDisplay foreground=4,5,6\r\n";
  WriteFile("Tabulon.ini", original);
  // Write permission is taken from the directory and not from the file. An overwrite in place
  // would still succeed, so the expected failure shows that saving needs a new entry in the
  // directory.
  ASSERT_EQ(::chmod(directory_.c_str(), 0555), 0);
  PutDefaults(settings_, directory_);
  Settings before = settings_;
  EXPECT_NE(WriteSettings(settings_, directory_), 0);
  // A failed write must not change the settings in memory.
  EXPECT_EQ(settings_, before);
  EXPECT_EQ(ReadFile("Tabulon.ini"), original);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory_)) ++entries;
  // The old file is the single entry: nothing half-written stays behind.
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFile) {
  const std::string original = "[Tabulon]\r\n[Colours]\r\nDisplay foreground=4,5,6\r\n";
  WriteFile("Tabulon.ini", original);
  PutDefaults(settings_, directory_);
  // The whole file is longer than this limit, so the write stops half way.
  int status = 0;
  {
    // The inner block ends the limit right after the write, so it does not affect the checks that
    // follow.
    test_support::FileSizeLimit limit(100);
    status = WriteSettings(settings_, directory_);
  }
  EXPECT_NE(status, 0);
  EXPECT_EQ(ReadFile("Tabulon.ini"), original);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory_)) ++entries;
  EXPECT_EQ(entries, 1u);
}

// The test does not create this directory. The outcome is the same Created as for a missing file,
// so a caller cannot tell the two cases apart by it.
TEST_F(SettingsFileTest, MissingDirectoryStillGivesDefaultsInMemory) {
  const std::string gone = directory_ + "gone/";
  EXPECT_EQ(ReadSettings(settings_, gone, nullptr), ReadOutcome::Created);
  EXPECT_EQ(settings_.BitmapPath, gone + "sandblst.bmp");
  EXPECT_TRUE(settings_.UseBitmap);
}

TEST(ProgramDirectory, EndsInSeparator) {
  EXPECT_EQ(ProgramDirectoryFromExecutable("/opt/tabulon/bin/tabulon"), "/opt/tabulon/bin/");
  // A bare program name gives "./", so a file name can be appended here too.
  EXPECT_EQ(ProgramDirectoryFromExecutable("tabulon"), "./");
  // Red is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 0x030201.
  EXPECT_EQ(PackColour({1, 2, 3}), 0x030201u);
}

}  // namespace
}  // namespace calculator::session
