/*
 * Checks the installer's file operations against an emulated DOS machine, from status queries and
 * searches to directory creation, copying and handle calls. Most tests open a TempPrefix, place
 * files through the host and then call the installer functions with DOS paths. Two error channels
 * are watched: the returned code and the shared LastDosError. Tests preset LastDosError to an odd
 * value such as 77 or 99 to tell a call that sets it from one that leaves it alone.
 */
#include "installer/support/file_ops.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "installer/support/path_ops.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "platform/profile/profile.h"
#include "tests/support/scratch_dir.h"

namespace installer {
namespace {

using platform::dos::testing::TempPrefix;

// With no machine current the published calls fail as on a machine without drives, and no
// prefix is opened or created behind the caller's back.
TEST(PublishedWrappers, WithoutACurrentMachineFailAndOpenNothing) {
  const test_support::ScratchDir scratch("varnholt-none-");
  const std::filesystem::path prefix = scratch.path() / "prefix";
  const char* saved = std::getenv("VARNHOLT_PREFIX");
  // The value is copied because setenv may invalidate the pointer that getenv returned; afterwards
  // saved only tells whether the variable was set at all.
  const std::string savedPrefix = saved != nullptr ? saved : "";
  ::setenv("VARNHOLT_PREFIX", prefix.c_str(), 1);
  platform::dos::InstallMachine(nullptr);
  EXPECT_EQ(platform::dos::CurrentMachine(), nullptr);
  EXPECT_EQ(FileState("C:\\WINDOWS"), -1);
  EXPECT_EQ(LastDosError, platform::dos::kInvalidDrive);
  EXPECT_EQ(DosFileCreate("C:\\NEW.TXT", 0), -1);
  EXPECT_NE(BuildDirPath("C:\\APP"), 0);
  EXPECT_EQ(platform::profile::GetPrivateProfileString("A", "B", "default", "WIN.INI"), "default");
  EXPECT_FALSE(platform::profile::WritePrivateProfileString("A", "B", "C", "WIN.INI"));
  // The variable names a folder that does not exist yet, so any call that opened a prefix by
  // itself would have left it behind.
  EXPECT_FALSE(std::filesystem::exists(prefix));
  if (saved != nullptr) {
    ::setenv("VARNHOLT_PREFIX", savedPrefix.c_str(), 1);
  } else {
    ::unsetenv("VARNHOLT_PREFIX");
  }
}

TEST(FileState, Cases) {
  TempPrefix p;
  p.Write("drive_c/APP/FILE.TXT", "x");
  // State 1 is a directory, 0 a file and -1 a failure. A wildcard match counts as 0 even when it
  // finds a directory, as "C:\AP?" does with APP. A trailing backslash on a missing name turns
  // error 2 (file not found) into 3 (path not found).
  struct Case {
    const char* path;
    int state;
    int error;
  } cases[] = {
      {"C:\\", 1, 0},
      {"c:\\app", 1, 0},
      {"C:\\APP\\", 1, 0},
      {"C:\\APP\\FILE.TXT", 0, 0},
      {"C:\\APP\\*.TXT", 0, 0},
      {"C:\\AP?", 0, 0},
      {"C:\\APP\\MISSING.TXT", -1, 2},
      {"C:\\APP\\MISSING\\", -1, 3},
      {"C:\\NODIR\\FILE.TXT", -1, 3},
      {"C:\\APP\\*.DOC", -1, 2},
      {"Q:\\FILE.TXT", -1, 15},
      {"Q:\\", -1, 15},
      {"G:\\FILE.TXT", -1, 21},
      {"APP\\FILE.TXT", 0, 0},
  };
  for (const auto& c : cases) {
    // Reset for each row, so that the 0 expected on success must have been written by the call
    // itself.
    LastDosError = 77;
    EXPECT_EQ(FileState(c.path), c.state) << c.path;
    EXPECT_EQ(LastDosError, c.error) << c.path;
  }
}

TEST(FileQueries, ReadTheDirectoryRecord) {
  TempPrefix p;
  p.Write("drive_c/DATA.BIN", "12345");
  auto h = p.machine().OpenFile("C:\\DATA.BIN", platform::dos::kOpenReadWrite);
  // DOS times count in steps of two seconds, so the even 30 survives packing unchanged.
  platform::dos::DateTime stamp{platform::dos::PackDate(1993, 3, 3), platform::dos::PackTime(10, 20, 30)};
  p.machine().SetFileTime(h.value, stamp);
  p.machine().CloseFile(h.value);
  EXPECT_EQ(DiskFileSize("C:\\DATA.BIN"), 5u);
  EXPECT_EQ(FileDateTime("C:\\DATA.BIN"), stamp.Packed());
  EXPECT_EQ(AttributesOf("C:\\DATA.BIN"), platform::dos::kAttrArchive);
  EXPECT_FALSE(IsReadOnly("C:\\DATA.BIN"));
  EXPECT_EQ(ChangeAttributes("C:\\DATA.BIN", platform::dos::kAttrReadOnly | platform::dos::kAttrArchive), 0);
  EXPECT_TRUE(IsReadOnly("C:\\DATA.BIN"));
  EXPECT_EQ(AttributesOf("C:\\WINDOWS"), platform::dos::kAttrDirectory);
  // A directory has no file size: the result is 0, as for an empty file, and only the error 2
  // tells the two apart.
  EXPECT_EQ(DiskFileSize("C:\\WINDOWS"), 0u);
  EXPECT_EQ(LastDosError, 2);
  EXPECT_EQ(AttributesOf("C:\\NONE"), 0);
  EXPECT_EQ(LastDosError, 2);
  EXPECT_EQ(FileDateTime("C:\\NODIR\\NONE"), 0u);
  EXPECT_EQ(LastDosError, 3);
  EXPECT_EQ(ChangeAttributes("C:\\NONE", 0), 2);
  EXPECT_EQ(LastDosError, 2);
}

TEST(SameFile, NamesOfOneFile) {
  TempPrefix p;
  p.Write("drive_c/APP/ONE.TXT", "1");
  p.Write("drive_c/APP/TWO.TXT", "1");
  // A hard link is a second name of the same host file, so ONE.TXT and LINK.TXT must compare
  // equal. TWO.TXT has the same content but is another file. A missing file is not even the same
  // as itself.
  std::filesystem::create_hard_link(p.c() / "APP" / "ONE.TXT", p.c() / "APP" / "LINK.TXT");
  EXPECT_TRUE(SameFile("C:\\APP\\ONE.TXT", "c:\\app\\one.txt"));
  EXPECT_TRUE(SameFile("C:\\APP\\ONE.TXT", "C:\\WINDOWS\\..\\APP\\ONE.TXT"));
  EXPECT_TRUE(SameFile("C:\\APP\\ONE.TXT", "C:\\APP\\LINK.TXT"));
  EXPECT_FALSE(SameFile("C:\\APP\\ONE.TXT", "C:\\APP\\TWO.TXT"));
  EXPECT_FALSE(SameFile("C:\\APP\\ONE.TXT", "C:\\APP\\NONE.TXT"));
  EXPECT_FALSE(SameFile("C:\\APP\\NONE.TXT", "C:\\APP\\NONE.TXT"));
}

TEST(FileInUse, OpenFilesAndLoadedModules) {
  TempPrefix p;
  p.Write("drive_c/FREE.DLL", "x");
  EXPECT_FALSE(FileInUse("C:\\FREE.DLL"));
  EXPECT_FALSE(FileInUse("C:\\NONE.DLL"));
  EXPECT_FALSE(FileInUse("C:\\WINDOWS"));
  // An open handle is enough to make the file count as in use, and closing it must clear that
  // again.
  int h = DosFileOpen("C:\\FREE.DLL", 0);
  ASSERT_GE(h, 0);
  EXPECT_TRUE(FileInUse("C:\\FREE.DLL"));
  DosFileClose(h);
  EXPECT_FALSE(FileInUse("C:\\FREE.DLL"));

  Dl_info info{};
  // dladdr reports the host file that holds its own code, which gives the test a module that is
  // certainly loaded. The path is made canonical and turned into a DOS path, because FileInUse
  // takes only DOS names.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&dladdr), &info), 0);
  std::filesystem::path lib = std::filesystem::canonical(info.dli_fname);
  std::string dosPath = p.machine().HostToDos(lib);
  ASSERT_FALSE(dosPath.empty());
  EXPECT_TRUE(FileInUse(dosPath));
}

TEST(LocateFile, SearchesThePlacesInOrder) {
  TempPrefix p;
  p.Write("drive_c/WINDOWS/SYSTEM/SHARED.DLL", "s");
  p.Write("drive_c/BIN/SHARED.DLL", "p");
  p.Write("drive_c/BIN/TOOL.EXE", "t");
  p.Write("drive_c/WORK/LOCAL.TXT", "l");
  // The empty entries in PATH must not stand for the current directory: local.txt lies in the
  // current C:\WORK, yet a search of PATH alone does not find it.
  p.machine().SetEnvironment({"PATH=;C:\\NONE;;C:\\BIN"});
  p.machine().ChangeDirectory("C:\\WORK");
  // Places is a set of bits: 1 finds a file in the current directory, 4 in the SYSTEM directory
  // and 8 along PATH. The directory in the given path is dropped, so "A:\DISK1\shared.dll" is
  // searched for as shared.dll. SYSTEM comes before PATH, which also holds a SHARED.DLL. A hit in
  // the current directory gives the bare name.
  struct Case {
    const char* path;
    unsigned places;
    bool found;
    const char* result;
  } cases[] = {
      {"A:\\DISK1\\shared.dll", 2 | 4 | 8, true, "C:\\WINDOWS\\SYSTEM\\SHARED.DLL"},
      {"shared.dll", 8, true, "C:\\BIN\\SHARED.DLL"},
      {"SHARED.DLL", 2, false, "unchanged"},
      {"tool.exe", 1 | 2 | 4 | 8, true, "C:\\BIN\\TOOL.EXE"},
      {"X:\\local.txt", 1 | 8, true, "LOCAL.TXT"},
      {"local.txt", 8, false, "unchanged"},
  };
  for (const auto& c : cases) {
    // A failed search must leave the caller's text as it was.
    std::string result = "unchanged";
    EXPECT_EQ(LocateFile(result, c.path, c.places), c.found) << c.path;
    EXPECT_EQ(result, c.result) << c.path;
  }
}

TEST(BuildDirPath, CreatesEachLevel) {
  TempPrefix p;
  EXPECT_EQ(BuildDirPath("C:\\ONE\\TWO\\THREE"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(p.c() / "ONE" / "TWO" / "THREE"));
  // Levels that already exist are no error, so the same path can be built again, in other case and
  // with a trailing backslash.
  EXPECT_EQ(BuildDirPath("c:\\one\\two\\three\\"), 0);
  EXPECT_EQ(BuildDirPath("C:\\"), 0);
  // A file where a directory is needed stops the build with 5, access denied.
  p.Write("drive_c/ONE/BLOCK", "file in the way");
  EXPECT_EQ(BuildDirPath("C:\\ONE\\BLOCK\\DEEPER"), 5);
  EXPECT_EQ(LastDosError, 5);
  // For a missing drive the bare root gives 3, while a directory below it gives 15, invalid drive.
  EXPECT_EQ(BuildDirPath("Q:\\"), 3);
  EXPECT_EQ(BuildDirPath("Q:\\DIR"), 15);
  EXPECT_EQ(BuildDirPath("R:\\DIR"), 19);
  EXPECT_EQ(BuildDirPath("D:\\DIR"), 5);
}

class CopyDiskFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 70000 bytes are more than a 16-bit length can hold and more than the 4096 free on E:, so one
    // file serves both the large copy and the full disk.
    p.Write("drive_c/SRC/DATA.BIN", std::string(70000, 'd'));
    p.Write("drive_c/SRC/EMPTY.TXT", "");
    for (const char* f : {"C:\\SRC\\DATA.BIN", "C:\\SRC\\EMPTY.TXT"}) {
      auto h = p.machine().OpenFile(f, platform::dos::kOpenReadWrite);
      // Both sources get a known date, so a copy that carries it over can be told from one stamped
      // with the time of copying.
      p.machine().SetFileTime(h.value, stamp);
      p.machine().CloseFile(h.value);
    }
  }
  // No file of the copy's temporary names is left behind.
  int FilesIn(const std::filesystem::path& dir) {
    int n = 0;
    // Counts files and subdirectories of dir alike, but does not descend into them.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
  }

