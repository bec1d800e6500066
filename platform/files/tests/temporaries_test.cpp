#include "platform/files/temporaries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t DeadProcessId() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

bool Mark(const fs::path& entry, pid_t pid) {
  const std::string mark = std::string(program_invocation_short_name) + " " + std::to_string(pid);
  return ::lsetxattr(entry.c_str(), "user.varnholt.temporary", mark.data(), mark.size(), 0) == 0;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Only what a dead run of this program marked goes, a marked folder with all it holds; a link
// inside it is removed as a link, and nothing outside the folder is touched.
TEST(RemoveLeftovers, RemovesOnlyTheMarkedEntriesOfDeadRuns) {
  test_support::ScratchDir scratch{"varnholt-leftovers-"};
  const fs::path dir = scratch.path() / "work";
  const fs::path outside = scratch.path() / "outside.txt";
  fs::create_directory(dir);
  std::ofstream(outside) << "keep";
  const pid_t dead = DeadProcessId();

  std::ofstream(dir / "~dead.tmp") << "x";
  if (!Mark(dir / "~dead.tmp", dead)) GTEST_SKIP() << "no user extended attributes here";
  fs::create_directories(dir / "~deadfolder" / "inner");
  std::ofstream(dir / "~deadfolder" / "inner" / "piece") << "x";
  fs::create_symlink(outside, dir / "~deadfolder" / "link");
  ASSERT_TRUE(Mark(dir / "~deadfolder", dead));
  std::ofstream(dir / "~live.tmp") << "x";
  ASSERT_TRUE(Mark(dir / "~live.tmp", ::getpid()));
  std::ofstream(dir / "~unmarked.tmp") << "x";
  std::ofstream(dir / "other.tmp") << "x";
  ASSERT_TRUE(Mark(dir / "other.tmp", dead));
  ASSERT_EQ(::mkfifo((dir / "~pipe").c_str(), 0600), 0);

  RemoveLeftovers(dir, "~");

  EXPECT_EQ(Names(dir), (std::vector<std::string>{"other.tmp", "~live.tmp", "~pipe", "~unmarked.tmp"}));
  std::ifstream in(outside);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");
}

}  // namespace
}  // namespace platform::files
