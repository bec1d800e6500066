/*
 * Runs the mkdist and check commands as a user would and examines the exit status, the messages
 * and the folders they leave. Sources makes a source folder and a script, Build runs mkdist on
 * them, and the disks are then read back with the installer's own code for joining, expanding and
 * loading scripts. The expected numbers hang together: the script's line numbers, the file sizes
 * and the disk size of 3000 bytes decide which disk a file lands on and what a message says. Other
 * tests cover failed and killed runs, which must not harm or litter the output folder.
 */
#include "tools/varnholt-prep/mkdist.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "installer/core/script_fields.h"
#include "installer/core/script_store.h"
#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"
#include "tools/varnholt-prep/tests/run_tool.h"
#include "tools/varnholt-prep/tests/tiny_elf.h"
#include "platform/dos/dos_machine.h"
#include "tools/varnholt-prep/prep_commands.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;
using formats::test::Bytes;
using formats::test::ReadBytes;
using test_support::ScratchDir;
using formats::test::WriteBytes;

using test::Outcome;
using test::RunTool;

const std::string kScript =
    "[APPLICATION]\r\n"
    "VERSION=2.0\r\n"
    "TITLE=Tabulon\r\n"
    "BITMAP FILE=logo.bmp\r\n"
    "INSTALL DLL=custom.dll Y\r\n"
    "[COMPONENTS]\r\n"
    "1=Help\r\n"
    "2=Sample data\r\n"
    "[DISKS]\r\n"
    "1=Tabulon Disk 1\r\n"
    "2=Tabulon Disk 2\r\n"
    "3=Tabulon Disk 3\r\n"
    "4=Tabulon Disk 4\r\n"
    "[DIRECTORIES]\r\n"
    "1=DATA\r\n"
    "[FILES]\r\n"
    "Read me=readme.txt 0 0 A 0 1 0 P B\r\n"
    "Tabulon program=tabulon.exe 0 0 A 0 1 0 c N\r\n"
    "Help=help.hlp 1 1 W 1 2 0 SC N\r\n"
    "Sample data=sample.dat 0 0 A 2 3 1 S X\r\n";

// Bytes that do not compress.
Bytes Noise(std::size_t size) {
  // The fixed seed gives the same bytes on each run, which keeps sizes such as the 4525 bytes of
  // the compressed help file exact.
  std::mt19937 rng(11);
  Bytes b(size);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// A distribution's sources: the script and the files it names, with known times.
class Sources {
 public:
  // The sizes are chosen for disks of 3000 bytes: the help file is noise so that it stays too
  // large for one disk even when compressed, and the sample data then has to share disk 3 with its
  // end. Changing a size here moves files between disks and breaks the expected listings.
  Sources() {
    Put("readme.txt", Bytes(200, 'r'));
    Put("tabulon.exe", formats::test::TextBytes(std::string(1500, 'T')));
    Put("help.hlp", Noise(4000));
    fs::create_directory(dir / "data");
    Put("data/sample.dat", formats::test::MixedData(2500, 7));
    Put("logo.bmp", Bytes(300, 'b'));
    Put("custom.dll", test::TinyLibrary("InstallHook", 600));
    Script(kScript);
  }
  void Put(const std::string& name, const Bytes& data) {
    WriteBytes(dir / name, data);
    // A fixed time in the past, so a test can tell a time carried over from the source from the
    // time of the run.
    formats::test::SetMtime(dir / name, 745000000);
  }
  // Replaces the whole script, so a test that wants one more line passes kScript with the line
  // appended.
  void Script(const std::string& text) { WriteBytes(script, formats::test::TextBytes(text)); }
  Bytes Data(const std::string& name) const { return ReadBytes(dir / name); }

  // The script lies in a folder of its own, which keeps it out of the listing of the source
  // folder. `other` must be declared before `script`, whose initializer uses it.
  ScratchDir dir, other;
  fs::path script = other / "setup.txt";
};

// The outcome without the lines of notes, for tests about other findings.
Outcome WithoutNotes(Outcome o) {
  std::string kept;
  std::istringstream lines(o.err);
  for (std::string line; std::getline(lines, line);) {
    // getline drops the line end, so it is put back; tests that count lines depend on it.
    if (line.find(": note: ") == std::string::npos) kept += line + "\n";
  }
  o.err = kept;
  return o;
}

// 3000 bytes is the size the expected layouts are worked out for; a test passes another size when
// it wants the files to fall differently.
Outcome Build(const Sources& s, const fs::path& out, const std::string& disk_size = "3000") {
  return RunTool({"mkdist", s.script, s.dir.path(), out, "--disk-size", disk_size});
}

// The lines of a scrambled script as the installer loads them.
std::vector<std::string> InstallerLines(const fs::path& inf) {
  // The script is loaded through a DOS path, so a machine is set up first whose drive D is the
  // folder holding the script. It is taken down again after loading, so that it does not stay
  // installed for later tests; the lines are read from the store afterwards.
  std::vector<platform::dos::DriveConfig> drives(1);
  drives[0].letter = 'D';
  drives[0].hostRoot = inf.parent_path();
  platform::dos::InstallMachine(platform::dos::Machine::WithDrives(drives, inf.parent_path()));
  installer::ScriptStore store;
  EXPECT_EQ(store.Load("D:\\" + inf.filename().string(), true), 0);
  platform::dos::InstallMachine(nullptr);
  return store.Lines();
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  // Folders are searched to the bottom and names are given relative to `dir`, as in
  // "DATA/SAMPLE.DA0". The order of a directory walk is unspecified, hence the sort; it compares
  // bytes, which puts upper case before lower case.
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::uint64_t BytesIn(const fs::path& dir) {
  std::uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) total += e.file_size();
  }
  return total;
}