  TempPrefix p;
  platform::dos::DateTime stamp{platform::dos::PackDate(1994, 6, 30), platform::dos::PackTime(17, 45, 12)};
};

TEST_F(CopyDiskFileTest, CopiesContentAndDateTime) {
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\DATA.BIN", "C:\\DATA.BIN"), 0);
  EXPECT_EQ(std::filesystem::file_size(p.c() / "DATA.BIN"), 70000u);
  EXPECT_EQ(FileDateTime("C:\\DATA.BIN"), stamp.Packed());
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\EMPTY.TXT", "C:\\EMPTY.TXT"), 0);
  EXPECT_EQ(std::filesystem::file_size(p.c() / "EMPTY.TXT"), 0u);
  EXPECT_EQ(FileDateTime("C:\\EMPTY.TXT"), stamp.Packed());
  // An existing destination is replaced as a whole: its 8 bytes give way to 70000.
  p.Write("drive_c/OLD.BIN", "previous");
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\DATA.BIN", "C:\\OLD.BIN"), 0);
  EXPECT_EQ(std::filesystem::file_size(p.c() / "OLD.BIN"), 70000u);
  EXPECT_EQ(FilesIn(p.c()), 5);  // SRC, WINDOWS and the three copies
}

TEST_F(CopyDiskFileTest, OntoItselfChangesNothing) {
  // The other spelling names the source itself. The result is 6000 and not a DOS error, and the
  // source must keep content and date; opening it as a destination would have emptied it.
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\DATA.BIN", "c:\\src\\data.bin"), 6000);
  EXPECT_EQ(std::filesystem::file_size(p.c() / "SRC" / "DATA.BIN"), 70000u);
  EXPECT_EQ(FileDateTime("C:\\SRC\\DATA.BIN"), stamp.Packed());
}

TEST_F(CopyDiskFileTest, FullDiskLeavesNoFile) {
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\DATA.BIN", "E:\\DATA.BIN"), 30);
  EXPECT_EQ(FilesIn(p.root() / "ramdisk"), 0);
  // The space taken by the broken-off copy must be given back, so the figure returns to the
  // configured 4096. The empty file needs no data space and still fits.
  EXPECT_EQ(BytesFreeOnDrive(5), 4096);
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\EMPTY.TXT", "E:\\EMPTY.TXT"), 0);
}

TEST_F(CopyDiskFileTest, FailedCopyKeepsAnExistingDestination) {
  p.Write("ramdisk/DATA.BIN", "keep me");
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\DATA.BIN", "E:\\DATA.BIN"), 30);
  // The old 7 bytes must still be there, and the single entry shows that no partial copy was left
  // beside them.
  EXPECT_EQ(std::filesystem::file_size(p.root() / "ramdisk" / "DATA.BIN"), 7u);
  EXPECT_EQ(FilesIn(p.root() / "ramdisk"), 1);
}

TEST_F(CopyDiskFileTest, ErrorCodes) {
  // A missing source file gives 2 and a missing directory on either side gives 3. A directory as
  // destination and the CD-ROM D: both give 5, the write-protected R: 19, the missing drive Q: 15
  // and the empty drive G: 21.
  struct Case {
    const char* source;
    const char* dest;
    int result;
  } cases[] = {
      {"C:\\SRC\\NONE.BIN", "C:\\X.BIN", 2},
      {"C:\\NODIR\\NONE.BIN", "C:\\X.BIN", 3},
      {"C:\\SRC\\DATA.BIN", "C:\\NODIR\\X.BIN", 3},
      {"C:\\SRC\\DATA.BIN", "C:\\WINDOWS", 5},
      {"C:\\SRC\\DATA.BIN", "R:\\X.BIN", 19},
      {"C:\\SRC\\DATA.BIN", "D:\\X.BIN", 5},
      {"C:\\SRC\\DATA.BIN", "Q:\\X.BIN", 15},
      {"C:\\SRC\\DATA.BIN", "G:\\X.BIN", 21},
  };
  for (const auto& c : cases) EXPECT_EQ(CopyDiskFile(c.source, c.dest), c.result) << c.source << " " << c.dest;
  p.Write("drive_c/RO.BIN", "ro");
  // The read-only attribute protects an existing destination: the copy is refused with 5 and the 2
  // bytes stay.
  ChangeAttributes("C:\\RO.BIN", platform::dos::kAttrReadOnly);
  EXPECT_EQ(CopyDiskFile("C:\\SRC\\DATA.BIN", "C:\\RO.BIN"), 5);
  EXPECT_EQ(std::filesystem::file_size(p.c() / "RO.BIN"), 2u);
  // After all these failures no handle may still be open, neither of a source nor of a
  // destination.
  EXPECT_EQ(p.machine().OpenHandleCount(), 0);
}

TEST(DosFileWrappers, SetLastDosError) {
  TempPrefix p;
  LastDosError = 99;
  EXPECT_EQ(DosFileOpen("C:\\NONE.TXT", 0), -1);
  EXPECT_EQ(LastDosError, 2);
  int h = DosFileCreate("C:\\NEW.TXT", 0);
  ASSERT_GE(h, 0);
  // A successful call clears the error left by the failed open before it.
  EXPECT_EQ(LastDosError, 0);
  EXPECT_EQ(DosFileWrite(h, "abcdef", 6), 6);
  // Six bytes were written, so reading from offset 2 gives the 4 that are left. The zeroed buffer
  // ends the text for the string comparison, and the next read returns 0 for end of file, not -1.
  EXPECT_EQ(DosFileSeek(h, 2, 0), 2);
  char buf[8] = {};
  EXPECT_EQ(DosFileRead(h, buf, 8), 4);
  EXPECT_STREQ(buf, "cdef");
  EXPECT_EQ(DosFileRead(h, buf, 8), 0);
  std::uint32_t stamp = 0;
  EXPECT_EQ(DosGetFileDateTime(h, stamp), 0);
  EXPECT_NE(stamp, 0u);
  EXPECT_EQ(DosFileClose(h), 0);
  // A handle is valid for one close only; the second gives error 6, invalid handle, and so does a
  // read after it.
  EXPECT_EQ(DosFileClose(h), -1);
  EXPECT_EQ(LastDosError, 6);
  EXPECT_EQ(DosFileRead(h, buf, 8), -1);
  LastDosError = 99;
  EXPECT_EQ(RemoveFile("C:\\NONE.TXT"), 2);
  EXPECT_EQ(LastDosError, 99);  // RemoveFile leaves it alone
  EXPECT_EQ(RemoveFile("C:\\NEW.TXT"), 0);
}

// The operations under the wrappers: every failure comes back as its DOS code in the result, and
// the last DOS error is left alone.
TEST(DosFileOperations, FailuresCarryTheirCode) {
  TempPrefix p;
  platform::dos::Machine& m = p.machine();
  p.Write("drive_c/FILE.TXT", "abc");
  // Stays open through the whole table, because the rows for an unknown seek origin and for
  // writing to a file opened for reading need a valid handle.
  auto reading = m.OpenFile("C:\\FILE.TXT", platform::dos::kOpenRead);
  ASSERT_TRUE(reading.ok());
  std::byte buffer[4] = {};
  FindState state;
  LastDosError = 99;
  // The calls run while the array is being filled, top to bottom, so they are all done before the
  // first comparison. The final check of LastDosError therefore covers every row.
  const struct {
    const char* what;
    platform::dos::ErrorCode code;
    platform::dos::ErrorCode expected;
  } cases[] = {
      {"open, no such file", m.OpenFile("C:\\NONE.TXT", 0).error, 2},
      {"open, no such directory", m.OpenFile("C:\\NODIR\\FILE.TXT", 0).error, 3},
      {"open, no such drive", m.OpenFile("Q:\\FILE.TXT", 0).error, 15},
      {"open, no disk in the drive", m.OpenFile("G:\\FILE.TXT", 0).error, 21},
      {"create, write-protected disk", m.CreateFile("R:\\NEW.TXT", 0).error, 19},
      {"create, no such directory", m.CreateFile("C:\\NODIR\\NEW.TXT", 0).error, 3},
      {"seek, unknown origin", m.SeekFile(reading.value, 0, 3).error, 1},
      {"seek, closed handle", m.SeekFile(99, 0, platform::dos::kSeekStart).error, 6},
      {"read, closed handle", m.ReadFile(99, buffer).error, 6},
      {"write, file open for reading", m.WriteFile(reading.value, buffer).error, 5},
      {"date and time, closed handle", DosHandleDateTime(m, 99).error, 6},
      {"set date and time, closed handle", SetDosHandleDateTime(m, 99, 0), 6},
      {"close, closed handle", m.CloseFile(99), 6},
      {"delete, no such file", m.DeleteFile("C:\\NONE.TXT"), 2},
      {"make directory, name taken", m.MakeDirectory("C:\\FILE.TXT"), 5},
      {"find, nothing matches", FindFirstDosFile(m, "C:\\*.XYZ", 0x27, state).error, 18},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
  EXPECT_EQ(LastDosError, 99);
  EXPECT_EQ(m.CloseFile(reading.value), 0);
}

// The operations act on the machine they are handed, not on the current one.
TEST(DosFileOperations, WorkOnTheMachineGiven) {
  TempPrefix p;
  std::filesystem::create_directories(p.root() / "other" / "c");
  // The stream is a temporary that closes at the end of the statement, so the drive list is fully
  // on disk before Machine::Open reads it.
  std::ofstream(p.root() / "other" / "drives.ini") << "[C]\npath=c\ntype=fixed\n";
  auto other = platform::dos::Machine::Open(p.root() / "other");
  ASSERT_TRUE(other);
  auto created = other->CreateFile("C:\\NEW.TXT", 0);
  ASSERT_TRUE(created.ok());
  const std::byte data[3] = {std::byte{'a'}, std::byte{'b'}, std::byte{'c'}};
  EXPECT_EQ(other->WriteFile(created.value, data).value, 3u);
  const std::uint32_t stamp =
      platform::dos::DateTime{platform::dos::PackDate(1994, 5, 6), platform::dos::PackTime(7, 8, 10)}.Packed();
  // The date is set after the write and before the close, and the search below must find exactly
  // this stamp.
  EXPECT_EQ(SetDosHandleDateTime(*other, created.value, stamp), 0);
  EXPECT_EQ(other->CloseFile(created.value), 0);
  EXPECT_EQ(other->MakeDirectory("C:\\DIR"), 0);

  EXPECT_TRUE(std::filesystem::is_directory(p.root() / "other" / "c" / "DIR"));
  // Both machines have a C: drive, so a call that went to the current machine by mistake would
  // have put the file here.
  EXPECT_FALSE(std::filesystem::exists(p.c() / "NEW.TXT"));
  FindState state;
  auto found = FindFirstDosFile(*other, "C:\\NEW.TXT", 0x27, state);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value.size, 3u);
  EXPECT_EQ(found.value.dateTime, stamp);
  EXPECT_EQ(other->DeleteFile("C:\\NEW.TXT"), 0);
  EXPECT_FALSE(std::filesystem::exists(p.root() / "other" / "c" / "NEW.TXT"));
}

}  // namespace
}  // namespace installer
