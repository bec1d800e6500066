#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/drive_config.h"
#include "platform/dos/name_index.h"

// The emulated DOS machine: drive letters over host directories, a current drive and a
// current directory per drive, file handles, find-first/find-next, attributes, an
// environment and temporary names.
//
// Paths are DOS paths ("C:\WINDOWS\WIN.INI", "..\FOO.TXT", "B:NAME"); "/" also separates.
// A component resolves to the host entry of that exact name, else to the first entry (in
// sorted order) whose name, upper-cased, equals it, else to the first whose name cut to 8.3
// and upper-cased equals it. New files and directories take the name as written. No path
// resolves outside its drive's host directory, symbolic links included; only a drive whose
// host directory is "/" reaches the whole host.
//
// The machine is single-threaded, like the program it serves: use it from one thread only.
namespace dos {

struct FindData {
  std::uint8_t attributes = 0;
  DateTime stamp;
  std::uint32_t size = 0;
  std::string name;  // 8.3, at most 12 characters
};

// The matches of one find-first, handed out one at a time by FindNext.
struct FindState {
  std::vector<FindData> matches;
  std::size_t next = 0;
};

// Where a DOS path leads on the host.
struct ResolvedPath {
  char drive = 0;                // the letter whose directory holds the path (mapped letters resolved)
  std::filesystem::path host;    // host path; its last component may not exist
  bool exists = false;
  bool isDirectory = false;
  bool isDriveRoot = false;
};

class Machine {
 public:
  // Opens (and creates with defaults on first use) the machine in a prefix directory:
  // drives.ini, drive_c, the Windows and System directories with empty WIN.INI and PROGMAN.INI.
  static std::unique_ptr<Machine> Open(const std::filesystem::path& prefix);
  // A machine with the given drives and no prefix files (tests).
  static std::unique_ptr<Machine> WithDrives(std::vector<DriveConfig> drives, const std::filesystem::path& prefix);
  // $VARNHOLT_PREFIX, else $HOME/.local/share/varnholt; empty when neither is set.
  static std::filesystem::path DefaultPrefix();

  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const std::filesystem::path& Prefix() const { return prefix_; }

  // Drives. Letters may be given in either case.
  const DriveConfig* Drive(char letter) const;
  bool DriveExists(char letter) const;
  // The drive's host directory exists (a disk is in the drive).
  bool DriveReady(char letter) const;
  std::vector<char> DriveLetters() const;
  // The letter a mapped drive stands for; the letter itself otherwise (upper case).
  char PhysicalDrive(char letter) const;
  // Free bytes: the configured figure, else the file system's, capped at 0x7FFFFFFF.
  std::optional<std::uint32_t> BytesFree(char letter) const;

  // Current drive and directories. A directory is given without drive and leading backslash.
  char CurrentDrive() const { return currentDrive_; }
  ErrorCode SetCurrentDrive(char letter);
  std::string CurrentDirectory(char letter) const;
  ErrorCode ChangeDirectory(std::string_view path);

  // The full DOS form of a path: drive, backslash, components; "." dropped, ".." never climbs
  // above the root; nothing is cut or upper-cased here.
  std::string FullPath(std::string_view path) const;
  Result<ResolvedPath> Resolve(std::string_view path) const;
  // The DOS path of a host path: under the drive whose directory holds it (the host-root drive
  // last); empty when no drive holds it. Components are short names where those lead back to
  // the same entry, else the host names.
  std::string HostToDos(const std::filesystem::path& host) const;

  std::string WindowsDirectory() const { return "C:\\WINDOWS"; }
  std::string SystemDirectory() const { return "C:\\WINDOWS\\SYSTEM"; }

  // The environment as "NAME=value" strings; PATH, TEMP and TMP hold DOS paths.
  const std::vector<std::string>& Environment() const { return environment_; }
  void SetEnvironment(std::vector<std::string> environment) { environment_ = std::move(environment); }
  // Value of a variable; the name is compared with exact case.
  std::optional<std::string> EnvironmentValue(std::string_view name) const;
  // Creates a new empty file "~PPPXXXX.TMP" in the TEMP directory (else C:\) and returns its DOS path.
  Result<std::string> TempFileName(std::string_view prefix);

