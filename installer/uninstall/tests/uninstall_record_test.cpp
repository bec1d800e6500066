/*
 * Checks the text form of the uninstall record and of its journal: what comes back after writing,
 * and what is refused. Samples come from the real writer, often by way of FullRecord, or are put
 * together by small helpers that add a right checksum, so that a test reaches the rule it is about
 * instead of failing on the checksum. Record tests go through SerializeRecord and ParseRecord;
 * journal tests hand text to FoldJournal and look at the record it changed. The helpers rest on
 * Crc32, which has its own test against a known value.
 */
#include "installer/uninstall/uninstall_record.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace installer::uninstall {
namespace {

// The values cover places where the text form could lose something: a percent sign and a tab in a
// name, a byte above ASCII, a value with a line break, values that begin with the markers '=' and
// '-', and an empty string as well as an absent value. `pending` stays empty here; a journal test
// covers it.
UninstallRecord FullRecord() {
  UninstallRecord record;
  record.application = "Tabulon 100% \t deluxe";
  record.directory = "c:\\tabulon";
  record.createdDirectories = {"c:\\tabulon", "c:\\tabulon\\samples"};
  record.files = {{"c:\\tabulon\\tabulon.exe", 3000, std::string(64, 'a'), false, false},
                  {"c:\\windows\\system\\shared.dll", 12, std::string(64, '0'), true, true}};
  record.backups = {{"c:\\windows\\keep.old", "c:\\windows\\keep.txt", 3, std::string(64, 'b')},
                    {"c:\\tabulon\\a.old", "c:\\tabulon\\a.txt", std::nullopt, ""}};
  record.iniChanges = {{"WIN.INI", "Tabulon", "Directory", "c:\\tabulon", std::nullopt, true, true},
                       {"c:\\tabulon\\x.ini", "A b", "Key", std::nullopt, "-old\r\nvalue=", false, false},
                       {"WIN.INI", "Desktop", "Wall", std::string("=\xe9"), std::string(), false, false}};
  record.group = GroupRecord{"Tabulon (tools)", true,
                             {{"Tabulon", std::nullopt}, {"Remove Tabulon", "/bin/x --uninstall c:\\tabulon"}}};
  return record;
}

// Used inside EXPECT_TRUE, because EXPECT_EQ compares within gtest's own templates, where
// argument-dependent lookup does not reach an operator in an unnamed namespace. Paths are compared
// byte for byte, so a difference in case counts.
bool operator==(const InstalledFile& a, const InstalledFile& b) {
  return a.path == b.path && a.size == b.size && a.sha256 == b.sha256 && a.shared == b.shared &&
         a.replaced == b.replaced;
}

TEST(UninstallRecord, EveryEntryComesBackAsWritten) {
  const UninstallRecord record = FullRecord();
  const std::string text = SerializeRecord(record);
  UninstallRecord back;
  ASSERT_TRUE(ParseRecord(text, back).ok()) << text;
  EXPECT_EQ(back.application, record.application);
  EXPECT_EQ(back.directory, record.directory);
  EXPECT_EQ(back.createdDirectories, record.createdDirectories);
  // ASSERT ends the test on a wrong count, so that the indexing below stays in range.
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_TRUE(back.files[0] == record.files[0]);
  EXPECT_TRUE(back.files[1] == record.files[1]);
  ASSERT_EQ(back.backups.size(), 2u);
  EXPECT_EQ(back.backups[0].backup, "c:\\windows\\keep.old");
  EXPECT_EQ(back.backups[0].size, 3u);
  EXPECT_EQ(back.backups[0].sha256, std::string(64, 'b'));
  // A backup of an earlier record's form, without what it held.
  EXPECT_EQ(back.backups[1].size, std::nullopt);
  ASSERT_EQ(back.iniChanges.size(), 3u);
  // The two values are compared as optionals, so an empty string that came back as an absent
  // value, or the reverse, would fail.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.iniChanges[i].written, record.iniChanges[i].written) << i;
    EXPECT_EQ(back.iniChanges[i].previous, record.iniChanges[i].previous) << i;
    EXPECT_EQ(back.iniChanges[i].sectionCreated, record.iniChanges[i].sectionCreated) << i;
    EXPECT_EQ(back.iniChanges[i].fileCreated, record.iniChanges[i].fileCreated) << i;
    EXPECT_EQ(back.iniChanges[i].section, record.iniChanges[i].section) << i;
  }
  ASSERT_TRUE(back.group);
  EXPECT_TRUE(back.group->existedBefore);
  EXPECT_EQ(back.group->items, record.group->items);
  // Writing the parsed record again must give the same bytes. This also covers fields not compared
  // above, such as the file and key of an INI change.
  EXPECT_EQ(SerializeRecord(back), text);
  // One entry per line, whatever the names hold.
  EXPECT_EQ(text.find("\t deluxe"), std::string::npos);
  // The '%' becomes %25 and the tab %09, while the spaces around them stay. Because '%' is escaped
  // too, a reader can tell an escape from a percent sign that belongs to the name.
  EXPECT_NE(text.find("APPLICATION\tTabulon 100%25 %09 deluxe\r\n"), std::string::npos);
}

