#include "platform/files/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/scratch_dir.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch_{"varnholt-files-"};
  const fs::path& dir = scratch_.path();
};

// A FIFO without a writer, a device, a directory and a file over the limit are refused at
// once; a regular file (also through a link) is read whole.
TEST_F(RegularFileTest, OnlyRegularFilesUpToTheLimitAreRead) {
  std::ofstream(dir / "plain") << "hello";
  std::ofstream(dir / "big") << std::string(101, 'x');
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "plain", dir / "link");
  struct Case {
    fs::path path;
    OpenStatus status;
    std::string content;
  };
  for (const Case& c : {Case{dir / "plain", OpenStatus::Ok, "hello"}, Case{dir / "link", OpenStatus::Ok, "hello"},
                        Case{dir / "fifo", OpenStatus::NotRegular, ""}, Case{"/dev/zero", OpenStatus::NotRegular, ""},
                        Case{dir, OpenStatus::NotRegular, ""}, Case{dir / "big", OpenStatus::TooLarge, ""},
                        Case{dir / "none", OpenStatus::Missing, ""}}) {
    ReadResult r = ReadRegularFile(c.path, 100);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.content, c.content) << c.path;
  }
}

}  // namespace
}  // namespace platform::files
