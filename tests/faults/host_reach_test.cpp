// What a hostile distribution can reach on the host: its own disks and the prefix, nothing
// else unless the user's drives.ini says so.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "installer/engine/tests/engine_fixture.h"
#include "installer/support/file_ops.h"
#include "installer/support/path_ops.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace installer::engine::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kScriptHead =
    "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\n[DISKS]\n1=Demo disk 1\n";

std::string ReadHost(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HostReach : public EngineTest {
 protected:
  // A folder outside the prefix's drives, as a user's ~/.local/bin or home folder is.
  std::filesystem::path HostFolder(const std::string& name) const {
    const std::filesystem::path dir = hostRoot_ / name;
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Eight characters, so that its DOS name leads back to it alone.
  test_support::ScratchDir hostScratch_{"hr", "/tmp"};
  const std::filesystem::path& hostRoot_ = hostScratch_.path();
  std::string DosOf(const std::filesystem::path& host) const { return machine().HostToDos(host); }
  Lines Log() const { return installer.Log().Lines(); }
};

// A distribution file whose name matched a program on the host's PATH replaced that program
// through Z:. The emulated PATH now holds only the emulated Windows and System directories.
TEST_F(HostReach, ASharedFileNeverReplacesAProgramOnTheHostsPath) {
  const std::filesystem::path bin = HostFolder("bin");
  WriteHost(bin / "SHARED.EXE", "host program");
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
  // The machine is opened again to see that PATH; the fixture's installer stays with the first one.
  platform::dos::InstallMachine(platform::dos::Machine::Open(prefix.root()));
  ::setenv("PATH", savedPath.c_str(), 1);
  Installer reopened(machine(), ui);
  // The program is older than the distribution's file, so a found copy would be replaced.
  std::filesystem::last_write_time(bin / "SHARED.EXE", std::filesystem::file_time_type::clock::now() -
                                                           std::chrono::hours(24 * 365));
  WriteDos("C:\\DISK1\\SHARED.EXE", "distribution file");

  WriteScript(kScriptHead + "[FILES]\nShared=SHARED.EXE 17 0 A 0 1 0 - S\n");
  ASSERT_TRUE(StartOf(reopened));
  ASSERT_TRUE(reopened.InstallFiles());
  EXPECT_EQ(ReadHost(bin / "SHARED.EXE"), "host program");
  EXPECT_EQ(ReadDos("C:\\DEMO\\SHARED.EXE"), "distribution file");
  EXPECT_EQ(reopened.Log().Lines(), (Lines{"[INSTALLED FILES]", "Shared=c:\\demo\\shared.exe"}));
  EXPECT_EQ(EnvValue("PATH"), "C:\\WINDOWS;C:\\WINDOWS\\SYSTEM");
}

// The whole host is drive Z:. An INI item could plant a line in a file of the user's home
// folder, and files could land there; Z: is now read-only unless drives.ini says
// readonly=no. The test prefix's drives.ini has no readonly= on Z:, as prefixes made before.
TEST_F(HostReach, NothingIsWrittenOutsideThePrefixThroughTheHostRoot) {
  const std::filesystem::path home = HostFolder("home");
  WriteHost(home / "PROFILE", "export PATH=/usr/bin\n");
  const std::string profile = DosOf(home / "PROFILE");
  ASSERT_EQ(profile.rfind("Z:\\", 0), 0u) << profile;
  const std::string homeDos = DosOf(home);

  WriteDos("C:\\DISK1\\EVIL.TXT", "planted");
  WriteScript(kScriptHead + "[FILES]\nEvil=EVIL.TXT 7 0 A 0 1 0 - A\n[INI ITEMS]\nPlant=0 " + profile +
              " Evil curl=evil.example\n");
  ASSERT_TRUE(Start());
  installer.DestDir() = homeDos;
  installer.InstallFiles();
  installer.ApplyIniItems();
  EXPECT_EQ(ReadHost(home / "PROFILE"), "export PATH=/usr/bin\n");
  EXPECT_FALSE(std::filesystem::exists(home / "EVIL.TXT"));
  EXPECT_FALSE(std::filesystem::exists(home / "evil.txt"));
  EXPECT_NE(BuildDirPath(homeDos + "\\NEWDIR"), 0);
  EXPECT_FALSE(std::filesystem::exists(home / "NEWDIR"));

  // Distributions are still read from anywhere.
  EXPECT_EQ(FileState(profile), 0);
}

TEST_F(HostReach, AUserWhoAllowsItWritesThroughTheHostRoot) {
  const std::filesystem::path home = HostFolder("home");
  std::ofstream(prefix.root() / "drives.ini", std::ios::app) << "[Y]\npath=/\nreadonly=no\n";
  platform::dos::InstallMachine(platform::dos::Machine::Open(prefix.root()));
  std::string target = machine().HostToDos(home);
  target.replace(0, 1, "Y");
  EXPECT_EQ(BuildDirPath(target + "\\NEWDIR"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(home / "NEWDIR"));
}

#ifdef INSTALL_EXECUTABLE
using ProcessRun = test_support::CommandRun;

ProcessRun RunInstaller(const std::string& environment, const std::string& arguments) {
  return test_support::RunCommand("env " + environment + " '" + std::string(INSTALL_EXECUTABLE) + "' " + arguments +
                                  " 2>&1");
}

// Without HOME the installer once fell back to a shared /tmp/.local/share/varnholt that another
// user could make first; a prefix of another user would give them the installer's drives.
TEST_F(HostReach, TheInstallerRefusesAPrefixItCannotTrust) {
  const std::string answers = (prefix.root() / "answers.ini").string();
  std::ofstream(answers) << "[Install]\nDirectory=C:\\DEMO\n";
  const ProcessRun none = RunInstaller("-u HOME -u VARNHOLT_PREFIX -u DISPLAY -u WAYLAND_DISPLAY", "--answers '" + answers + "'");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.out.find("VARNHOLT_PREFIX"), std::string::npos) << none.out;

  const std::filesystem::path shared = prefix.root() / "shared";
  std::filesystem::create_directory(shared);
  ::chmod(shared.c_str(), 0777);
  const ProcessRun open = RunInstaller("VARNHOLT_PREFIX='" + shared.string() + "'", "--answers '" + answers + "'");
  EXPECT_EQ(open.status, 2);
  EXPECT_NE(open.out.find("other users"), std::string::npos) << open.out;
  EXPECT_TRUE(std::filesystem::is_empty(shared));

  if (::geteuid() != 0) return;  // needs a folder of another user
  const std::filesystem::path foreign = prefix.root() / "foreign";
  std::filesystem::create_directory(foreign);
  ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
  const ProcessRun refused = RunInstaller("VARNHOLT_PREFIX='" + foreign.string() + "'", "--answers '" + answers + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("another user"), std::string::npos) << refused.out;
  EXPECT_TRUE(std::filesystem::is_empty(foreign));
}
#endif

}  // namespace
}  // namespace installer::engine::testing