// 0xCBF43926 is the well-known check value of CRC-32 for these nine digits. The helpers below call
// the same Crc32 as the code under test, so they would not notice an error in it.
TEST(UninstallRecord, ChecksumIsTheCommonCrc32) { EXPECT_EQ(Crc32("123456789"), 0xCBF43926u); }

// A record with one line replaced, its checksum made right again, so that the line itself is
// judged.
std::string WithLine(const std::string& line) {
  UninstallRecord minimal;
  minimal.directory = "c:\\x";
  std::string text = SerializeRecord(minimal);
  // The checksum covers the text up to the END line, line ends included, so it is taken after
  // `line` has been added. `line` comes after the DIRECTORY entry and may hold a line break of its
  // own, as the samples with GROUP and ITEM do.
  text = text.substr(0, text.find("END\t")) + line + "\r\n";
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", Crc32(text));
  return text + "END\t" + hex + "\r\n";
}

// A record as a given version writes it: the header, the entries, the checksum line.
std::string RecordOfVersion(int version, const std::string& entries) {
  // `entries` brings its own line ends and may be empty. The number is written without leading
  // zeros, so the "version 02" sample below has to be spelled out by hand.
  std::string text = "VARNHOLT UNINSTALL RECORD " + std::to_string(version) + "\r\nAPPLICATION\tDemo\r\nDIRECTORY\tc:\\x\r\n" + entries;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", Crc32(text));
  return text + "END\t" + hex + "\r\n";
}

std::string JournalOfVersion(int version, const std::string& entry) {
  char hex[9];
  // The checksum of a journal line covers the entry alone, without the header, the tab before the
  // digits or the line end. `entry` is therefore passed without CR LF.
  std::snprintf(hex, sizeof hex, "%08x", Crc32(entry));
  return "VARNHOLT UNINSTALL JOURNAL " + std::to_string(version) + "\r\n" + entry + "\t" + hex + "\r\n";
}

// Records that installed systems hold, of every version, read as the same record, which is
// written again in the current version; journal entries alike.
TEST(UninstallRecord, EveryVersionReadsTheSame) {
  const std::string sha(64, 'b');
  struct Case {
    std::string name;
    std::string version1;
    std::string version2;
    bool journalled;  // an entry a journal holds too
  };
  // Version 1 leaves an absent value out, while version 2 keeps its field and writes '-'. A
  // command line that is present gets '=' in front, so "no command line" and "empty command line",
  // which version 1 told apart by a trailing tab, become '-' and '='.
  const Case cases[] = {
      {"backup without its content", "BACKUP\tc:\\w\\k.old\tc:\\w\\k.txt\r\n",
       "BACKUP\tc:\\w\\k.old\tc:\\w\\k.txt\t-\t-\r\n", true},
      {"backup with its content", "BACKUP\tc:\\w\\k.old\tc:\\w\\k.txt\t3\t" + sha + "\r\n",
       "BACKUP\tc:\\w\\k.old\tc:\\w\\k.txt\t3\t" + sha + "\r\n", true},
      {"item without its command line", "GROUP\tG\tNEW\r\nITEM\tCalc\r\n", "GROUP\tG\tNEW\r\nITEM\tCalc\t-\r\n",
       false},
      {"item with its command line", "GROUP\tG\tNEW\r\nITEM\tCalc\tc:\\x\\calc.exe 100%25\r\n",
       "GROUP\tG\tNEW\r\nITEM\tCalc\t=c:\\x\\calc.exe 100%25\r\n", false},
      {"item with an empty command line", "GROUP\tG\tNEW\r\nITEM\tCalc\t\r\n",
       "GROUP\tG\tNEW\r\nITEM\tCalc\t=\r\n", false},
  };
  for (const Case& c : cases) {
    UninstallRecord old;
    UninstallRecord current;
    ASSERT_TRUE(ParseRecord(RecordOfVersion(1, c.version1), old).ok()) << c.name;
    ASSERT_TRUE(ParseRecord(RecordOfVersion(2, c.version2), current).ok()) << c.name;
    // A record read from version 1 must come out as the same bytes as its version 2 counterpart,
    // so nothing of the old form is left after a rewrite.
    EXPECT_EQ(SerializeRecord(old), RecordOfVersion(2, c.version2)) << c.name;
    EXPECT_EQ(SerializeRecord(current), RecordOfVersion(2, c.version2)) << c.name;
    if (!c.journalled) continue;
    // Two characters less drops the CR LF, since JournalOfVersion puts the checksum between the
    // entry and the line end.
    const std::string entry1 = c.version1.substr(0, c.version1.size() - 2);
    const std::string entry2 = c.version2.substr(0, c.version2.size() - 2);
    UninstallRecord foldedOld;
    UninstallRecord foldedCurrent;
    // A journal brings neither name nor directory, so both are set to what RecordOfVersion writes;
    // otherwise the comparisons below would differ in those lines.
    foldedOld.application = foldedCurrent.application = "Demo";
    foldedOld.directory = foldedCurrent.directory = "c:\\x";
    EXPECT_TRUE(FoldJournal(JournalOfVersion(1, entry1), foldedOld).complete) << c.name;
    EXPECT_TRUE(FoldJournal(JournalOfVersion(2, entry2), foldedCurrent).complete) << c.name;
    EXPECT_EQ(SerializeRecord(foldedOld), RecordOfVersion(2, c.version2)) << c.name;
    EXPECT_EQ(SerializeRecord(foldedCurrent), RecordOfVersion(2, c.version2)) << c.name;
    // The writer must also produce these bytes itself. at(0) throws if no backup was folded in,
    // where [0] would read out of range.
    EXPECT_EQ(JournalHeader() + JournalLine(foldedCurrent.backups.at(0)), JournalOfVersion(2, entry2)) << c.name;
  }
}