// Joins a split file whose pieces lie on several disks, as the installer does after the prompts.
Bytes JoinAcross(const std::vector<fs::path>& pieces, const fs::path& scratch) {
  fs::create_directories(scratch / "pieces");
  // The pieces are brought together in one folder under their own names. copy_file fails if the
  // target exists, so two calls must not share a scratch folder when piece names repeat.
  for (const auto& p : pieces) fs::copy_file(p, scratch / "pieces" / p.filename());
  std::string first = (scratch / "pieces" / pieces[0].filename()).string();
  EXPECT_EQ(formats::host::JoinSplitFile(first, scratch), formats::kOk);
  // The joined file is read through `first`, which was handed to JoinSplitFile as the first
  // piece's path.
  return ReadBytes(first);
}

TEST(Mkdist, NamesOnTheDisks) {
  struct Case {
    std::string installed, compressed, first_piece;
  };
  // An extension of three characters loses its last one to "_" or "0", a shorter one is extended,
  // and a name without an extension gets one: TABULON.EX_, DATA.DB_, README._. The results must
  // themselves be 8.3 names, and the first piece's name must be the one PieceFileName gives for
  // piece 0.
  for (const Case& c : std::vector<Case>{{"TABULON.EXE", "TABULON.EX_", "TABULON.EX0"},
                                         {"README", "README._", "README.0"},
                                         {"A.B", "A.B_", "A.B0"},
                                         {"DATA.DB", "DATA.DB_", "DATA.DB0"}}) {
    EXPECT_EQ(CompressedDiskName(c.installed), c.compressed);
    EXPECT_EQ(FirstPieceName(c.installed), c.first_piece);
    EXPECT_EQ(formats::PieceFileName(c.first_piece, 0), c.first_piece);
    EXPECT_TRUE(IsDosName(c.compressed) && IsDosName(c.first_piece)) << c.installed;
  }
  for (const char* good : {"A", "TABULON.EXE", "12345678.123", "$X~1.(A)"}) EXPECT_TRUE(IsDosName(good)) << good;
  for (const char* bad : {"", ".EXE", "TOOLONGNAME.TXT", "A.TOOL", "A.B.C", "A B.TXT", "A.", "A*.TXT", "\xC4.TXT"}) {
    EXPECT_FALSE(IsDosName(bad)) << bad;
  }
}

