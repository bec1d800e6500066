#include "platform/dos/dos_machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "tests/support/scratch_dir.h"

namespace platform::dos {
namespace {

using testing::TempPrefix;

std::span<const std::byte> Bytes(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

// Marks a file as a temporary of this program's run with that process id.
bool MarkAsTemporaryOf(const std::filesystem::path& file, pid_t pid) {
  const std::string mark = std::string(program_invocation_short_name) + " " + std::to_string(pid);
  return ::lsetxattr(file.c_str(), "user.varnholt.temporary", mark.data(), mark.size(), 0) == 0;
}

// The marked temporaries of dead runs go from a contained folder itself; a contained folder that
// is a link is not swept, so what lies behind the link stays.
TEST(DosMachine, LeftoversAreSweptOnlyInTheFolderItself) {
  TempPrefix p;
  Machine& m = p.machine();
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  p.Write("drive_c/MYDATA/~VHDEAD.TMP", "the user's");
  p.Write("drive_c/APPS/REAL/~VHDEAD.TMP", "left over");
  if (!MarkAsTemporaryOf(p.c() / "MYDATA" / "~VHDEAD.TMP", dead)) GTEST_SKIP() << "no user extended attributes here";
  ASSERT_TRUE(MarkAsTemporaryOf(p.c() / "APPS" / "REAL" / "~VHDEAD.TMP", dead));
  std::filesystem::create_directory_symlink("../MYDATA", p.c() / "APPS" / "DEMO");
  m.ContainFolder("C:\\APPS\\DEMO");
  m.ContainFolder("C:\\APPS\\REAL");

  m.RemoveLeftoversIn("C:\\APPS\\DEMO");
  m.RemoveLeftoversIn("C:\\APPS\\REAL");
  EXPECT_TRUE(std::filesystem::exists(p.c() / "MYDATA" / "~VHDEAD.TMP"));
  EXPECT_FALSE(std::filesystem::exists(p.c() / "APPS" / "REAL" / "~VHDEAD.TMP"));
}

TEST(DosMachine, NewPrefixGetsDefaultDrivesAndWindowsDirectories) {
  const test_support::ScratchDir scratch("varnholt-fresh-");
  const auto root = scratch / "prefix";
  auto m = Machine::Open(root);
  EXPECT_TRUE(std::filesystem::exists(root / "drives.ini"));
  EXPECT_TRUE(m->DriveExists('c'));
  EXPECT_TRUE(m->DriveExists('Z'));
  EXPECT_FALSE(m->DriveExists('D'));
  EXPECT_TRUE(std::filesystem::is_directory(root / "drive_c" / "WINDOWS" / "SYSTEM"));
  EXPECT_EQ(std::filesystem::file_size(root / "drive_c" / "WINDOWS" / "WIN.INI"), 0u);
  EXPECT_EQ(std::filesystem::file_size(root / "drive_c" / "WINDOWS" / "PROGMAN.INI"), 0u);
}

TEST(DosMachine, DefaultPrefixComesFromTheEnvironment) {
  ::setenv("VARNHOLT_PREFIX", "/some/where", 1);
  EXPECT_EQ(Machine::DefaultPrefix(), std::filesystem::path("/some/where"));
  ::unsetenv("VARNHOLT_PREFIX");
  ::setenv("HOME", "/home/user", 1);
  EXPECT_EQ(Machine::DefaultPrefix(), std::filesystem::path("/home/user/.local/share/varnholt"));
  // No shared fallback that another user could have made first.
  ::unsetenv("HOME");
  EXPECT_EQ(Machine::DefaultPrefix(), std::filesystem::path());
  ::setenv("HOME", "/home/user", 1);
}

TEST(DosMachine, FullPathNeverClimbsAboveTheRoot) {
  TempPrefix p;
  Machine& m = p.machine();
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\A\\..\\..\\..\\B", "C:\\B"}, {"..\\..", "C:\\"},       {"C:\\.\\A\\.\\B", "C:\\A\\B"},
      {"c:/a/b", "c:\\a\\b"},            {"A:FILE", "A:\\FILE"},  {"\\X", "C:\\X"},
  };
  for (const auto& c : cases) {
    std::string full = m.FullPath(c.in);
    EXPECT_EQ(AnsiUpper(full), AnsiUpper(c.out)) << c.in;
  }
}

TEST(DosMachine, ComponentsResolveExactThenCaseInsensitiveThenShortName) {
  TempPrefix p;
  p.Write("drive_c/Program Files/readme.markdown", "x");
  p.Write("drive_c/docs/Notes.txt", "y");
  Machine& m = p.machine();
  auto r = m.Resolve("C:\\PROGRAM FILES\\README.MAR");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value.exists);
  EXPECT_EQ(r.value.host, p.c() / "Program Files" / "readme.markdown");
  r = m.Resolve("c:\\DOCS\\notes.TXT");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value.host, p.c() / "docs" / "Notes.txt");
  r = m.Resolve("C:\\DOCS\\NEW.TXT");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.value.exists);
  EXPECT_EQ(r.value.host, p.c() / "docs" / "NEW.TXT");
}