TEST(UninstallRecord, DamagedOrMalformedRecordsAreRefused) {
  const std::string good = SerializeRecord(FullRecord());
  std::string flipped = good;
  // One letter changes its case, which leaves a well-formed line, so the checksum is what gives
  // the change away.
  flipped[good.find("tabulon.exe")] = 'T';
  struct Case {
    std::string name;
    std::string text;
    RecordError error;
  };
  // The expected errors also show which check comes first. The oversized text has no valid header
  // either, yet gives kTooLarge, so the size is judged before the content. The samples from
  // WithLine carry a right checksum, so kBadLine there comes from the entry. A backup has both
  // size and hash or neither: '-' with a hash is refused.
  const Case cases[] = {
      {"empty", "", RecordError::kBadHeader},
      {"other file", "[Install]\r\n", RecordError::kBadHeader},
      {"cut short", good.substr(0, good.size() / 2), RecordError::kMissingEnd},
      {"without its end line", good.substr(0, good.find("END\t")), RecordError::kMissingEnd},
      {"a changed byte", flipped, RecordError::kBadChecksum},
      {"more after the end", good + "FILE\tx\r\n", RecordError::kBadLine},
      {"unknown entry", WithLine("DELETE\tc:\\autoexec.bat"), RecordError::kBadLine},
      {"item without group", WithLine("ITEM\tCalc"), RecordError::kBadLine},
      {"short hash", WithLine("FILE\tc:\\x\\a\t1\tabc\t"), RecordError::kBadLine},
      {"size not a number", WithLine("FILE\tc:\\x\\a\tten\t" + std::string(64, 'a') + "\t"),
       RecordError::kBadLine},
      {"unknown flag", WithLine("FILE\tc:\\x\\a\t1\t" + std::string(64, 'a') + "\tZ"),
       RecordError::kBadLine},
      {"bad escape", WithLine("CREATED\tc:\\x\\%zz"), RecordError::kBadLine},
      {"raw control byte", WithLine("CREATED\tc:\\x\\\x01"), RecordError::kBadLine},
      {"second directory", WithLine("DIRECTORY\tc:\\other"), RecordError::kBadLine},
      {"ini value without marker", WithLine("INI\tWIN.INI\tS\tK\tvalue\t-\t"),
       RecordError::kBadLine},
      {"unknown ini flag", WithLine("INI\tWIN.INI\tS\tK\t=v\t-\t1"), RecordError::kBadLine},
      {"group flag", WithLine("GROUP\tG\tMAYBE"), RecordError::kBadLine},
      {"backup with half its content", WithLine("BACKUP\tc:\\a\tc:\\b\t-\t" + std::string(64, 'a')),
       RecordError::kBadLine},
      {"backup of an earlier version's form", WithLine("BACKUP\tc:\\a\tc:\\b"), RecordError::kBadLine},
      {"item of an earlier version's form", WithLine("GROUP\tG\tNEW\r\nITEM\tCalc"), RecordError::kBadLine},
      {"command line without marker", WithLine("GROUP\tG\tNEW\r\nITEM\tCalc\tcalc.exe"), RecordError::kBadLine},
      {"content unknown in version 1", RecordOfVersion(1, "BACKUP\tc:\\a\tc:\\b\t-\t-\r\n"), RecordError::kBadLine},
      {"a later version", RecordOfVersion(3, ""), RecordError::kLaterVersion},
      {"version 0", RecordOfVersion(0, ""), RecordError::kBadHeader},
      {"version 02", "VARNHOLT UNINSTALL RECORD 02\r\n", RecordError::kBadHeader},
      {"too large", std::string(kMaxRecordBytes + 1, 'x'), RecordError::kTooLarge},
  };
  for (const Case& c : cases) {
    UninstallRecord record;
    EXPECT_EQ(ParseRecord(c.text, record).error, c.error) << c.name;
  }
  UninstallRecord noDirectory;
  // Built by hand because the helpers above put a DIRECTORY line into their records, and this
  // sample must lack one while its checksum is right.
  std::string text = "VARNHOLT UNINSTALL RECORD 1\r\nAPPLICATION\tx\r\n";
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", Crc32(text));
  EXPECT_EQ(ParseRecord(text + "END\t" + hex + "\r\n", noDirectory).error,
            RecordError::kMissingDirectory);
}