TEST(Mkdist, FilesLinesAreRewrittenSoTheInstallerReadsThemBack) {
  // The sizes of 7 are deliberately wrong: the rewritten value must carry the sizes passed in, 200
  // and 0, and keep fields 4 to 9 as they are.
  const installer::FilesLine f = {"readme.txt", "7", "7", "A", "0", "1", "0", "-", "A"};
  EXPECT_EQ(RewrittenFilesValue(f, "README.TXT", 200, 0), "README.TXT 200 0 A 0 1 0 - A");
  installer::FilesLine spaced = f;
  spaced.action = "say \"hi\" twice";
  const auto value = RewrittenFilesValue(spaced, "README.TX_", 200, 120);
  ASSERT_TRUE(value);
  // A field with spaces is put in quotes and a quote inside it is doubled. Splitting the value
  // again must give back the original text as the ninth field, at index 8.
  EXPECT_EQ(*value, "README.TX_ 200 120 A 0 1 0 - \"say \"\"hi\"\" twice\"");
  EXPECT_EQ(installer::SplitFields(*value)->at(8), "say \"hi\" twice");
  installer::FilesLine empty = f;
  empty.action = "";  // no way to write it
  EXPECT_FALSE(RewrittenFilesValue(empty, "README.TXT", 200, 0));
}

