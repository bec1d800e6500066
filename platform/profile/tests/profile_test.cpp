/*
 * Exercises the INI profile calls against real files: each test that makes such calls first builds
 * its own TempPrefix, addresses files by DOS path and reads the resulting bytes back through the
 * host directory p.c(). The calls take no machine argument, so the prefix has to exist before the
 * first of them. The IniDocument test works on text in memory and needs no prefix. The last two
 * tests add competition for one file, first between two forked writers and then against a lock
 * that stays held.
 */
#include "platform/profile/profile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/dos/tests/dos_test_prefix.h"
#include "platform/profile/file_lock.h"
#include "platform/profile/ini_document.h"

namespace platform::profile {
namespace {

// Binary mode hands the CR LF pairs over byte for byte, which the comparisons below depend on. A
// file that cannot be opened reads as an empty string.
std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Profile, ReadsWithoutRegardToCaseAndTrimsValues) {
  platform::dos::testing::TempPrefix p;
  // The text mixes CR LF and bare LF line ends, a comment, an indented key and a quoted value, so
  // one file covers the parser's tolerances.
  p.Write("drive_c/APP/APP.INI", "; comment\r\n[Options]\r\n  Colour = Blue  \r\nquoted=\"  x  \"\r\n[Other]\nkey=2\n");
  EXPECT_EQ(GetPrivateProfileString("OPTIONS", "colour", "none", "C:\\APP\\APP.INI"), "Blue");
  // Quotes are stripped, but the spaces inside them survive the trimming that unquoted values get.
  EXPECT_EQ(GetPrivateProfileString("options", "QUOTED", "", "C:\\APP\\APP.INI"), "  x  ");
  EXPECT_EQ(GetPrivateProfileString("Options", "missing", "none", "C:\\APP\\APP.INI"), "none");
  // The size counts the terminating NUL as in the Windows call, so 3 leaves room for two
  // characters of "Blue".
  EXPECT_EQ(GetPrivateProfileString("Options", "Colour", "", "C:\\APP\\APP.INI", 3), "Bl");
  EXPECT_EQ(GetPrivateProfileString("Options", "Colour", "dflt", "C:\\APP\\NONE.INI"), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("other", "key", 7, "C:\\APP\\APP.INI"), 2);
  EXPECT_EQ(GetPrivateProfileInt("other", "nokey", 7, "C:\\APP\\APP.INI"), 7);
  // Without a key the call lists the section's key names, each ended by a NUL, with one more NUL
  // at the end: 7 + 7 + 1 = 15 bytes. The length is passed explicitly because a string built from
  // the bare literal would stop at the first NUL.
  EXPECT_EQ(GetPrivateProfileString("Options", std::nullopt, "", "C:\\APP\\APP.INI"), std::string("Colour\0quoted\0\0", 15));
  EXPECT_EQ(GetPrivateProfileKeys("OPTIONS", "C:\\APP\\APP.INI"), (std::vector<std::string>{"Colour", "quoted"}));
}

TEST(Profile, BareNamesLiveInTheWindowsDirectory) {
  platform::dos::testing::TempPrefix p;
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Size", "12", "MYAPP.INI"));
  // A file that the write creates gets CR LF line ends, there being no earlier line to follow.
  EXPECT_EQ(Read(p.c() / "WINDOWS" / "MYAPP.INI"), "[Settings]\r\nSize=12\r\n");
  EXPECT_EQ(GetPrivateProfileString("settings", "size", "", "C:\\WINDOWS\\MYAPP.INI"), "12");
  EXPECT_TRUE(WriteProfileString("intl", "iTime", "1"));
  EXPECT_EQ(GetProfileInt("INTL", "ITIME", 0), 1);
  EXPECT_EQ(GetProfileString("INTL", "sTime", ":"), ":");
}

TEST(Profile, WritesCreateReplaceAndDelete) {
  platform::dos::testing::TempPrefix p;
  p.Write("drive_c/A.INI", "[one]\r\na=1\r\nb=2\r\n\r\n[two]\r\nc=3\r\n");
  const char* file = "C:\\A.INI";
  EXPECT_TRUE(WritePrivateProfileString("ONE", "B", "20", file));
  EXPECT_TRUE(WritePrivateProfileString("one", "new", "x", file));
  EXPECT_TRUE(WritePrivateProfileString("three", "d", "4", file));
  // A replaced line takes the caller's spelling of the key (b becomes B) while the section header
  // keeps its own. A new key goes before the blank line that closes the section, and a new section
  // is set off by a blank line.
  EXPECT_EQ(Read(p.c() / "A.INI"), "[one]\r\na=1\r\nB=20\r\nnew=x\r\n\r\n[two]\r\nc=3\r\n\r\n[three]\r\nd=4\r\n");
  // A null value deletes the key; on the next line a null key deletes the whole section, together
  // with one of the blank lines around it.
  EXPECT_TRUE(WritePrivateProfileString("one", "a", std::nullopt, file));
  EXPECT_TRUE(WritePrivateProfileString("TWO", std::nullopt, std::nullopt, file));
  EXPECT_EQ(Read(p.c() / "A.INI"), "[one]\r\nB=20\r\nnew=x\r\n\r\n[three]\r\nd=4\r\n");
  // Deleting from a file that does not exist counts as success and must not create the file.
  EXPECT_TRUE(WritePrivateProfileString("x", std::nullopt, std::nullopt, "C:\\NONE.INI"));
  EXPECT_FALSE(std::filesystem::exists(p.c() / "NONE.INI"));
  // Nothing but the file itself is left behind in the directory.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(p.c())) ++files;
  EXPECT_EQ(files, 2);  // A.INI and WINDOWS
}

TEST(Profile, WriteFailsOnAWriteProtectedDisk) {
  platform::dos::testing::TempPrefix p;
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "R:\\A.INI"));
  // The missing directory is not created on the way; the write just fails.
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "C:\\MISSING\\A.INI"));
}