TEST(DosMachine, ResolutionErrors) {
  TempPrefix p;
  Machine& m = p.machine();
  struct Case {
    const char* path;
    ErrorCode error;
  } cases[] = {
      {"Q:\\FILE", kInvalidDrive},
      {"G:\\FILE", kDriveNotReady},
      {"C:\\MISSING\\FILE", kPathNotFound},
      {"C:\\WINDOWS\\WIN.INI\\X", kPathNotFound},
      {"C:\\WINDOWS\\*.INI", kFileNotFound},
      {"C:\\WIN?OWS\\WIN.INI", kPathNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(m.Resolve(c.path).error, c.error) << c.path;
}

TEST(DosMachine, SymbolicLinksDoNotLeaveTheDrive) {
  TempPrefix p;
  p.Write("outside/secret.txt", "s");
  std::filesystem::create_directory_symlink(p.root() / "outside", p.c() / "escape");
  std::filesystem::create_symlink(p.root() / "outside" / "secret.txt", p.c() / "secret.lnk");
  std::filesystem::create_symlink(p.root() / "outside" / "nothing", p.c() / "dangling");
  std::filesystem::create_symlink(p.c() / "WINDOWS", p.c() / "inside");
  Machine& m = p.machine();
  EXPECT_EQ(m.Resolve("C:\\ESCAPE\\SECRET.TXT").error, kAccessDenied);
  EXPECT_EQ(m.Resolve("C:\\ESCAPE\\NEW.TXT").error, kAccessDenied);
  EXPECT_EQ(m.Resolve("C:\\SECRET.LNK").error, kAccessDenied);
  EXPECT_EQ(m.Resolve("C:\\DANGLING").error, kAccessDenied);
  EXPECT_FALSE(m.CreateFile("C:\\DANGLING", 0).ok());
  EXPECT_FALSE(std::filesystem::exists(p.root() / "outside" / "nothing"));
  EXPECT_TRUE(m.Resolve("C:\\INSIDE\\WIN.INI").ok());
  auto z = m.Resolve("Z:" + (p.root() / "outside" / "secret.txt").string());
  ASSERT_TRUE(z.ok());
  EXPECT_TRUE(z.value.exists);
  FindState state;
  auto found = m.FindFirst("C:\\*.*", kAttrDirectory, state);
  for (; found.ok(); found = m.FindNext(state)) {
    EXPECT_NE(found.value.name, "ESCAPE");
    EXPECT_NE(found.value.name, "SECRET.LNK");
  }
}

TEST(DosMachine, DrivesReportTheirConfiguration) {
  TempPrefix p;
  Machine& m = p.machine();
  EXPECT_EQ(m.PhysicalDrive('b'), 'A');
  EXPECT_EQ(m.PhysicalDrive('C'), 'C');
  EXPECT_TRUE(m.DriveExists('G'));
  EXPECT_FALSE(m.DriveReady('G'));
  EXPECT_TRUE(m.DriveReady('E'));  // created on first use
  EXPECT_EQ(m.Drive('A')->label, "INSTALL 1");
  EXPECT_EQ(m.Drive('D')->label, "DISTRIBUTIO");
  EXPECT_EQ(m.BytesFree('E'), 4096u);
  EXPECT_FALSE(m.BytesFree('Q').has_value());
  EXPECT_FALSE(m.BytesFree('G').has_value());
  ASSERT_TRUE(m.BytesFree('C').has_value());
  EXPECT_LE(*m.BytesFree('C'), 0x7FFFFFFFu);
}

TEST(DosMachine, FilesWriteReadSeekAndKeepTheirTime) {
  TempPrefix p;
  Machine& m = p.machine();
  auto h = m.CreateFile("C:\\NEW.DAT", 0);
  ASSERT_TRUE(h.ok());
  EXPECT_GE(h.value, 5);
  EXPECT_EQ(m.WriteFile(h.value, Bytes("hello world")).value, 11u);
  EXPECT_EQ(m.SeekFile(h.value, 6, kSeekStart).value, 6u);
  std::vector<std::byte> buf(16);
  auto n = m.ReadFile(h.value, buf);
  EXPECT_EQ(n.value, 5u);
  EXPECT_EQ(std::memcmp(buf.data(), "world", 5), 0);
  EXPECT_EQ(m.SeekFile(h.value, 0, kSeekEnd).value, 11u);
  EXPECT_EQ(m.SeekFile(h.value, 0, 7).error, kInvalidFunction);
  DateTime stamp{PackDate(1993, 3, 3), PackTime(12, 30, 44)};
  EXPECT_EQ(m.SetFileTime(h.value, stamp), kOk);
  EXPECT_EQ(m.GetFileTime(h.value).value, stamp);
  EXPECT_EQ(m.SeekFile(h.value, 5, kSeekStart).value, 5u);
  EXPECT_EQ(m.WriteFile(h.value, {}).value, 0u);  // truncates at the position
  EXPECT_EQ(m.CloseFile(h.value), kOk);
  EXPECT_EQ(m.CloseFile(h.value), kInvalidHandle);
  EXPECT_EQ(std::filesystem::file_size(p.c() / "NEW.DAT"), 5u);
  EXPECT_EQ(m.OpenFile("C:\\MISSING.DAT", kOpenRead).error, kFileNotFound);
  EXPECT_EQ(m.OpenFile("C:\\WINDOWS", kOpenRead).error, kAccessDenied);
  EXPECT_EQ(m.OpenFile("C:\\NEW.DAT", 5).error, kInvalidAccessCode);
  EXPECT_EQ(m.ReadFile(99, buf).error, kInvalidHandle);
}

TEST(DosMachine, ExclusiveOpenConflictsWithAnyOtherOpen) {
  TempPrefix p;
  p.Write("drive_c/LOCKED.DAT", "x");
  Machine& m = p.machine();
  auto a = m.OpenFile("C:\\LOCKED.DAT", kOpenRead);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(m.OpenFile("C:\\LOCKED.DAT", kOpenRead | kShareDenyAll).error, kSharingViolation);
  m.CloseFile(a.value);
  auto b = m.OpenFile("C:\\LOCKED.DAT", kOpenRead | kShareDenyAll);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(m.OpenFile("C:\\LOCKED.DAT", kOpenRead).error, kSharingViolation);
  m.CloseFile(b.value);
}

TEST(DosMachine, ConfiguredFreeSpaceMakesWritesShort) {
  TempPrefix p;
  Machine& m = p.machine();
  auto h = m.CreateFile("E:\\BIG.DAT", 0);
  ASSERT_TRUE(h.ok());
  std::string block(3000, 'x');
  EXPECT_EQ(m.WriteFile(h.value, Bytes(block)).value, 3000u);
  EXPECT_EQ(m.BytesFree('E'), 1096u);
  EXPECT_EQ(m.WriteFile(h.value, Bytes(block)).value, 1096u);
  EXPECT_EQ(m.BytesFree('E'), 0u);
  EXPECT_EQ(m.SeekFile(h.value, 0, kSeekStart).value, 0u);
  EXPECT_EQ(m.WriteFile(h.value, Bytes(block)).value, 3000u);  // overwriting needs no space
  m.CloseFile(h.value);
  EXPECT_EQ(m.DeleteFile("E:\\BIG.DAT"), kOk);
  EXPECT_EQ(m.BytesFree('E'), 4096u);
}

TEST(DosMachine, WriteProtectionByDriveKind) {
  TempPrefix p;
  p.Write("cdrom/SETUP.EXE", "x");
  Machine& m = p.machine();
  EXPECT_EQ(m.CreateFile("D:\\NEW.TXT", 0).error, kAccessDenied);
  EXPECT_EQ(m.OpenFile("D:\\SETUP.EXE", kOpenReadWrite).error, kAccessDenied);
  EXPECT_TRUE(m.OpenFile("D:\\SETUP.EXE", kOpenRead).ok());
  EXPECT_EQ(m.CreateFile("R:\\NEW.TXT", 0).error, kWriteProtected);
  EXPECT_EQ(m.MakeDirectory("R:\\DIR"), kWriteProtected);
}

TEST(DosMachine, DirectoriesAndRenames) {
  TempPrefix p;
  Machine& m = p.machine();
  EXPECT_EQ(m.MakeDirectory("C:\\APP"), kOk);
  EXPECT_EQ(m.MakeDirectory("C:\\APP"), kAccessDenied);
  EXPECT_EQ(m.MakeDirectory("C:\\NONE\\APP"), kPathNotFound);
  EXPECT_EQ(m.ChangeDirectory("C:\\APP"), kOk);
  EXPECT_EQ(m.CurrentDirectory('C'), "APP");
  EXPECT_EQ(m.FullPath("FILE.TXT"), "C:\\APP\\FILE.TXT");
  EXPECT_EQ(m.RemoveDirectory("C:\\APP"), kRemoveCurrentDirectory);
  EXPECT_EQ(m.ChangeDirectory("\\"), kOk);
  p.Write("drive_c/APP/A.TXT", "a");
  EXPECT_EQ(m.RemoveDirectory("C:\\APP"), kAccessDenied);
  EXPECT_EQ(m.RenameFile("C:\\APP\\A.TXT", "C:\\APP\\B.TXT"), kOk);
  EXPECT_EQ(m.RenameFile("C:\\APP\\B.TXT", "E:\\B.TXT"), kNotSameDevice);
  EXPECT_EQ(m.DeleteFile("C:\\APP\\B.TXT"), kOk);
  EXPECT_EQ(m.DeleteFile("C:\\APP\\B.TXT"), kFileNotFound);
  EXPECT_EQ(m.RemoveDirectory("C:\\APP"), kOk);
  EXPECT_EQ(m.SetCurrentDrive('Q'), kInvalidDrive);
  EXPECT_EQ(m.SetCurrentDrive('a'), kOk);
  EXPECT_EQ(m.CurrentDrive(), 'A');
}

TEST(DosMachine, AttributesCombineHostModeAndStoredBits) {
  TempPrefix p;
  p.Write("drive_c/FILE.TXT", "x");
  p.Write("drive_c/.hidden", "x");
  Machine& m = p.machine();
  EXPECT_EQ(m.GetAttributes("C:\\FILE.TXT").value, kAttrArchive);
  EXPECT_EQ(m.GetAttributes("C:\\WINDOWS").value, kAttrDirectory);
  EXPECT_EQ(m.GetAttributes("C:\\.HID").value, kAttrArchive | kAttrHidden);
  EXPECT_EQ(m.SetAttributes("C:\\FILE.TXT", kAttrReadOnly | kAttrSystem), kOk);
  EXPECT_EQ(m.GetAttributes("C:\\FILE.TXT").value, kAttrReadOnly | kAttrSystem);
  EXPECT_EQ(m.DeleteFile("C:\\FILE.TXT"), kAccessDenied);
  EXPECT_EQ(m.CreateFile("C:\\FILE.TXT", 0).error, kAccessDenied);
  EXPECT_EQ(m.SetAttributes("C:\\FILE.TXT", kAttrDirectory), kAccessDenied);
  EXPECT_EQ(m.SetAttributes("C:\\FILE.TXT", kAttrArchive), kOk);
  EXPECT_EQ(m.GetAttributes("C:\\FILE.TXT").value, kAttrArchive);
  EXPECT_EQ(m.GetAttributes("C:\\NONE.TXT").error, kFileNotFound);
  auto h = m.CreateFile("C:\\RO.TXT", kAttrReadOnly | kAttrHidden);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(m.WriteFile(h.value, Bytes("abc")).value, 3u);
  m.CloseFile(h.value);
  EXPECT_EQ(m.GetAttributes("C:\\RO.TXT").value, kAttrReadOnly | kAttrHidden | kAttrArchive);
}

TEST(DosMachine, FindFirstFiltersByAttributes) {
  TempPrefix p;
  p.Write("drive_c/APP/ONE.TXT", "1");
  p.Write("drive_c/APP/two.txt", "22");
  p.Write("drive_c/APP/.secret", "s");
  std::filesystem::create_directories(p.c() / "APP" / "SUB");
  Machine& m = p.machine();
  auto names = [&](const char* pattern, std::uint8_t attrs) {
    std::vector<std::string> out;
    FindState state;
    for (auto f = m.FindFirst(pattern, attrs, state); f.ok(); f = m.FindNext(state)) out.push_back(f.value.name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names("C:\\APP\\*.*", 0), (V{"ONE.TXT", "TWO.TXT"}));
  EXPECT_EQ(names("C:\\APP\\*.*", kAttrDirectory), (V{".", "..", "ONE.TXT", "SUB", "TWO.TXT"}));
  EXPECT_EQ(names("C:\\APP\\*.*", 0x37), (V{".", "..", ".SEC", "ONE.TXT", "SUB", "TWO.TXT"}));
  EXPECT_EQ(names("C:\\APP\\T*.*", 0), (V{"TWO.TXT"}));
  FindState state;
  auto f = m.FindFirst("C:\\APP\\TWO.TXT", 0, state);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value.size, 2u);
  EXPECT_EQ(f.value.attributes, kAttrArchive);
  EXPECT_EQ(m.FindFirst("C:\\APP\\NONE.*", 0, state).error, kNoMoreFiles);
  EXPECT_EQ(m.FindFirst("C:\\NONE\\*.*", 0, state).error, kPathNotFound);
  EXPECT_EQ(m.FindFirst("Q:\\*.*", 0, state).error, kInvalidDrive);
  EXPECT_EQ(m.FindFirst("G:\\*.*", 0, state).error, kDriveNotReady);
}

TEST(DosMachine, VolumeLabelsAreFoundWithAttributeEightOnly) {
  TempPrefix p;
  Machine& m = p.machine();
  FindState state;
  auto f = m.FindFirst("D:\\*.*", kAttrVolume, state);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value.name, "DISTRIBU.TIO");
  EXPECT_EQ(f.value.attributes, kAttrVolume);
  EXPECT_EQ(m.FindFirst("A:\\*.*", kAttrVolume, state).value.name, "INSTALL .1");
  EXPECT_EQ(m.FindFirst("E:\\*.*", kAttrVolume, state).error, kNoMoreFiles);
  EXPECT_EQ(m.FindFirst("B:\\*.*", kAttrVolume, state).value.name, "INSTALL .1");
}

TEST(DosMachine, HostPathsMapToTheInnermostDrive) {
  TempPrefix p;
  p.Write("drive_c/Program Files/x.txt", "x");
  Machine& m = p.machine();
  EXPECT_EQ(m.HostToDos(p.c() / "Program Files" / "x.txt"), "C:\\PROGRAM \\X.TXT");
  EXPECT_EQ(m.HostToDos(p.c()), "C:\\");
  EXPECT_EQ(m.HostToDos("/usr/bin"), "Z:\\USR\\BIN");
  p.Write("drive_c/tools/installer_core", "1");
  p.Write("drive_c/tools/installer_support", "2");
  EXPECT_EQ(m.HostToDos(p.c() / "tools" / "installer_core"), "C:\\TOOLS\\INSTALLE");
  EXPECT_EQ(m.HostToDos(p.c() / "tools" / "installer_support"), "C:\\TOOLS\\installer_support");
  EXPECT_EQ(m.Resolve("C:\\TOOLS\\installer_support").value.host, p.c() / "tools" / "installer_support");
}

TEST(DosMachine, ThePrefixMayAddDirectoriesToPath) {
  TempPrefix p;
  std::ofstream(p.root() / "drives.ini", std::ios::app) << "[Environment]\nPATH=C:\\DOS;A:\\\n";
  InstallMachine(Machine::Open(p.root()));
  EXPECT_EQ(p.machine().EnvironmentValue("PATH"), "C:\\WINDOWS;C:\\WINDOWS\\SYSTEM;C:\\DOS;A:\\");
}

// TEMP on a drive the machine may not write to (the read-only host root here) is dropped,
// so temporary files go to C:\ instead of failing.
TEST(DosMachine, ATempDirectoryOnAReadOnlyDriveIsNotImported) {
  TempPrefix p;
  const char* saved = std::getenv("TEMP");
  const std::string savedTemp = saved != nullptr ? saved : "";
  ::setenv("TEMP", "/tmp", 1);
  InstallMachine(Machine::Open(p.root()));
  EXPECT_FALSE(p.machine().EnvironmentValue("TEMP").has_value());
  ::setenv("TEMP", (p.c() / "WINDOWS").c_str(), 1);
  InstallMachine(Machine::Open(p.root()));
  EXPECT_EQ(p.machine().EnvironmentValue("TEMP"), "C:\\WINDOWS");
  if (saved != nullptr) ::setenv("TEMP", savedTemp.c_str(), 1);
  else ::unsetenv("TEMP");
}

TEST(DosMachine, EnvironmentHoldsDosPaths) {
  TempPrefix p;
  std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", ((p.c() / "WINDOWS").string() + "::/usr/bin").c_str(), 1);
  InstallMachine(Machine::Open(p.root()));
  ::setenv("PATH", savedPath.c_str(), 1);
  Machine& m = p.machine();
  // Only emulated directories: the host's PATH stays out.
  EXPECT_EQ(m.EnvironmentValue("PATH"), "C:\\WINDOWS;C:\\WINDOWS\\SYSTEM");
  EXPECT_FALSE(m.EnvironmentValue("path").has_value());
  m.SetEnvironment({"PATH=C:\\WINDOWS", "TEMP=C:\\WINDOWS\\SYSTEM"});
  auto t = m.TempFileName("ins");
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.value.rfind("C:\\WINDOWS\\SYSTEM\\~INS", 0), 0u);
  EXPECT_EQ(t.value.size(), std::string("C:\\WINDOWS\\SYSTEM\\~INS0000.TMP").size());
  EXPECT_TRUE(m.Resolve(t.value).value.exists);
  EXPECT_NE(m.TempFileName("ins").value, t.value);
}

}  // namespace
}  // namespace platform::dos