TEST(Mkdist, LaysOutEveryStorageKindAcrossDisks) {
  Sources s;
  ScratchDir out;
  // With 3000 bytes a disk, the 4525 compressed bytes of the help file put 27 + 2973 on disk 2 and
  // 8 + 1552 = 1560 on disk 3. That leaves 1440 there for the sample data, 27 + 1413, and its
  // other 1087 bytes go to disk 4 with an 8-byte header.
  Outcome o = Build(s, out.path());
  ASSERT_EQ(o.status, 0) << o.err;
  // The help file is noise: compressed, it only grows.
  EXPECT_EQ(o.err, s.script.string() + ":19: note: compressed, HELP.HLP grows from 4000 to 4525 bytes; store it "
                                       "plain (-)\n");

  EXPECT_EQ(out.Names(), (std::vector<std::string>{".varnholt-mkdist", "disk1", "disk2", "disk3", "disk4"}));
  // Names from [FILES] are written in upper case, while the bitmap and the DLL keep the case the
  // script gives them.
  EXPECT_EQ(FilesIn(out / "disk1"),
            (std::vector<std::string>{"INSTALL.INF", "README.TXT", "TABULON.EX_", "custom.dll", "logo.bmp"}));
  EXPECT_EQ(FilesIn(out / "disk2"), std::vector<std::string>{"HELP.HL0"});
  EXPECT_EQ(FilesIn(out / "disk3"), (std::vector<std::string>{"DATA/SAMPLE.DA0", "HELP.HL1"}));
  EXPECT_EQ(FilesIn(out / "disk4"), std::vector<std::string>{"DATA/SAMPLE.DA1"});
  for (const char* d : {"disk1", "disk2", "disk3", "disk4"}) EXPECT_LE(BytesIn(out / d), 3000u) << d;
  // A split file takes all the room its disks have left.
  EXPECT_EQ(BytesIn(out / "disk2"), 3000u);
  EXPECT_EQ(BytesIn(out / "disk3"), 3000u);

  // Each file gives back its source.
  EXPECT_EQ(ReadBytes(out / "disk1/README.TXT"), s.Data("readme.txt"));
  EXPECT_EQ(ReadBytes(out / "disk1/logo.bmp"), s.Data("logo.bmp"));
  ScratchDir back;
  EXPECT_EQ(formats::host::ExpandFile(out / "disk1/TABULON.EX_", back / "TABULON.EXE"), formats::kOk);
  EXPECT_EQ(ReadBytes(back / "TABULON.EXE"), s.Data("tabulon.exe"));
  std::string stored;
  EXPECT_EQ(formats::host::ReadCompressedName(stored, out / "disk1/TABULON.EX_"), formats::kOk);
  EXPECT_EQ(stored, "TABULON.EXE");
  // The DLL keeps its plain name on the disk but is compared after expanding, unlike logo.bmp,
  // which is compared as it lies there.
  EXPECT_EQ(formats::host::ExpandFile(out / "disk1/custom.dll", back / "custom.dll"), formats::kOk);
  EXPECT_EQ(ReadBytes(back / "custom.dll"), s.Data("custom.dll"));

  Bytes sample = JoinAcross({out / "disk3/DATA/SAMPLE.DA0", out / "disk4/DATA/SAMPLE.DA1"}, back / "s");
  EXPECT_EQ(sample, s.Data("data/sample.dat"));
  // "SC" needs two steps back: joining the pieces gives the compressed file, and expanding that
  // gives the source. The sample data, stored with "S", is finished after joining.
  Bytes help_packed = JoinAcross({out / "disk2/HELP.HL0", out / "disk3/HELP.HL1"}, back / "h");
  WriteBytes(back / "HELP.HL_", help_packed);
  EXPECT_EQ(formats::host::ReadCompressedName(stored, back / "HELP.HL_"), formats::kOk);
  EXPECT_EQ(stored, "HELP.HLP");
  EXPECT_EQ(formats::host::ExpandFile(back / "HELP.HL_", back / "HELP.HLP"), formats::kOk);
  EXPECT_EQ(ReadBytes(back / "HELP.HLP"), s.Data("help.hlp"));
  EXPECT_TRUE(fs::exists(back / "h/HELP.HL_"));  // the split header names the compressed file

  // Plain and compressed files and the pieces of split files carry the time of their source, not
  // that of the run.
  for (const char* f : {"disk1/README.TXT", "disk1/TABULON.EX_", "disk1/logo.bmp", "disk2/HELP.HL0",
                        "disk3/HELP.HL1", "disk4/DATA/SAMPLE.DA1"}) {
    EXPECT_EQ(formats::test::Mtime(out / f), 745000000) << f;
  }

  // The installer's view of the rewritten lines: field 1 the name on the disk, field 2 the
  // installed size, field 3 the joined compressed file that "SC" stages.
  std::vector<std::string> lines = InstallerLines(out / "disk1/INSTALL.INF");
  auto files = std::find(lines.begin(), lines.end(), "[FILES]");
  // Must stop the test on failure: if the heading were not found, or lines were missing, files[1]
  // to files[4] would be read past the end. Five is the heading and the four file lines, so it
  // also rules out extra lines.
  ASSERT_EQ(lines.end() - files, 5);
  const std::string help_staged = std::to_string(help_packed.size());
  EXPECT_EQ(files[1], "Read me=README.TXT 200 0 A 0 1 0 P B");
  EXPECT_EQ(files[2], "Tabulon program=TABULON.EX_ 1500 0 A 0 1 0 c N");
  // Only the "SC" line has a third field other than 0. It is the size of the joined file, 4525,
  // without the headers of the pieces.
  EXPECT_EQ(files[3], "Help=HELP.HL0 4000 " + help_staged + " W 1 2 0 SC N");
  EXPECT_EQ(files[4], "Sample data=SAMPLE.DA0 2500 0 A 2 3 1 S X");
  EXPECT_EQ(lines[0], "[APPLICATION]");
  EXPECT_EQ(lines[4], "INSTALL DLL=custom.dll Y");

  std::istringstream summary(o.out);
  std::string first;
  std::getline(summary, first);
  // The names come in the order they were placed: the script, then the files named in
  // [APPLICATION], then the [FILES] lines in script order.
  EXPECT_EQ(first, "disk1: " + std::to_string(BytesIn(out / "disk1")) + " bytes used, " +
                       std::to_string(3000 - BytesIn(out / "disk1")) +
                       " free: INSTALL.INF logo.bmp custom.dll README.TXT TABULON.EX_");
  // One line for each of the four disks, and nothing else on standard output.
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 4);
}

