// A process that may write the application directory (the installed application itself, or
// another user of a shared drive) swaps a folder of it with a link to a folder elsewhere, over
// and over, while the installer removes the application and installs it again. The other folder
// holds files of the same names and contents, so that no check of a file's contents can tell
// them apart: only acting on the folder that was checked keeps them safe. The other folder lies
// off the drive, or on the same drive (where a link that stays on its drive would be followed
// elsewhere). A second race puts a link in the place of the folder where a split file is joined.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

#if defined(INSTALL_EXECUTABLE) && defined(PREP_EXECUTABLE)

constexpr int kFiles = 2000;
constexpr int kRounds = 3;

std::string FileName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d.TXT", n);
  return name;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Content(int n) { return "file " + std::to_string(n) + " of the application\n"; }

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Seen {
  ino_t inode = 0;
  struct timespec changed {};
  std::string content;
  bool operator==(const Seen& o) const {
    return inode == o.inode && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec &&
           content == o.content;
  }
};

// Every entry of the folder, with what a change to it would alter.
std::map<std::string, Seen> Survey(const fs::path& dir) {
  std::map<std::string, Seen> seen;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    seen[entry.path().filename().string()] = Seen{st.st_ino, st.st_ctim, ReadHost(entry.path())};
  }
  return seen;
}

