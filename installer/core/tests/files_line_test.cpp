/*
 * Checks how the nine-field value of a files line is read, interpreted and written back. Sample
 * lines go through FormatFilesLine and ParseFilesLine, and the accessors of the parsed line are
 * compared with the code tables. The tables drive the round-trip loops, so a new row is tested
 * without a change here, while unknown codes, choice texts and quoting are pinned with literal
 * values. The tests share no state.
 */
#include "installer/core/files_line.h"

#include <gtest/gtest.h>

#include <cctype>

#include "installer/core/script_fields.h"

namespace installer {
namespace {

// The cast to unsigned char matters where char is signed: std::tolower is undefined for negative
// values other than EOF.
std::string Lower(std::string_view code) {
  std::string lower(code);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The six fixed fields are valid and not empty, so a result depends on the three arguments alone.
// The order is that of the line: file, bytes, staged bytes, destination, component, disk,
// directory, storage, action.
FilesLine Line(std::string destination, std::string storage, std::string action) {
  return FilesLine{"TABULON.EXE", "1000", "0", std::move(destination), "1", "1", "0", std::move(storage),
                   std::move(action)};
}

// Every code of every table is read in either case, and the meaning written back reads as the
// same meaning: the tables are the only place where a letter is spelt.
TEST(FilesLine, EveryCodeRoundTrips) {
  for (const auto& row : kFileDestinations) {
    // The lower-case form carries a tail, so "a" is tried as "axyz": for a destination the first
    // letter decides and the rest is ignored.
    for (std::string code : {std::string(row.code), Lower(row.code) + "xyz"}) {
      auto line = ParseFilesLine(*FormatFilesLine(Line(code, "-", "A")));
      ASSERT_TRUE(line) << code;
      EXPECT_EQ(line->Destination(), row.meaning) << code;
      EXPECT_EQ(ReadDestination(CodeOf(row.meaning)), row.meaning);
    }
  }
  for (const auto& row : kFileStorages) {
    // No tail here, unlike the other two tables: a storage code has to match as a whole, since "S"
    // and "SC" begin alike.
    for (std::string code : {std::string(row.code), Lower(row.code)}) {
      auto line = ParseFilesLine(*FormatFilesLine(Line("A", code, "A")));
      ASSERT_TRUE(line) << code;
      EXPECT_EQ(line->Storage(), row.meaning) << code;
      EXPECT_EQ(ReadStorage(code), row.meaning) << code;
      EXPECT_EQ(ReadStorage(CodeOf(row.meaning)), row.meaning);
    }
  }
  for (const auto& row : kFileActions) {
    for (std::string code : {std::string(row.code), Lower(row.code) + "xyz"}) {
      auto line = ParseFilesLine(*FormatFilesLine(Line("A", "-", code)));
      ASSERT_TRUE(line) << code;
      EXPECT_EQ(line->Action(), row.meaning) << code;
      EXPECT_EQ(ReadAction(CodeOf(row.meaning)), row.meaning);
    }
  }
  // The loops take their codes from the table itself and would not notice a changed letter, so
  // this one is pinned literally.
  EXPECT_EQ(CodeOf(FileStorage::Plain), "-");
}

// Texts the tables do not know: a destination is then missing, a storage is a plain copy and an
// action replaces always, but neither counts as one of the table's codes.
TEST(FilesLine, UnknownCodes) {
  // "\xe4" is a byte above 127, negative where char is signed, so it also exercises the case
  // conversion.
  for (const char* destination : {"B", "X", "1", "\xe4", "-"}) {
    EXPECT_FALSE(ReadDestination(destination)) << destination;
    EXPECT_FALSE(Line(destination, "-", "A").Destination()) << destination;
  }
  for (const char* storage : {"CS", "SCC", "Z", " C", "PLAIN", "\xe4"}) {
    EXPECT_FALSE(ReadStorage(storage)) << storage;
    // The accessor falls back to Plain where ReadStorage returns nothing; a caller that must tell
    // "-" from an unknown text needs ReadStorage.
    EXPECT_EQ(Line("A", storage, "A").Storage(), FileStorage::Plain) << storage;
  }
  for (const char* action : {"D", "Y", "1", "-", "\xe4"}) {
    EXPECT_FALSE(ReadAction(action)) << action;
    EXPECT_EQ(Line("A", "-", action).Action(), FileAction::Always) << action;
  }
}

TEST(FilesLine, ChoicesNameEveryOfferedCode) {
  EXPECT_EQ(DestinationChoices(ChoiceWording::Codes), "A, W or S");
  EXPECT_EQ(DestinationChoices(ChoiceWording::CodesAndDescriptions),
            "A (application directory), W (Windows directory) or S (system directory)");
  EXPECT_EQ(StorageChoices(ChoiceWording::CodesAndDescriptions), "C (compressed), S (split), SC (both) or - (plain)");
  EXPECT_EQ(ActionChoices(ChoiceWording::CodesAndDescriptions),
            "A (always), B (back up), C (ask), N (newer), S (shared) or X (only when present)");
}

TEST(FilesLine, FieldsByName) {
  // Covers leading blanks, a quoted name with a blank, a "$" hexadecimal number ($10 is 16) and
  // lower-case codes. Component 40 comes back as 31, and -5 further down as 0, so the number is
  // held within 0 to 31.
  auto line = ParseFilesLine("  \"MY FILE.TXT\" 70000 $10 w 40 2 3 sc b");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->file, "MY FILE.TXT");
  EXPECT_EQ(line->Bytes(), 70000);
  EXPECT_EQ(line->StagedBytes(), 16);
  EXPECT_EQ(line->Destination(), FileDestination::Windows);
  EXPECT_EQ(line->Component(), 31);
  EXPECT_EQ(line->disk, "2");
  EXPECT_EQ(line->directory, "3");
  EXPECT_TRUE(line->HasDirectory());
  EXPECT_EQ(line->Storage(), FileStorage::SplitCompressed);
  EXPECT_TRUE(IsSplit(line->Storage()) && IsCompressed(line->Storage()));
  EXPECT_EQ(line->Action(), FileAction::BackUp);
  EXPECT_EQ(Line("A", "-", "A").Component(), 1);
  EXPECT_EQ(ParseFilesLine("A 1 2 A -5 1 x - A")->Component(), 0);
  EXPECT_FALSE(ParseFilesLine("A 1 2 A 0 1 x - A")->HasDirectory());

  // In turn: no fields, eight fields, ten fields, and nine words that the outer quotes turn into a
  // single field.
  for (const char* wrong : {"", "A 1 2 A 0 1 0 -", "A 1 2 A 0 1 0 - A extra", "\"A 1 2 A 0 1 0 - A\""}) {
    EXPECT_FALSE(ParseFilesLine(wrong)) << wrong;
  }
}

TEST(FilesLine, FormatQuotesWhatSplittingWouldBreak) {
  // The tab would split the name and the blanks the action, so both are written in quotes, with
  // each inner quote doubled. Parsing has to give back the single quotes.
  FilesLine line = Line("A", "-", "say \"hi\" twice");
  line.file = "TAB\tNAME";
  const auto value = FormatFilesLine(line);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "\"TAB\tNAME\" 1000 0 A 1 1 0 - \"say \"\"hi\"\" twice\"");
  EXPECT_EQ(ParseFilesLine(*value)->action, line.action);
  line.action.clear();  // no way to write an empty field
  EXPECT_FALSE(FormatFilesLine(line));
}

}  // namespace
}  // namespace installer