// A journal line with a right checksum, for entries the writer would not make.
std::string JournalEntry(const std::string& entry) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", Crc32(entry));
  return entry + "\t" + hex + "\r\n";
}

// The journal adds to the record in the order it was written: a file installed again keeps
// whether its first installation replaced one, a known backup stays as it was.
TEST(UninstallJournal, EntriesFoldIntoTheRecordAsTheInstallationAddedThem) {
  UninstallRecord record = FullRecord();
  // A file noted again leaves its old place and goes to the end, matched without regard to case.
  // From tabulon.exe, shared.dll the list grows by new.hlp, then TABULON.EXE moves behind it, then
  // shared.dll, which gives the order expected below. shared.dll is journalled with `replaced`
  // false but ends with true, kept from the first installation.
  const std::string journal =
      JournalHeader() + JournalLine(InstalledFile{"c:\\tabulon\\new.hlp", 7, std::string(64, 'c'), false, false}) +
      JournalLine(InstalledFile{"C:\\TABULON\\TABULON.EXE", 3001, std::string(64, 'd'), false, false}) +
      JournalLine(FileBackup{"c:\\tabulon\\b.old", "c:\\tabulon\\b.txt", 2, std::string(64, 'e')}) +
      JournalLine(FileBackup{"C:\\WINDOWS\\KEEP.OLD", "c:\\other", 9, std::string(64, 'f')}) +
      JournalLine(InstalledFile{"c:\\windows\\system\\shared.dll", 13, std::string(64, '1'), true, false});
  const JournalOutcome outcome = FoldJournal(journal, record);
  EXPECT_TRUE(outcome.complete);
  // The entry for KEEP.OLD is counted too, although it changes nothing because that backup is
  // already known: five entries, but one new backup.
  EXPECT_EQ(outcome.entries, 5u);
  ASSERT_EQ(record.files.size(), 3u);
  EXPECT_TRUE(record.files[0] == (InstalledFile{"c:\\tabulon\\new.hlp", 7, std::string(64, 'c'), false, false}));
  EXPECT_TRUE(record.files[1] == (InstalledFile{"C:\\TABULON\\TABULON.EXE", 3001, std::string(64, 'd'), false, false}));
  EXPECT_TRUE(record.files[2] == (InstalledFile{"c:\\windows\\system\\shared.dll", 13, std::string(64, '1'), true, true}));
  ASSERT_EQ(record.backups.size(), 3u);
  EXPECT_EQ(record.backups[0].original, "c:\\windows\\keep.txt");
  EXPECT_EQ(record.backups[2].backup, "c:\\tabulon\\b.old");
  EXPECT_EQ(record.backups[2].size, 2u);
  // Folded in, the entries are the record's own.
  UninstallRecord back;
  ASSERT_TRUE(ParseRecord(SerializeRecord(record), back).ok());
  EXPECT_TRUE(back.files[2] == record.files[2]);
}