namespace platform::dos {
namespace {

TEST(DosMachine, TempBesideReplacesTheTargetInOneStep) {
  testing::TempPrefix p;
  p.Write("drive_c/TARGET.TXT", "old");
  Machine& m = p.machine();
  std::string temp;
  auto h = m.CreateTempBeside("C:\\TARGET.TXT", temp);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(temp.rfind("C:\\~VH", 0), 0u);
  m.WriteFile(h.value, std::as_bytes(std::span("new!", 4)));
  m.CloseFile(h.value);
  EXPECT_EQ(m.ReplaceFile(temp, "C:\\TARGET.TXT"), kOk);
  EXPECT_EQ(std::filesystem::file_size(p.c() / "TARGET.TXT"), 4u);
  EXPECT_FALSE(m.Resolve(temp).value.exists);
}

// Another user who plants a link under the next temporary name (the names follow from the
// process id) must not make the writer create or fill the link's target.
TEST(DosMachine, TempBesideNeverFollowsALinkUnderItsName) {
  testing::TempPrefix p;
  p.Write("drive_c/TARGET.TXT", "old");
  const std::filesystem::path victim = p.c() / "victim.txt";
  char first[16];
  std::snprintf(first, sizeof first, "~VH%04X.TMP", static_cast<unsigned>(::getpid()) & 0xFFFF);
  std::filesystem::create_symlink(victim, p.c() / first);
  Machine& m = p.machine();
  std::string temp;
  auto h = m.CreateTempBeside("C:\\TARGET.TXT", temp);
  ASSERT_TRUE(h.ok());
  EXPECT_NE(temp, std::string("C:\\") + first);
  m.WriteFile(h.value, std::as_bytes(std::span("new!", 4)));
  m.CloseFile(h.value);
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::is_symlink(p.c() / first));
}

}  // namespace
}  // namespace platform::dos