// Runs the installer and varnholt-prep in a prefix of its own.
class InstallerRuns : public ::testing::Test {
 protected:
  int Run(const std::string& command) const {
    const std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY VARNHOLT_PREFIX='" + prefix_.string() +
                                    "' XDG_DATA_HOME='" + (root_ / "xdg").string() + "' XDG_CONFIG_HOME='" +
                                    (root_ / "xdg").string() + "' ";
    const int status = std::system((environment + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int MakeDistribution(const fs::path& script, const fs::path& source, std::size_t diskSize) const {
    return Run("'" PREP_EXECUTABLE "' mkdist '" + script.string() + "' '" + source.string() + "' '" +
               (prefix_ / "drive_c" / "DIST").string() + "' --disk-size " + std::to_string(diskSize) +
               " > /dev/null");
  }
  int Install() const {
    return Run("sh -c \"cd '" + (prefix_ / "drive_c" / "DIST" / "disk1").string() + "' && '" INSTALL_EXECUTABLE
               "' --answers '" + (root_ / "answers.ini").string() + "'\" 2> /dev/null");
  }

  // Short, so that the host paths stay short.
  test_support::ScratchDir scratch_{"ls", "/tmp"};
  const fs::path& root_ = scratch_.path();
  fs::path prefix_ = root_ / "prefix";
};

class LinkSwapRace : public InstallerRuns, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    fs::create_directories(prefix_ / "drive_c");
    // The other folder: the user's own on drive C:, or one off the drives.
    outside_ = GetParam() ? prefix_ / "drive_c" / "MYDATA" : root_ / "outside";
    // The distribution: every file into the subfolder SUB of the application directory.
    fs::create_directories(root_ / "source" / "SUB");
    std::ofstream script(root_ / "race.inf", std::ios::binary);
    script << "[APPLICATION]\nVERSION=2.0\nTITLE=Race Setup\nNAME=Race\nDIRECTORY=C:\\RACE\n"
              "[DISKS]\n1=Race Disk 1\n[DIRECTORIES]\n1=SUB\n[FILES]\n";
    fs::create_directories(outside_);
    for (int n = 1; n <= kFiles; ++n) {
      std::ofstream(root_ / "source" / "SUB" / FileName(n), std::ios::binary) << Content(n);
      std::ofstream(outside_ / Lower(FileName(n)), std::ios::binary) << Content(n);
      script << "F" << n << "=" << FileName(n) << " 0 0 A 0 1 1 - A\n";
    }
    script.close();
    ASSERT_EQ(MakeDistribution(root_ / "race.inf", root_ / "source", 100000000), 0);
    std::ofstream(root_ / "answers.ini") << "[Install]\nDirectory=C:\\RACE\nComponents=all\nSkipGroup=yes\nReplace=yes\n";
  }
  void TearDown() override { StopSwapping(); }

  int Uninstall() const { return Run("'" INSTALL_EXECUTABLE "' --uninstall 'C:\\RACE' --yes 2> /dev/null"); }

  // The folder the installer made for C:\RACE\SUB.
  fs::path Subfolder() const {
    for (const auto& app : fs::directory_iterator(prefix_ / "drive_c")) {
      if (Lower(app.path().filename().string()) != "race") continue;
      for (const auto& sub : fs::directory_iterator(app.path())) {
        if (Lower(sub.path().filename().string()) == "sub") return sub.path();
      }
    }
    return {};
  }

  // Once the removal has begun (the first file has gone: the checks of the record are behind
  // it), exchanges the subfolder and a link beside it to the outside folder, as fast as it can.
  void StartSwapping(const fs::path& sub) {
    sub_ = sub;
    link_ = sub.parent_path() / "elsewhere";
    fs::create_directory_symlink(outside_, link_);
    const fs::path first = sub / Lower(FileName(1));
    swapper_ = ::fork();
    if (swapper_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      while (::access(first.c_str(), F_OK) == 0) ::usleep(100);
      for (;;) ::renameat2(AT_FDCWD, sub_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    }
    ASSERT_GT(swapper_, 0);
  }
  void StopSwapping() {
    if (swapper_ <= 0) return;
    ::kill(swapper_, SIGKILL);
    ::waitpid(swapper_, nullptr, 0);
    swapper_ = -1;
    // Back in order: the link under its own name, then gone.
    if (fs::is_symlink(sub_)) ::renameat2(AT_FDCWD, sub_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    fs::remove(link_);
  }

  fs::path outside_;
  fs::path sub_;
  fs::path link_;
  pid_t swapper_ = -1;
};

TEST_P(LinkSwapRace, RemovingAndReinstallingNeverTouchesTheFolderSwappedIn) {
  ASSERT_EQ(Install(), 0);
  const fs::path sub = Subfolder();
  ASSERT_FALSE(sub.empty());
  ASSERT_EQ(ReadHost(sub / Lower(FileName(kFiles))), Content(kFiles));
  const std::map<std::string, Seen> before = Survey(outside_);
  ASSERT_EQ(before.size(), static_cast<std::size_t>(kFiles));

  for (int round = 0; round < kRounds; ++round) {
    // The subfolder may be gone after a removal that got through: the installation makes it again.
    if (!fs::is_directory(sub)) {
      ASSERT_EQ(Install(), 0);
    }
    StartSwapping(sub);
    Uninstall();
    Install();
    StopSwapping();
    const std::map<std::string, Seen> after = Survey(outside_);
    ASSERT_EQ(after.size(), before.size()) << "round " << round;
    for (const auto& [name, seen] : before) {
      auto it = after.find(name);
      ASSERT_NE(it, after.end()) << name << " deleted in round " << round;
      EXPECT_TRUE(it->second == seen) << name << " replaced or changed in round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OtherFolder, LinkSwapRace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OnTheSameDrive" : "OffTheDrive";
                         });

// A file split over four disks, joined in a folder of its own in the application directory. As
// soon as that folder appears, it is moved aside and a link to the user's folder on the same
// drive put under its name.
class StagingSwapRace : public InstallerRuns {
 protected:
  static constexpr int kUserFiles = 5;
  static constexpr int kRounds = 5;

  void SetUp() override {
    fs::create_directories(prefix_ / "drive_c" / "MYDATA");
    for (int n = 1; n <= kUserFiles; ++n) {
      std::ofstream(prefix_ / "drive_c" / "MYDATA" / FileName(n), std::ios::binary) << Content(n);
    }
    fs::create_directories(root_ / "source");
    {
      std::ofstream big(root_ / "source" / "BIG.BIN", std::ios::binary);
      std::mt19937 random(7);
      for (int i = 0; i < 3 << 20; ++i) big.put(static_cast<char>(random() & 0xFF));
    }
    std::ofstream(root_ / "split.inf", std::ios::binary)
        << "[APPLICATION]\nVERSION=2.0\nTITLE=Split Setup\nNAME=Split\nDIRECTORY=C:\\SPLIT\n"
           "[DISKS]\n1=Disk 1\n2=Disk 2\n3=Disk 3\n4=Disk 4\n[FILES]\nBig=BIG.BIN 0 0 A 0 1 0 S A\n";
    ASSERT_EQ(MakeDistribution(root_ / "split.inf", root_ / "source", 1 << 20), 0);
    const fs::path dist = prefix_ / "drive_c" / "DIST";
    std::ofstream(root_ / "answers.ini") << "[Install]\nDirectory=C:\\SPLIT\nComponents=all\nSkipGroup=yes\nReplace=yes\n"
                                         << "[Disks]\n2=" << (dist / "disk2").string() << "\n3="
                                         << (dist / "disk3").string() << "\n4=" << (dist / "disk4").string() << "\n";
  }
  void TearDown() override {
    if (swapper_ <= 0) return;
    ::kill(swapper_, SIGKILL);
    ::waitpid(swapper_, nullptr, 0);
  }

  void StartSwapping() {
    const fs::path app = prefix_ / "drive_c" / "SPLIT";
    fs::create_directories(app);
    swapper_ = ::fork();
    if (swapper_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (int moved = 0;;) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(app, ec)) {
          const std::string name = entry.path().filename().string();
          if (name.rfind("~vj", 0) != 0 || entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
          const fs::path aside = app / ("moved" + std::to_string(moved++));
          if (::rename(entry.path().c_str(), aside.c_str()) == 0) ::symlink("../MYDATA", entry.path().c_str());
        }
      }
    }
    ASSERT_GT(swapper_, 0);
  }

  pid_t swapper_ = -1;
};

TEST_F(StagingSwapRace, TheJoiningFolderSwappedForALinkNeverLeadsToTheUsersFiles) {
  const std::map<std::string, Seen> before = Survey(prefix_ / "drive_c" / "MYDATA");
  ASSERT_EQ(before.size(), static_cast<std::size_t>(kUserFiles));
  StartSwapping();
  for (int round = 0; round < kRounds; ++round) {
    Install();
    EXPECT_TRUE(Survey(prefix_ / "drive_c" / "MYDATA") == before) << "round " << round;
  }
  // The race was run: joining folders were moved aside for the link.
  int movedAside = 0;
  for (const auto& entry : fs::directory_iterator(prefix_ / "drive_c" / "SPLIT")) {
    if (entry.path().filename().string().rfind("moved", 0) == 0) ++movedAside;
  }
  EXPECT_GT(movedAside, 0);
}

#endif

}  // namespace