  // File handles (from 5 up; at most 250 open).
  Result<int> OpenFile(std::string_view path, int mode);
  Result<int> CreateFile(std::string_view path, std::uint8_t attributes);
  // Creates a file only where no entry of that name exists, not even a dangling link
  // (kAccessDenied when one does): the way to make a temporary file in a shared folder.
  Result<int> CreateNewFile(std::string_view path, std::uint8_t attributes);
  ErrorCode CloseFile(int handle);
  Result<std::uint32_t> ReadFile(int handle, std::span<std::byte> buffer);
  // A write that finds the disk full stores what fits and reports the shorter count.
  // A write of zero bytes sets the file's length to the current position.
  Result<std::uint32_t> WriteFile(int handle, std::span<const std::byte> data);
  Result<std::uint32_t> SeekFile(int handle, std::int32_t offset, int origin);
  Result<DateTime> GetFileTime(int handle) const;
  ErrorCode SetFileTime(int handle, DateTime stamp);
  int OpenHandleCount() const;

  // Directory and attribute services.
  ErrorCode DeleteFile(std::string_view path);
  ErrorCode MakeDirectory(std::string_view path);
  ErrorCode RemoveDirectory(std::string_view path);
  ErrorCode RenameFile(std::string_view from, std::string_view to);
  // Creates a new empty file of a unique name in the directory of `path` and opens it
  // read-write; `tempPath` receives its DOS path. For writing a file whole and then
  // putting it in place with ReplaceFile.
  Result<int> CreateTempBeside(std::string_view path, std::string& tempPath);
  // Renames `from` over `to` in one step, replacing an existing file of that name.
  ErrorCode ReplaceFile(std::string_view from, std::string_view to);
  Result<std::uint8_t> GetAttributes(std::string_view path) const;
  ErrorCode SetAttributes(std::string_view path, std::uint8_t attributes);
  // Errors: 3 when the directory is missing, 15 no such drive, 21 no disk, 18 no match.
  // Attributes: normal files always; hidden, system and directories when asked for;
  // exactly 0x08 gives the volume label only.
  Result<FindData> FindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state) const;
  Result<FindData> FindNext(FindState& state) const;
  // Device and inode of an existing path, for telling whether two paths are one file.
  Result<std::pair<dev_t, ino_t>> FileIdentity(std::string_view path) const;

  // Subtracts growth from (or adds released bytes to) a drive's configured free figure.
  void AccountBytes(char drive, std::int64_t grown);

 private:
  Result<int> CreateFileAt(std::string_view path, std::uint8_t attributes, bool mustBeNew);
  struct OpenFileEntry;
  Machine(std::vector<DriveConfig> drives, std::filesystem::path prefix);
  void ImportHostState();
  void CreateWindowsDirectories();
  std::optional<std::filesystem::path> DriveRootOf(char letter) const;
  // `found`, when given, receives the stat of an existing path (a link's target).
  Result<ResolvedPath> ResolveFull(std::string_view full, struct stat* found = nullptr) const;
  // The host entry of `dir` that a component names (see above), with its lstat in `entry`.
  std::optional<std::string> FindEntry(const std::filesystem::path& dir, const struct stat& dirStat,
                                       const std::string& component, struct stat& entry) const;
  // The entries of a directory, in sorted order, that a find-first of namePart has to look at.
  std::vector<std::string> FindCandidates(const std::filesystem::path& dir, const struct stat& dirStat,
                                          const std::string& namePart) const;
  bool Contained(char drive, const std::filesystem::path& host) const;
  // The drive's host directory with every link resolved; empty while it does not exist.
  const std::string& CanonicalRoot(char drive) const;
  ErrorCode CheckWritable(char drive) const;
  bool HandleTableFull() const;
  // Takes ownership of hostFd and gives it the lowest free DOS handle.
  int AdoptHandle(int hostFd, const ResolvedPath& where);
  OpenFileEntry* Entry(int handle);
  const OpenFileEntry* Entry(int handle) const;
  std::uint8_t AttributesOfHost(const std::filesystem::path& host, const struct stat& st) const;
  void StoreExtraAttributes(const struct stat& st, const std::filesystem::path& host, std::uint8_t bits);

  std::filesystem::path prefix_;
  std::vector<DriveConfig> drives_;
  char currentDrive_ = 'C';
  std::map<char, std::string> currentDirs_;
  std::vector<std::string> environment_;
  std::map<int, std::unique_ptr<OpenFileEntry>> handles_;
  std::map<char, std::uint64_t> freeBudget_;
  // Hidden, system and archive bits that the host cannot hold, by device and inode.
  std::map<std::pair<dev_t, ino_t>, std::uint8_t> extraAttributes_;
  unsigned tempCounter_ = 0;
  std::string configuredPath_;  // PATH entries from drives.ini
  mutable NameIndex names_;
  mutable std::map<char, std::string> canonicalRoots_;
};

// The machine the installer runs on: opened from DefaultPrefix() on first use.
Machine& CurrentMachine();
// Replaces the current machine (tests, or a program that chose another prefix).
void InstallMachine(std::unique_ptr<Machine> machine);

}  // namespace dos