TEST(Mkdist, ReplacesAnEarlierDistributionOnly) {
  Sources s;
  ScratchDir out;
  ASSERT_EQ(Build(s, out.path()).status, 0);
  // Larger disks need fewer folders; the stale disk4 goes with the earlier distribution.
  Outcome again = Build(s, out.path(), "100000");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(out.Names(), (std::vector<std::string>{".varnholt-mkdist", "disk1", "disk2", "disk3"}));
  // Now the help file fits on one disk, but with storage "SC" it is still written as a split file,
  // here with a single piece.
  EXPECT_EQ(FilesIn(out / "disk2"), std::vector<std::string>{"HELP.HL0"});

  // A failed run leaves the earlier distribution and no work files.
  s.Script(kScript + "Broken=missing.txt 0 0 A 0 1 0 P B\r\n");
  // The missing source makes the run fail while an earlier distribution is in place, so the folder
  // listing must stay exactly as it was.
  EXPECT_EQ(Build(s, out.path()).status, 1);
  EXPECT_EQ(out.Names(), (std::vector<std::string>{".varnholt-mkdist", "disk1", "disk2", "disk3"}));

  s.Script(kScript);
  ScratchDir user;
  WriteBytes(user / "notes.txt", Bytes(5, 'n'));
  // A folder named disk1 does not make this an earlier distribution, so the run must refuse it and
  // leave both entries alone.
  fs::create_directory(user / "disk1");
  Outcome refused = Build(s, user.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is not empty and not an earlier distribution"), std::string::npos) << refused.err;
  EXPECT_EQ(user.Names(), (std::vector<std::string>{"disk1", "notes.txt"}));
}

// A run killed outright leaves its work folder in OUT-DIR; the next run removes it (it is
// marked as a dead mkdist run's) instead of refusing the folder.
TEST(Mkdist, TheWorkFolderOfAKilledRunIsRemovedByTheNext) {
  Sources s;
  s.Put("tabulon.exe", Noise(8u << 20));  // long enough to be killed while compressing
  ScratchDir out;
  // The folder counts once it carries its run's mark: a kill between making and marking it
  // is a window of a few instructions that a test under load could otherwise hit.
  auto workFolder = [&] {
    // The prefix alone is not enough: the attribute must be there too. lgetxattr with no buffer
    // and size 0 returns the length of the value, or -1 if there is none, so a result above 0
    // means a mark that is not empty.
    for (const auto& e : fs::directory_iterator(out.path())) {
      if (e.path().filename().string().rfind(".varnholt-mkdist-work-", 0) == 0 &&
          ::lgetxattr(e.path().c_str(), "user.varnholt.temporary", nullptr, 0) > 0) {
        return true;
      }
    }
    return false;
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The disk size is large enough for the 8 MiB program. The child then leaves with _exit, so it
    // neither destroys its copies of the scratch folders nor goes on to run the remaining tests.
    Build(s, out.path(), "100000000");
    ::_exit(0);
  }
  // Polls every 100 microseconds, for at least 10 seconds in all. If the folder does not show up
  // by then, the asserts below report it.
  for (int wait = 0; wait < 100000 && !workFolder(); ++wait) ::usleep(100);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Waiting for the child also makes sure it is gone before the next run looks at its folder. If
  // it had ended by itself, it would not have been killed in the middle and the test would prove
  // nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed";
  ASSERT_TRUE(workFolder());

  // The small program is put back because 8 MiB of noise would not fit on disks of 3000 bytes.
  s.Put("tabulon.exe", formats::test::TextBytes(std::string(1500, 'T')));
  Outcome next = Build(s, out.path());
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(out.Names(), (std::vector<std::string>{".varnholt-mkdist", "disk1", "disk2", "disk3", "disk4"}));
}

TEST(Mkdist, SameFileForTwoDestinationsIsStoredOnceAndLfEndsALine) {
  Sources s;
  std::string lfScript;
  // The added line names readme.txt again, for the Windows directory instead of the application
  // directory. Removing the carriage returns also checks that bare line feeds end a line.
  for (char c : kScript + "Copy for Windows=readme.txt 0 0 W 0 1 0 P B\r\n") {
    if (c != '\r') lfScript += c;
  }
  s.Script(lfScript);
  ScratchDir out;
  Outcome o = Build(s, out.path());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(InstallerLines(out / "disk1/INSTALL.INF").back(), "Copy for Windows=README.TXT 200 0 W 0 1 0 P B");
  // Five files, as for the unchanged script: the second line points to the README.TXT already on
  // the disk.
  EXPECT_EQ(FilesIn(out / "disk1").size(), 5u);
}

TEST(Mkdist, MistakesAreNamedOnOneLine) {
  Sources s;
  // Needed by the last case: stored plain, this file wants the name TABULON.EX_, which the
  // compressed tabulon.exe already has on disk 1.
  s.Put("tabulon.ex_", Bytes(10, 'x'));
  ScratchDir out;
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string src = s.dir.path().string();
  struct Case {
    std::string script;
    std::string err;
  };
  // Mistakes of the script come as FILE:LINE lines and a summary, those of the layout too.
  const std::string at = s.script.string() + ":";
  const std::string files = "[FILES] line has 8 fields instead of 9 (file, bytes, bytes, destination, component, disk, "
                            "directory, storage, action)";
  // Line numbers follow the edited script: without the label of disk 2 the help line moves up to
  // 18, and an inserted line after "Read me" is 18 too. The "Late" cases fail because split files
  // have filled disks 2 and 3. Where a text ends in an open bracket, the free bytes after it
  // depend on compressed sizes and are left out.
  const std::vector<Case> cases = {
      {replaced(kScript, "VERSION=2.0", "VERSION=3.1"),
       at + "2: error: VERSION is \"3.1\"; varnholt-install reads only scripts of version 2.0"},
      {replaced(kScript, "readme.txt 0 0 A 0 1 0 P B", "readme.txt 0 0 A 0 1 0 P"), at + "17: error: " + files},
      {replaced(kScript, "readme.txt", "readme.doc"), at + "17: error: source file not found: " + src + "/readme.doc"},
      {replaced(kScript, "0 0 A 0 1 0 P", "0 0 A 0 0 0 P"), at + "17: error: disk number \"0\" is not 1 or more"},
      {replaced(kScript, "0 0 A 0 1 0 P", "0 0 Q 0 1 0 P"),
       at + "17: error: destination \"Q\" is not A (application directory), W (Windows directory) or S (system "
            "directory)"},
      {replaced(kScript, "readme.txt", "..\\readme.txt"), at + "17: error: name \"..\\readme.txt\" leaves its directory"},
      {replaced(kScript, "readme.txt", "C:readme.txt"), at + "17: error: name \"C:readme.txt\" leaves its directory"},
      {replaced(kScript, "readme.txt", "/etc/passwd"), at + "17: error: name \"/etc/passwd\" leaves its directory"},
      {replaced(kScript, "1=DATA", "1=..\\DATA"), at + "15: error: directory 1: name \"..\\DATA\" leaves its directory"},
      {replaced(kScript, "readme.txt", "readme.text"), at + "17: error: \"readme.text\" is not a valid 8.3 name"},
      {replaced(kScript, "readme.txt", "data\\sample.dat"),
       at + "17: error: \"data\\sample.dat\" is not a plain file name; give the line a directory in field 7 and "
            "[DIRECTORIES]"},
      {replaced(kScript, "4=Tabulon Disk 4\r\n", ""),
       at + "19: error: [DISKS] has no label for disk 4, needed by [FILES] Sample data"},
      {replaced(kScript, "2=Tabulon Disk 2\r\n", ""), at + "18: error: disk 2 has no label in [DISKS]"},
      {replaced(kScript, "BITMAP FILE=logo.bmp", "BITMAP FILE=logo.pcx"),
       at + "4: error: BITMAP FILE: source file not found: " + src + "/logo.pcx"},
      {replaced(kScript, "readme.txt 0 0 A 0 1 0 P B", "readme.txt 0 0 A 0 1 0 P B\r\nData=sample.dat 0 0 A 0 1 1 P B"),
       at + "18: error: [FILES] Data: DATA/SAMPLE.DAT (2500 bytes) does not fit on disk 1 ("},
      {kScript + "Late=readme.txt 0 0 A 0 2 0 P B\r\n",
       at + "21: error: [FILES] Late: README.TXT (200 bytes) does not fit on disk 2 (0 of 3000 bytes free); store it "
            "split (S or SC in field 8) to spread it over the disks after it"},
      {kScript + "Late=readme.txt 0 0 A 0 3 0 S B\r\n",
       at + "21: error: [FILES] Late: no room for README.TX0 on disk 3 (0 bytes free, a piece needs at least 28)"},
      {kScript + "Clash=tabulon.ex_ 0 0 A 0 1 0 P B\r\n",
       at + "21: error: [FILES] Clash: TABULON.EX_ on disk 1 is already taken by another file"},
  };
  // The cases share one output folder, which works because it must be empty again after each of
  // them.
  for (const Case& c : cases) {
    s.Script(c.script);
    Outcome o = WithoutNotes(Build(s, out.path()));
    EXPECT_EQ(o.status, 1) << c.err;
    // Compares the beginning only, since the summary line follows and some expected texts stop
    // before a number.
    EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << o.err;
    const bool found_by_check = c.err.rfind(at, 0) == 0;
    // One line for the mistake and one for the summary, so a single mistake must not set off
    // further messages.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), found_by_check ? 2 : 1) << o.err;
    if (found_by_check) {
      EXPECT_NE(o.err.find("\nvarnholt-prep: " + s.script.string() + ": 1 error; no disks were made\n"),
                std::string::npos);
    }
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(out.Names().empty()) << c.err;
  }

  // The script is put back in order first, so that what fails below is the command line and not
  // the script.
  s.Script(kScript);
  struct CommandLine {
    std::vector<std::string> args;
    std::string err;
    int status;  // 2 for a wrong command line
  };
  // Status 2 is for a command line that cannot be understood, status 1 for a well-formed one whose
  // script does not exist. A size that is too small and one that cannot be read get different
  // messages.
  const std::vector<CommandLine> command_lines = {
      {{"mkdist", s.script, src, out.path()}, "--disk-size missing", 2},
      {{"mkdist", s.script, src, out.path(), "--disk-size"}, "--disk-size needs a value", 2},
      {{"mkdist", s.script, src, out.path(), "--disk-size", "3000", "--disks", "4"}, "unknown option --disks", 2},
      {{"mkdist", s.script, src, out.path(), "--disk-size", "27"},
       "--disk-size 27 is too small (at least 28 bytes)", 2},
      {{"mkdist", s.script, src, out.path(), "--disk-size", "1.4M"},
       "--disk-size 1.4M is not a number of bytes nor 360K, 720K, 1.2M, 1.44M or 2.88M", 2},
      {{"mkdist", s.dir / "none.txt", src, out.path(), "--disk-size", "3000"},
       "script not found: " + (s.dir / "none.txt").string(), 1},
      {{"mkdist", s.script, out.path(), "--disk-size", "3000"},
       "Incorrect number of parameter(s)\nusage: varnholt-prep mkdist SCRIPT SOURCE-DIR OUT-DIR --disk-size SIZE\n", 2},
  };
  for (const auto& [args, err, status] : command_lines) {
    Outcome o = RunTool(args);
    EXPECT_EQ(o.status, status) << err;
    // The prefix "varnholt-prep: " is 15 characters long; what follows the expected text, such as
    // the usage, is not compared.
    EXPECT_EQ(o.err.substr(0, 15 + err.size()), "varnholt-prep: " + err) << o.err;
  }
  // A valid size can still be too small for the files: the script, the bitmap and the DLL are
  // placed first and leave less than the 200 bytes that README.TXT needs.
  Outcome small = WithoutNotes(RunTool({"mkdist", s.script, src, out.path(), "--disk-size", "1000"}));
  EXPECT_EQ(small.status, 1);
  const std::string tooLarge = at + "17: error: [FILES] Read me: README.TXT (200 bytes) does not fit on disk 1 (";
  EXPECT_EQ(small.err.substr(0, tooLarge.size()), tooLarge) << small.err;
}

// check --disk-size finds what mkdist's layout would refuse, at the line, and writes nothing.
TEST(Mkdist, CheckLaysOutTheDisksWithoutWritingThem) {
  Sources s;
  const std::string at = s.script.string() + ":";
  const std::string grows = at + "19: note: compressed, HELP.HLP grows from 4000 to 4525 bytes; store it plain (-)\n";
  // check reports on standard output, where mkdist uses the error stream. A note alone leaves the
  // status at 0.
  Outcome o = RunTool({"check", s.script, s.dir.path(), "--disk-size", "3000"});
  EXPECT_EQ(o.out, grows);
  EXPECT_EQ(o.status, 0);
  s.Script(kScript + "Late=readme.txt 0 0 A 0 2 0 P B\r\n");
  // The size is given here as --disk-size=3000, which must work like the form with a separate
  // value.
  o = RunTool({"check", s.script, s.dir.path(), "--disk-size=3000"});
  EXPECT_EQ(o.out, grows + at + "21: error: [FILES] Late: README.TXT (200 bytes) does not fit on disk 2 (0 of 3000 "
                               "bytes free); store it split (S or SC in field 8) to spread it over the disks after "
                               "it\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(RunTool({"check", s.script, s.dir.path(), "--disk-size", "1.44M"}).status, 0);
  // The disks cannot be laid out without the sizes of the source files, so --disk-size without a
  // source folder is a wrong command line.
  EXPECT_EQ(RunTool({"check", s.script, "--disk-size", "1.44M"}).status, 2);
  EXPECT_EQ(RunTool({"check", s.script, s.dir.path(), "--disk-size", "1.4M"}).status, 2);
  // Nothing was left in the source folder.
  EXPECT_EQ(s.dir.Names(), (std::vector<std::string>{"custom.dll", "data", "help.hlp", "logo.bmp", "readme.txt",
                                                     "tabulon.exe"}));
}

TEST(Mkdist, WarningsOfTheCheckAreShownAndTheDisksMade) {
  Sources s;
  s.Script(kScript.substr(0, kScript.find("[COMPONENTS]")) + "RUN PM=maybe\r\n" +
           kScript.substr(kScript.find("[COMPONENTS]")));
  ScratchDir out;
  Outcome o = Build(s, out.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(WithoutNotes(o).err, s.script.string() +
                                     ":6: warning: RUN PM \"maybe\" is not YES or NO (nor TRUE, FALSE, 1, 0); the "
                                     "default, YES, counts\n");
  EXPECT_TRUE(fs::exists(out / "disk1" / "INSTALL.INF"));
}

// A run that fails leaves no empty OUT-DIR (nor the folders it made to hold it).
TEST(Mkdist, FailureLeavesNoNewFolder) {
  Sources s;
  s.Script(kScript);
  ScratchDir parent;
  for (const std::string disk_size : {"1000", "3000"}) {  // too small for a file; a missing source
    SCOPED_TRACE(disk_size);
    // The source is removed only for the second round, so that the first one fails for lack of
    // room and not for a missing file.
    if (disk_size == "3000") std::filesystem::remove(s.dir / "readme.txt");
    // Neither "new" nor "disks" exists beforehand, so an empty `parent` afterwards shows that both
    // levels are gone.
    Outcome o = RunTool({"mkdist", s.script, s.dir.path(), parent / "new" / "disks", "--disk-size", disk_size});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(parent.Names().empty()) << o.err;
  }
}

}  // namespace
}  // namespace installer::prep
