/*
 * Checks which prefix folders are accepted, by building real folders in a scratch directory with
 * chosen modes, owners and links. PrefixProblem is asked about a folder directly and gives an
 * empty text when it is acceptable; ChooseDefaultPrefix is reached through the environment, which
 * scoped variables set for the length of a test.
 */
#include "platform/dos/prefix_check.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_dir.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 12345;

using test_support::ScopedVariable;

class PrefixCheck : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch_{"prefix-check-"};
  // Refers into scratch_, so it must stay declared after it.
  const fs::path& root_ = scratch_.path();
};

TEST_F(PrefixCheck, WithoutVarnholtPrefixOrHomeThereIsNoPrefix) {
  ScopedVariable prefix("VARNHOLT_PREFIX", nullptr);
  ScopedVariable home("HOME", nullptr);
  const PrefixChoice choice = ChooseDefaultPrefix();
  EXPECT_FALSE(choice.ok());
  EXPECT_TRUE(choice.path.empty());
  EXPECT_NE(choice.problem.find("VARNHOLT_PREFIX"), std::string::npos);
  EXPECT_FALSE(fs::exists("/tmp/.local/share/varnholt/drives.ini"));
}

TEST_F(PrefixCheck, ANewPrefixIsMadePrivate) {
  ScopedVariable prefix("VARNHOLT_PREFIX", (root_ / "new" / "prefix").c_str());
  const PrefixChoice choice = ChooseDefaultPrefix();
  ASSERT_TRUE(choice.ok()) << choice.problem;
  EXPECT_EQ(choice.path, root_ / "new" / "prefix");
  // Masked to the permission bits, the mode must be exactly 0700.
  EXPECT_EQ(fs::status(choice.path).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A prefix or run/ folder that another user owns or may write to could hold their drives.ini,
// group files or sockets: refused.
TEST_F(PrefixCheck, APrefixOthersCanChangeIsRefused) {
  struct Case {
    const char* what;
    mode_t prefixMode;
    bool otherOwnsPrefix;
    std::optional<mode_t> runMode;  // no run/ folder when absent
    bool otherOwnsRun;
    bool refused;
  } cases[] = {
      {"private", 0700, false, std::nullopt, false, false},
      {"readable by all", 0755, false, 0700, false, false},
      {"group-writable", 0770, false, std::nullopt, false, true},
      {"world-writable", 0777, false, std::nullopt, false, true},
      {"another user's", 0700, true, std::nullopt, false, true},
      {"run/ group-writable", 0700, false, 0770, false, true},
      {"run/ another user's", 0700, false, 0700, true, true},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    // Giving a folder to another user takes root, so an ordinary run passes over the two ownership
    // cases without reporting them as skipped.
    if ((c.otherOwnsPrefix || c.otherOwnsRun) && !root) continue;  // needs chown
    const fs::path prefix = root_ / "p";
    // The folder is rebuilt for each case; otherwise the last one's mode, owner or run/ folder
    // would carry over.
    fs::remove_all(prefix);
    fs::create_directory(prefix);
    if (c.runMode) {
      // The mode is set by a separate chmod because creation is subject to the umask: under 022 a
      // new folder gets 0755, and the group-writable case would not be one.
      fs::create_directory(prefix / "run");
      ::chmod((prefix / "run").c_str(), *c.runMode);
      if (c.otherOwnsRun) {
        ASSERT_EQ(::chown((prefix / "run").c_str(), kOtherUser, kOtherUser), 0);
      }
    }
    ::chmod(prefix.c_str(), c.prefixMode);
    if (c.otherOwnsPrefix) {
      ASSERT_EQ(::chown(prefix.c_str(), kOtherUser, kOtherUser), 0);
    }
    // The same verdict is expected from the direct check and, below, from choosing the prefix by
    // variable.
    EXPECT_EQ(!PrefixProblem(prefix).empty(), c.refused) << c.what << ": " << PrefixProblem(prefix);
    ScopedVariable variable("VARNHOLT_PREFIX", prefix.c_str());
    EXPECT_EQ(!ChooseDefaultPrefix().ok(), c.refused) << c.what;
  }
}

TEST_F(PrefixCheck, ARunFolderThatIsALinkIsRefused) {
  fs::create_directories(root_ / "p");
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "p" / "run");
  EXPECT_NE(PrefixProblem(root_ / "p"), "");
}

}  // namespace
}  // namespace platform::dos
