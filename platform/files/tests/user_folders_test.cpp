/*
 * Checks the folder rules twice over: XdgBaseFolder with plain arguments, and the functions that
 * read the process environment with variables set through ScopedVariable.
 */
#include "platform/files/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/scoped_variable.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

using test_support::ScopedVariable;

TEST(UserFolders, AnXdgVariableCountsOnlyWhenAbsolute) {
  struct Case {
    const char* value;
    const char* home;
    fs::path expected;
  };
  // An absolute value needs no home, and with neither the result is empty rather than the relative
  // .local/share.
  for (const Case& c : {Case{"/data", "/home/u", "/data"}, Case{"", "/home/u", "/home/u/.local/share"},
                        Case{"relative/data", "/home/u", "/home/u/.local/share"}, Case{"/data", "", "/data"},
                        Case{"", "", ""}}) {
    EXPECT_EQ(XdgBaseFolder(c.value, c.home, ".local/share"), c.expected) << c.value << " " << c.home;
  }
  ScopedVariable home("HOME", "/home/u");
  // A relative value counts as unset, so the default below HOME is expected.
  ScopedVariable config("XDG_CONFIG_HOME", "cfg");
  EXPECT_EQ(XdgConfigHome(), fs::path("/home/u/.config"));
}

// A relative or missing HOME is not a home folder; the password database's entry takes its place
// where a fallback is wanted.
TEST(UserFolders, HomeIsAnAbsoluteHomeElseThePasswordDatabase) {
  {
    ScopedVariable home("HOME", "/home/u");
    EXPECT_EQ(HomeFolder(), fs::path("/home/u"));
    EXPECT_EQ(HomeFromEnvironment(), fs::path("/home/u"));
  }
  for (const char* value : {"relative", "", static_cast<const char*>(nullptr)}) {
    ScopedVariable home("HOME", value);
    EXPECT_TRUE(HomeFromEnvironment().empty());
    const fs::path fallback = HomeFolder();
    // The account running the test may have no usable entry, so an empty path passes too; what
    // must not come back is the relative HOME.
    EXPECT_TRUE(fallback.empty() || fallback.is_absolute()) << fallback;
    EXPECT_NE(fallback, fs::path("relative"));
  }
}

}  // namespace
}  // namespace platform::files