// A file journalled before it was put in place stays pending until it is noted as installed,
// in the journal and in the record written from it.
TEST(UninstallJournal, PendingFilesLastUntilTheirFileIsNoted) {
  UninstallRecord record = FullRecord();
  // Four entries leave one pending file. new.hlp is pending until NEW.HLP is noted as installed,
  // cut.dat has no such entry and stays, and tabulon.exe is not added because the record already
  // lists it as installed.
  const std::string journal =
      JournalHeader() + JournalLine(PendingFile{"c:\\tabulon\\new.hlp", false}) +
      JournalLine(PendingFile{"c:\\tabulon\\cut.dat", true}) +
      JournalLine(InstalledFile{"C:\\TABULON\\NEW.HLP", 7, std::string(64, 'c'), false, false}) +
      JournalLine(PendingFile{"c:\\tabulon\\tabulon.exe", false});
  const JournalOutcome outcome = FoldJournal(journal, record);
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.entries, 4u);
  // The installed file took its pending entry's place; one already installed is not pending.
  ASSERT_EQ(record.pending.size(), 1u);
  EXPECT_EQ(record.pending[0].path, "c:\\tabulon\\cut.dat");
  EXPECT_TRUE(record.pending[0].replaced);
  const std::string text = SerializeRecord(record);
  // The trailing R is how `replaced` is written, so the uninstaller still learns from the record
  // that a file of that name was there before.
  EXPECT_NE(text.find("PENDING\tc:\\tabulon\\cut.dat\tR\r\n"), std::string::npos) << text;
  UninstallRecord back;
  ASSERT_TRUE(ParseRecord(text, back).ok());
  ASSERT_EQ(back.pending.size(), 1u);
  EXPECT_EQ(back.pending[0].path, record.pending[0].path);
  EXPECT_TRUE(back.pending[0].replaced);
}

// Reading stops at the first line that is not whole and right; what came before it counts.
TEST(UninstallJournal, ReadingStopsAtACutOrDamagedLine) {
  const std::string first = JournalLine(InstalledFile{"c:\\x\\a", 1, std::string(64, 'a'), false, false});
  const std::string second = JournalLine(InstalledFile{"c:\\x\\b", 2, std::string(64, 'b'), false, false});
  std::string flipped = second;
  // The first "b\t" is the end of the file name, so the line now names c:\x\c under the checksum
  // made for c:\x\b.
  flipped[flipped.find("b\t")] = 'c';
  struct Case {
    std::string name;
    std::string text;
    std::size_t files;
    bool complete;
  };
  // `files` counts what was taken before reading stopped. In "a changed byte" the whole line
  // `first` follows the damaged one and is still not read, so the count is 0. An empty text is
  // complete, while a last line that has its CR but lacks the LF does not count even though its
  // checksum is there. A right checksum alone is not enough either: an entry of a kind the journal
  // does not hold, or a malformed one, also ends the reading.
  const Case cases[] = {
      {"empty", "", 0, true},
      {"header only", JournalHeader(), 0, true},
      {"whole", JournalHeader() + first + second, 2, true},
      {"cut in the last line", JournalHeader() + first + second.substr(0, 20), 1, false},
      {"cut before the line feed", JournalHeader() + first + second.substr(0, second.size() - 1), 1, false},
      {"cut in the checksum", JournalHeader() + first + second.substr(0, second.size() - 4) + "\r\n", 1, false},
      {"a changed byte", JournalHeader() + flipped + first, 0, false},
      {"no header", first + second, 0, false},
      {"a record's header", "VARNHOLT UNINSTALL RECORD 1\r\n" + first, 0, false},
      {"no checksum", JournalHeader() + first + "FILE\tc:\\x\\b\t2\t" + std::string(64, 'b') + "\t\r\n", 1, false},
      {"an entry only the record holds", JournalHeader() + JournalEntry("CREATED\tc:\\x\\y") + first, 0, false},
      {"a malformed entry", JournalHeader() + JournalEntry("FILE\tc:\\x\\b\t2\tabc\t") + first, 0, false},
      {"a second header", JournalHeader() + first + JournalHeader() + second, 1, false},
  };
  for (const Case& c : cases) {
    UninstallRecord record;
    record.directory = "c:\\x";
    const JournalOutcome outcome = FoldJournal(c.text, record);
    EXPECT_EQ(record.files.size(), c.files) << c.name;
    EXPECT_EQ(outcome.complete, c.complete) << c.name;
  }
}

}  // namespace
}  // namespace installer::uninstall
