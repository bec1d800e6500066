/*
 * Runs the tool's commands inside the test process through RunTool and compares the exit status,
 * both text streams and the files left behind. Round trips hand one command's output to its
 * inverse and compare the result with the source, while a few checks look at stored bytes
 * directly. The test of unusual outputs swaps file descriptor 1 for a pipe, because RunTool's
 * string streams do not see what is written to the descriptor itself.
 */
#include "tools/varnholt-prep/prep_commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"
#include "tools/varnholt-prep/tests/run_tool.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;
using formats::test::Bytes;
using formats::test::ReadBytes;
using test_support::ScratchDir;
using formats::test::WriteBytes;

using test::Outcome;
using test::RunTool;

TEST(VarnholtPrep, CompressExpandRoundTrip) {
  ScratchDir dir;
  Bytes data = formats::test::MixedData(123456, 3);
  WriteBytes(dir / "tabulon.exe", data);
  // A fixed time in the past cannot be mistaken for the time of the run, so the equality below
  // shows that compress carried the source's time over.
  formats::test::SetMtime(dir / "tabulon.exe", 745000000);
  Outcome c = RunTool({"compress", dir / "tabulon.exe", dir / "TABULON.EX_"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_TRUE(c.err.empty());
  Bytes packed = ReadBytes(dir / "TABULON.EX_");
  // The stored name starts at byte 8, in upper case though the source is tabulon.exe: 11
  // characters and a NUL fill bytes 8 to 19. The length 12 has to be given, since a string built
  // from the literal alone would stop before the NUL.
  EXPECT_EQ(std::string(packed.begin() + 8, packed.begin() + 20), std::string("TABULON.EXE\0", 12));
  EXPECT_EQ(formats::test::Mtime(dir / "TABULON.EX_"), 745000000);
  EXPECT_EQ(RunTool({"expand", dir / "TABULON.EX_", dir / "back"}).status, 0);
  EXPECT_EQ(ReadBytes(dir / "back"), data);

  EXPECT_EQ(RunTool({"compress", "--name", "OTHER.DLL", dir / "tabulon.exe", dir / "O.DL_"}).status, 0);
  Bytes other = ReadBytes(dir / "O.DL_");
  EXPECT_EQ(std::string(other.begin() + 8, other.begin() + 18), std::string("OTHER.DLL\0", 10));

  // A compressed file cut short is damaged: it expands to nothing.
  packed.resize(packed.size() / 2);
  WriteBytes(dir / "CUT.EX_", packed);
  Outcome cut = RunTool({"expand", dir / "CUT.EX_", dir / "cut"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "varnholt-prep: Invalid format: " + (dir / "CUT.EX_").string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "cut"));
}

TEST(VarnholtPrep, SplitJoinRoundTripAcrossDisks) {
  ScratchDir dir, d1, d2, out;
  Bytes data = formats::test::MixedData(5000, 9);
  WriteBytes(dir / "data.bin", data);
  std::string disks = d1.path().string() + "," + d2.path().string();
  // 5000 bytes at 3000 bytes a piece make two pieces, one for each listed directory: DATA.BI0 goes
  // to d1 and DATA.BI1 to d2.
  Outcome s = RunTool({"split", dir / "data.bin", dir / "DATA.BI0", "--piece-size", "3000", "--disks", disks});
  ASSERT_EQ(s.status, 0) << s.err;
  // join looks for the next piece beside the first, so both must be in one directory before it
  // runs.
  std::filesystem::copy_file(d2 / "DATA.BI1", d1 / "DATA.BI1");
  Outcome j = RunTool({"join", d1 / "DATA.BI0", out.path()});
  EXPECT_EQ(j.status, 0) << j.err;
  EXPECT_EQ(ReadBytes(out / "DATA.BIN"), data);
}

TEST(VarnholtPrep, JoinNamesTheMissingPiece) {
  ScratchDir dir, out;
  WriteBytes(dir / "data.bin", formats::test::MixedData(5000, 9));
  // Pieces of 2000 bytes split 5000 into three, ending in 0, 1 and 2, so DATA.BI2 is the last one.
  // This run also covers the --piece-size=VALUE spelling.
  ASSERT_EQ(RunTool({"split", dir / "data.bin", dir / "DATA.BI0", "--piece-size=2000", "--name", "D.BIN"}).status, 0);
  std::filesystem::remove(dir / "DATA.BI2");
  Outcome j = RunTool({"join", dir / "DATA.BI0", out.path()});
  EXPECT_EQ(j.status, 1);
  EXPECT_EQ(j.err, "varnholt-prep: File not found: " + (dir / "DATA.BI2").string() + "\n");
}

TEST(VarnholtPrep, ScrambleAndUnscramble) {
  ScratchDir dir;
  WriteBytes(dir / "install.txt", formats::test::TextBytes("[APPLICATION]\r\nTITLE=Tabulon\r\n"));
  EXPECT_EQ(RunTool({"scramble", dir / "install.txt", dir / "INSTALL.INF"}).status, 0);
  // Scrambling XORs with 0x88: '[' is 0x5B, so the first byte becomes 0xD3.
  EXPECT_EQ(ReadBytes(dir / "INSTALL.INF")[0], '[' ^ 0x88);
  EXPECT_EQ(RunTool({"unscramble", dir / "INSTALL.INF", dir / "plain.txt"}).status, 0);
  EXPECT_EQ(ReadBytes(dir / "plain.txt"), ReadBytes(dir / "install.txt"));
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Reads what `run` writes to the process's standard output (fd 1, a pipe meanwhile).
std::string CapturedStdout(const std::function<void()>& run) {
  int ends[2];
  if (::pipe(ends) != 0) return "pipe failed";
  // Text still buffered in stdio, such as the test runner's progress lines, could otherwise be
  // flushed into the pipe and counted as output of `run`.
  std::fflush(stdout);
  // The saved descriptor is the way back to the real standard output. Once the pipe's write end is
  // copied onto fd 1, its first descriptor is closed, which leaves fd 1 as the one writer; with a
  // second one open the reader would never see the end.
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(ends[1], STDOUT_FILENO);
  ::close(ends[1]);
  std::string text;
  // Reading goes on in parallel because a pipe holds a limited amount: a `run` that writes more
  // than fits would block for good if nobody read until it returned.
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  });
  run();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  // Putting the saved descriptor back on fd 1 closed the last write end, so read returns 0 and the
  // thread ends. `text` belongs to the reader until this join.
  reader.join();
  ::close(ends[0]);
  return text;
}

// An output that is no regular file is written to or through, never replaced by a file.
TEST(VarnholtPrep, OutputsThatAreNoRegularFiles) {
  ScratchDir dir;
  const std::string plain = "[APPLICATION]\r\nTITLE=Tabulon\r\n";
  WriteBytes(dir / "install.txt", formats::test::TextBytes(plain));
  const fs::path source = dir / "install.txt";
  auto scrambled = [&](const std::string& text) {
    std::string s = text;
    for (char& c : s) c = static_cast<char>(c ^ 0x88);
    return s;
  };

  // Standard output as "-", and as a link to it (what /dev/stdout is).
  fs::create_symlink("/proc/self/fd/1", dir / "stdout");
  for (const std::string& dest : {std::string("-"), (dir / "stdout").string()}) {
    int status = -1;
    // The status leaves the callback through a captured variable, as `run` returns nothing.
    EXPECT_EQ(CapturedStdout([&] { status = RunTool({"scramble", source, dest}).status; }), scrambled(plain)) << dest;
    EXPECT_EQ(status, 0) << dest;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "stdout"));

  // A FIFO is written to.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::string fromFifo;
  // Opening a FIFO for writing waits until someone opens it for reading, so the reader needs a
  // thread of its own; on one thread the two would wait for each other.
  std::thread reader([&] { fromFifo = AsText(ReadBytes(dir / "fifo")); });
  EXPECT_EQ(RunTool({"scramble", source, dir / "fifo"}).status, 0);
  reader.join();
  EXPECT_EQ(fromFifo, scrambled(plain));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));

  // A link to a file replaces the file, and stays a link.
  WriteBytes(dir / "old.inf", formats::test::TextBytes("old"));
  fs::create_symlink("old.inf", dir / "link.inf");
  EXPECT_EQ(RunTool({"scramble", source, dir / "link.inf"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.inf"));
  EXPECT_EQ(AsText(ReadBytes(dir / "old.inf")), scrambled(plain));

  // A link to nothing is refused and left alone.
  fs::create_symlink("missing.inf", dir / "dangling.inf");
  Outcome o = RunTool({"scramble", source, dir / "dangling.inf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("dangling.inf"), std::string::npos) << o.err;
  // is_symlink looks at the link itself while exists follows links, so the target is checked under
  // its own name.
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.inf"));
  EXPECT_FALSE(fs::exists(dir / "missing.inf"));
}

TEST(VarnholtPrep, HelpNamesTheScriptFormat) {
  Outcome o = RunTool({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("varnholt-script(5)"), std::string::npos) << o.out;
}

TEST(VarnholtPrep, InfoShowsStoredNameAndSize) {
  ScratchDir dir;
  WriteBytes(dir / "readme.txt", Bytes(1000, 'r'));
  ASSERT_EQ(RunTool({"compress", dir / "readme.txt", dir / "R.TX_"}).status, 0);
  Outcome i = RunTool({"info", dir / "R.TX_"});
  EXPECT_EQ(i.status, 0);
  // The packed file is called R.TX_, so the name readme.txt must come from inside it, and 1000 is
  // the size before compression.
  EXPECT_NE(i.out.find("readme.txt\n1000 Bytes, "), std::string::npos) << i.out;
}

// A failure is one line naming what went wrong; a wrong command line adds the usage that fits
// and ends with status 2, a failed command with 1.
TEST(VarnholtPrep, FailuresNameTheProblem) {
  ScratchDir dir;
  WriteBytes(dir / "junk", formats::test::TextBytes("this is not compressed data at all"));
  const std::string tool = "usage: varnholt-prep COMMAND ARGUMENTS\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
    std::string usage;  // the first usage line that follows; empty: none
    // Counts for a case that names no status. Wrong option values also end with 2 but print no
    // usage, so an empty `usage` does not imply status 1.
    int status = 2;
  };
  const std::vector<Case> cases = {
      {{}, "Incorrect number of parameter(s)", tool},
      {{"frobnicate"}, "Incorrect parameter(s): frobnicate", tool},
      {{"expand", dir / "junk"}, "Incorrect number of parameter(s)", "usage: varnholt-prep expand SOURCE DEST\n"},
      {{"info"}, "Incorrect number of parameter(s)", "usage: varnholt-prep info FILE\n"},
      {{"split", dir / "junk"},
       "Incorrect number of parameter(s)",
       "usage: varnholt-prep split SOURCE FIRST-PIECE --piece-size BYTES [--name NAME] [--disks DIR1,DIR2,...]\n"},
      {{"expand", dir / "junk", dir / "out"}, "Invalid format: " + (dir / "junk").string(), "", 1},
      {{"expand", dir / "none", dir / "out"}, "File not found: " + (dir / "none").string(), "", 1},
      {{"expand", dir / "junk", dir / "junk"},
       "Source and destination cannot be the same: " + (dir / "junk").string(),
       "", 1},
      {{"compress", "--name", "../X", dir / "junk", dir / "out"},
       "Incorrect parameter(s): ../X is not a DOS file name (at most 8.3 characters)",
       ""},
      {{"compress", "--level", "9", dir / "junk", dir / "out"}, "Incorrect parameter(s): unknown option --level", ""},
      {{"split", dir / "junk", dir / "J.BI0", "--piece-size", "ten"},
       "Incorrect parameter(s): --piece-size ten is not a number of bytes",
       ""},
      {{"split", dir / "junk", dir / "J.BI0", "--piece-size", "3"},
       "Incorrect parameter(s): --piece-size 3 is too small (at least 28 bytes)",
       ""},
      {{"split", dir / "junk", dir / "J.BIN", "--piece-size", "100"},
       "Incorrect parameter(s): " + (dir / "junk").string(),
       "", 1},
      {{"info", dir / "none"}, "File not found: " + (dir / "none").string(), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Outcome o = RunTool(c.args);
    EXPECT_EQ(o.status, c.status);
    const std::string expected = "varnholt-prep: " + c.message + "\n" + c.usage;
    // Without usage the message must be the whole error output; with usage only the start is
    // compared, because further lines may follow the first usage line.
    if (c.usage.empty()) {
      EXPECT_EQ(o.err, expected);
    } else {
      EXPECT_EQ(o.err.substr(0, expected.size()), expected);
    }
  }
  // No failing case may leave an output file, and the source must still be there, even after
  // expand was told to write junk onto itself.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"junk"});

  Outcome version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
  // version number open.
  EXPECT_EQ(version.out.rfind("varnholt-prep ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace installer::prep