// A changed file keeps what the user gave it: its mode, its owner, its line ends; a symbolic
// link stays a link and its target is replaced whole, beside itself.
TEST(Profile, WritesKeepModeOwnerLineEndsAndLinks) {
  platform::dos::testing::TempPrefix p;
  const auto dir = p.c() / "APP";
  p.Write("drive_c/APP/PRIVATE.INI", "[s]\nold=1\n");
  std::filesystem::permissions(dir / "PRIVATE.INI", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Giving a file to another owner needs root rights or CAP_CHOWN on Linux; without them the test
  // stops here.
  ASSERT_EQ(::chown((dir / "PRIVATE.INI").c_str(), 4242, 4343), 0);
  EXPECT_TRUE(WritePrivateProfileString("s", "new", "2", "C:\\APP\\PRIVATE.INI"));
  EXPECT_EQ(Read(dir / "PRIVATE.INI"), "[s]\nold=1\nnew=2\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "PRIVATE.INI").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. A replacement file created with
  // default rights would show up here as something wider than 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);

  p.Write("drive_c/APP/REAL/TARGET.INI", "[s]\r\nold=1\r\n");
  // The link text is relative, so it resolves from the link's own directory, APP, and not from the
  // working directory of the process.
  std::filesystem::create_symlink("REAL/TARGET.INI", dir / "LINKED.INI");
  EXPECT_TRUE(WritePrivateProfileString("s", "new", "2", "C:\\APP\\LINKED.INI"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINKED.INI"));
  EXPECT_EQ(Read(dir / "REAL" / "TARGET.INI"), "[s]\r\nold=1\r\nnew=2\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "REAL"), {}), 1);
  // The three entries are PRIVATE.INI, REAL and LINKED.INI.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 3);  // no temporary or lock left

  // A link that leads off its drive is refused, and its target is left alone.
  p.Write("outside.ini", "[s]\r\n");
  std::filesystem::create_symlink(p.root() / "outside.ini", dir / "AWAY.INI");
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "C:\\APP\\AWAY.INI"));
  EXPECT_EQ(Read(p.root() / "outside.ini"), "[s]\r\n");
}

TEST(IniDocument, KeepsTheLineEndOfItsFirstLine) {
  struct Case {
    std::string text, expected;
  };
  // The cases are: LF kept; CR LF kept, with the unterminated last line closed before the new key;
  // a lone header without a line end, which falls back to CR LF; and empty text, where the section
  // has to be created too.
  for (const Case& c : {Case{"[a]\nk=1\n", "[a]\nk=1\nn=2\n"}, Case{"[a]\r\nk=1", "[a]\r\nk=1\r\nn=2\r\n"},
                        Case{"[a]", "[a]\r\nn=2\r\n"}, Case{"", "[a]\r\nn=2\r\n"}}) {
    IniDocument doc = IniDocument::Parse(c.text);
    doc.Set("a", "n", "2");
    EXPECT_EQ(doc.Serialize(), c.expected) << c.text;
  }
}

// Two processes that add keys to one file at the same time: every key of both is there.
TEST(Profile, ConcurrentWritersLoseNoKey) {
  platform::dos::testing::TempPrefix p;
  constexpr int kKeys = 150;
  std::vector<pid_t> children;
  for (const char* who : {"first", "second"}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it does not return into the test runner and does not run
    // the destructor of p, which belongs to the parent.
    if (child == 0) {
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        // The write stands left of &&, so every key is attempted even after one has failed.
        ok = WriteProfileString("race", std::string(who) + std::to_string(i), "1") && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The key names differ between the children (first0, second0 and so on), so 2 * 150 = 300 must
  // be there. A read-modify-write without a lock around it could drop a key the other child had
  // just added.
  EXPECT_EQ(GetPrivateProfileKeys("race", "WIN.INI").size(), 2u * kKeys);
}


// A process that holds a file's lock and never lets go: the writer gives up after its wait,
// names the file, and leaves it as it was; the lock file stays the other process's.
TEST(Profile, AWriterGivesUpOnALockThatIsNeverReleased) {
  platform::dos::testing::TempPrefix p;
  p.Write("drive_c/APP/APP.INI", "[A]\r\nB=1\r\n");
  const std::filesystem::path lockFile = p.c() / "APP" / ".APP.INI.lock";
  const int holder = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  // A flock belongs to the open file description, not to the process. This descriptor therefore
  // shuts out a separate open of the lock file even within the test, and no second process is
  // needed.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  const auto started = std::chrono::steady_clock::now();
  // A caller may choose a shorter wait; the profile write on the next line uses the full one.
  EXPECT_FALSE(FileLock(p.machine(), "C:\\APP\\APP.INI", std::chrono::milliseconds(100)).held());
  EXPECT_FALSE(WritePrivateProfileString("A", "B", "2", "C:\\APP\\APP.INI"));
  const auto waited = std::chrono::steady_clock::now() - started;
  // The write by itself has to last kLongestWait, so this test is slow by design. The five seconds
  // above it are slack for a loaded machine.
  EXPECT_GE(waited, FileLock::kLongestWait);
  EXPECT_LT(waited, FileLock::kLongestWait + std::chrono::seconds(5));
  EXPECT_EQ(LastWriteProblem(), "C:\\APP\\APP.INI is locked by another process; gave up after 10 seconds");
  EXPECT_EQ(Read(p.c() / "APP" / "APP.INI"), "[A]\r\nB=1\r\n");
  EXPECT_TRUE(std::filesystem::exists(lockFile));

  ::close(holder);
  // Closing the only descriptor dropped the flock, so the same write now succeeds, and success
  // also clears the earlier problem text.
  EXPECT_TRUE(WritePrivateProfileString("A", "B", "2", "C:\\APP\\APP.INI"));
  EXPECT_EQ(LastWriteProblem(), "");
}

}  // namespace
}  // namespace platform::profile
