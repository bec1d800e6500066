/*
 * Checks where the program keeps its files and how it reads its arguments. The fixture builds a
 * small tree with a bin folder and, on request, a share folder next to it; a help document in that
 * folder makes the difference between keeping everything beside the program and using the user's
 * own directories. One case follows the chosen places through to a written settings file. The
 * command line is tested from a table and touches no files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "calculator/session/command_line.h"
#include "calculator/session/file_places.h"
#include "calculator/session/settings.h"
#include "tests/support/scratch_dir.h"

namespace calculator::session {
namespace {

namespace fs = std::filesystem;

class FilePlacesTest : public ::testing::Test {
 protected:
  // The home directory is named but not created, so code that writes below it has to make the
  // parent directories too. Both XDG values start empty, which selects the defaults under home.
  void SetUp() override {
    fs::create_directories(root_ / "bin");
    bin_ = (root_ / "bin").string() + "/";
    user_ = {(root_ / "home").string(), "", ""};
  }
  // The content does not matter to these tests, just that a regular file of this name exists.
  void InstallData(const char* name) {
    fs::create_directories(root_ / "share/tabulon");
    std::ofstream(root_ / "share/tabulon" / name) << "x";
  }

  test_support::ScratchDir scratch_{"tabulon-places-"};
  // This refers to the path inside scratch_ and has to stay declared after it, because members are
  // initialised in the order of declaration.
  const fs::path& root_ = scratch_.path();
  std::string bin_;
  UserDirectories user_;
};

TEST_F(FilePlacesTest, AProgramInItsOwnFolderKeepsEverythingBesideItself) {
  EXPECT_EQ(FindFilePlaces(bin_, user_), (FilePlaces{bin_, bin_, bin_, false}));
  // A share folder without the help document is somebody else's.
  InstallData("sandblst.bmp");
  EXPECT_EQ(FindFilePlaces(bin_, user_), (FilePlaces{bin_, bin_, bin_, false}));
  fs::create_directories(root_ / "share/tabulon/tabulon.hlp");  // not a file either
  EXPECT_FALSE(InstalledDataDirectory(bin_));
}

TEST_F(FilePlacesTest, AnInstalledCopyUsesTheUsersDirectories) {
  InstallData("tabulon.hlp");
  const std::string share = (root_ / "share/tabulon").string() + "/";
  const std::string home = user_.home + "/";
  EXPECT_EQ(InstalledDataDirectory(bin_), share);
  // One base is given without a slash at its end and one with it; both must give a path with
  // single slashes. Home is the same in all rows, and the loop replaces just the two XDG values.
  struct Case {
    std::string configHome, dataHome;
    FilePlaces places;
  } cases[] = {
      {"", "", {home + ".config/tabulon/", home + ".local/share/tabulon/", share, true}},
      {"/cfg", "/data/", {"/cfg/tabulon/", "/data/tabulon/", share, true}},
      // A relative XDG value is not a base directory: the default applies.
      {"cfg", "data", {home + ".config/tabulon/", home + ".local/share/tabulon/", share, true}},
  };
  for (const Case& c : cases) {
    user_.xdgConfigHome = c.configHome;
    user_.xdgDataHome = c.dataHome;
    EXPECT_EQ(FindFilePlaces(bin_, user_), c.places) << c.configHome;
  }
}

TEST_F(FilePlacesTest, AnInstalledCopyWritesItsDefaultsUnderHomeAndNamesTheInstalledBitmap) {
  InstallData("tabulon.hlp");
  const FilePlaces places = FindFilePlaces(bin_, user_);
  ASSERT_EQ(MakeFilePlaces(places), 0);
  struct stat info {};
  ASSERT_EQ(::stat(places.settingsDirectory.c_str(), &info), 0);
  // The mask removes the file type bits; what remains must give access to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_directory(places.dataDirectory));

  Settings settings;
  settings.PrinterFont = BuiltInPrinterFont();
  // Settings and resources lie in different directories here. The file is written to the first,
  // while the default bitmap path points into the second.
  EXPECT_EQ(ReadSettings(settings, places.settingsDirectory, places.resourceDirectory, nullptr),
            ReadOutcome::Created);
  EXPECT_EQ(settings.BitmapPath, places.resourceDirectory + "sandblst.bmp");
  EXPECT_TRUE(fs::exists(places.settingsDirectory + "Tabulon.ini"));
  // The program's folder must still be empty, as an installed copy writes nothing beside itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(bin_), fs::directory_iterator()), 0);
}

// An option that takes a value uses up the next argument, whatever it looks like. The first
// unknown option ends the matter, so "-x" wins over a later "--help", and after "--" nothing
// counts as an option.
TEST(CommandLine, OptionsOfTheCalculatorAndOfTheToolkit) {
  struct Case {
    std::vector<std::string> arguments;
    StartRequest request;
    std::string bad;
  } cases[] = {
      {{}, StartRequest::Run, ""},
      {{"somefile"}, StartRequest::Run, ""},  // words are passed over, as they always were
      {{"--help"}, StartRequest::Help, ""},
      {{"-h"}, StartRequest::Help, ""},
      {{"--version"}, StartRequest::Version, ""},
      {{"-platform", "offscreen", "--version"}, StartRequest::Version, ""},
      {{"-platform", "offscreen", "-style=fusion", "--reverse"}, StartRequest::Run, ""},
      {{"-platform", "--help"}, StartRequest::Run, ""},  // "--help" is the platform's name here
      {{"--nonsense"}, StartRequest::UsageError, "--nonsense"},
      {{"-x", "--help"}, StartRequest::UsageError, "-x"},
      {{"-"}, StartRequest::UsageError, "-"},
      {{"-reverse=1"}, StartRequest::UsageError, "-reverse=1"},
      {{"--", "--nonsense"}, StartRequest::Run, ""},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.request, c.request) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.badArgument, c.bad) << ::testing::PrintToString(c.arguments);
  }
  EXPECT_NE(UsageText().find("--version"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(VersionText().rfind("tabulon ", 0), 0u);
}

}  // namespace
}  // namespace calculator::session
