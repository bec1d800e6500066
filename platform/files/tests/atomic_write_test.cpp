#include "platform/files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/scratch_dir.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

class AtomicWriteTest : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch_{"varnholt-atomic-"};
  const fs::path& dir = scratch_.path();
  std::string Content(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::size_t Entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
};

// The new content and mode replace the old file, a link at the target is replaced as the link
// (what it led to stays), and nothing else is left in the folder.
TEST_F(AtomicWriteTest, ReplacesTheTargetWithNothingLeftBeside) {
  const fs::path target = dir / "Tabulon.ini";
  std::ofstream(target) << "old content that is longer";
  for (const SyncToDisk sync : {SyncToDisk::Yes, SyncToDisk::No}) {
    ASSERT_EQ(WriteFileAtomically(target, "new", 0640, sync), 0);
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), 1u);
  }
  std::ofstream(dir / "elsewhere") << "kept";
  fs::create_symlink(dir / "elsewhere", dir / "link");
  ASSERT_EQ(WriteFileAtomically(dir / "link", "replaced", 0644), 0);
  EXPECT_FALSE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(Content(dir / "elsewhere"), "kept");
}

// A failure leaves the old file as it was and no temporary behind, and says why.
TEST_F(AtomicWriteTest, FailuresLeaveTheOldFileAndReportTheReason) {
  EXPECT_EQ(WriteFileAtomically(dir / "missing" / "file", "x", 0644), ENOENT);
  const fs::path target = dir / "Listing.1";
  std::ofstream(target) << "old";
  fs::create_directory(dir / "folder");
  EXPECT_NE(WriteFileAtomically(dir / "folder", "x", 0644), 0);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  if (::geteuid() != 0) {  // root writes into a read-only folder all the same
    ::chmod(dir.c_str(), 0500);
    EXPECT_EQ(WriteFileAtomically(target, "new", 0644), EACCES);
    ::chmod(dir.c_str(), 0700);
  }
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(Entries(), 2u);
}

// The streaming form: the target keeps its old content until Commit, an uncommitted file leaves
// nothing behind, and a name already taken (here a link to a file outside) is passed over
// without being followed.
TEST_F(AtomicWriteTest, StreamedFileTakesThePlaceOnlyWhenCommitted) {
  const fs::path target = dir / "DISK1.CAB";
  std::ofstream(target) << "old";
  std::ofstream(dir / "outside") << "untouched";
  fs::create_symlink(dir / "outside", dir / ".taken");
  int calls = 0;
  AtomicFileOptions options;
  options.sync = SyncToDisk::No;
  options.temporaryName = [&calls](const std::string& name) {
    return ++calls == 1 ? std::string(".taken") : "." + name + ".part";
  };
  {
    AtomicFile file;
    ASSERT_EQ(file.Open(target, options), 0);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(file.Write("new "), 0);
    ASSERT_EQ(::write(file.fd(), "content", 7), 7);
    EXPECT_EQ(Content(target), "old");
    EXPECT_TRUE(fs::exists(dir / ".DISK1.CAB.part"));
  }
  EXPECT_EQ(Content(target), "old");
  EXPECT_EQ(Entries(), 3u);

  AtomicFile file;
  ASSERT_EQ(file.Open(target, options), 0);
  ASSERT_EQ(file.Write("new content"), 0);
  const CommitStatus status = file.Commit();
  EXPECT_EQ(status.error, 0);
  EXPECT_EQ(Content(target), "new content");
  EXPECT_EQ(Content(dir / "outside"), "untouched");
  EXPECT_EQ(Entries(), 3u);

  options.temporaryName = [](const std::string&) { return std::string(".taken"); };
  EXPECT_EQ(file.Open(target, options), EEXIST);
  EXPECT_EQ(file.Commit().error, EBADF);
  EXPECT_EQ(Entries(), 3u);
}

}  // namespace
}  // namespace platform::files
