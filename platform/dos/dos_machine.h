#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "platform/dos/held_directory.h"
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
// A path resolves once, into a held directory and the host name of its last component, and
// every change acts relative to that directory (see held_directory.h): no path is walked a
// second time between a check and the act it guards. A last component that is a symbolic link
// is deleted, replaced or renamed as the link itself, and never written through; reading
// through a link that stays on the drive works.
//
// Folders that an installation owns (its application directory, its staging folders) are
// contained: at and below them no symbolic link is followed, read through, written through,
// replaced or deleted, wherever it points. A path that meets one fails (kAccessDenied), and
// LinkNotFollowed names the link. Paths a user configures, and folders above a contained one,
// keep the drive-level rule.
//
// The machine is single-threaded, like the program it serves: use it from one thread only.
namespace platform::dos {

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

// A DOS path's directory, held open, and the host name of its last component there: the name
// it has, or the name as written when there is no such entry.
struct HeldName {
  UniqueFd directory;
  std::string name;
  char drive = 0;
  bool exists = false;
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
  // The size that a file opened by OpenFile had when it was opened, without a look at the host
  // (nothing for other handles): a reader that meets a short read exactly there has met the
  // end, and need not ask again to learn of a failing disk.
  std::optional<std::uint64_t> SizeWhenOpened(int handle) const;
  int OpenHandleCount() const;

  // Directory and attribute services.
  ErrorCode DeleteFile(std::string_view path);
  // Deletes the regular file at `path` only when `stillAsChecked` agrees, handed a read-only
  // descriptor of the very file that is then deleted: the check and the deletion go through one
  // walk of the path and one held directory. False (nothing deleted) when the check said no or the
  // entry changed in between.
  Result<bool> DeleteFileIf(std::string_view path, const std::function<bool(int fd)>& stillAsChecked);
  ErrorCode MakeDirectory(std::string_view path);
  ErrorCode RemoveDirectory(std::string_view path);
  ErrorCode RenameFile(std::string_view from, std::string_view to);
  // Creates a new empty file of a unique name in the directory of `path` and opens it
  // read-write; `tempPath` receives its DOS path. For writing a file whole and then
  // putting it in place with ReplaceFile.
  Result<int> CreateTempBeside(std::string_view path, std::string& tempPath);
  // Removes the marked temporaries ("~" names) that dead runs left in a directory, each checked
  // and removed relative to the directory as it resolved, so a folder swapped for a link is never
  // swept through. A directory that does not resolve is left alone.
  void RemoveLeftoversIn(std::string_view directory) const;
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

  // The whole content of a regular file, read through a link that stays on its drive; at most
  // `limit` bytes (kAccessDenied beyond).
  Result<std::string> ReadWholeFile(std::string_view path, std::size_t limit = 64u << 20) const;
  // The full DOS path of the file that a symbolic link at `path` leads to; the full path itself
  // when it is no link. kAccessDenied for a link that leads off its drive or nowhere.
  Result<std::string> LinkTarget(std::string_view path) const;
  // Gives an open file the permission bits and owner of the file at `like` (as far as this user
  // may): a file written whole to replace another keeps what the old one had.
  ErrorCode TakeModeAndOwner(int handle, std::string_view like);
  // The directory of a path, held open, and its last component's host name: for a writer that
  // keeps files of its own beside a DOS file (a lock file) and must act relative to the same
  // directory for as long as it keeps them.
  Result<HeldName> HoldName(std::string_view path) const;

  // Makes the folder at `path` (which need not exist yet) contained, by its full path and, once
  // it exists as a directory, by its identity. Stays for the machine's life.
  void ContainFolder(std::string_view path);
  // The full DOS path of the link that makes `path` fail because it lies at or below a
  // contained folder; empty when the path meets no such link.
  std::string LinkNotFollowed(std::string_view path) const;

  // While a Batch lives, the machine takes the directories it holds and the names it has indexed
  // as they are, instead of asking the host for other processes' changes on every call: the
  // checks and the copy of one installed file then cost a few system calls. Its own changes are
  // applied as it makes them; other processes' changes are seen once the last Batch ends. Nothing
  // a Batch keeps can make a call act outside the directories it resolved to. Not for a wait on
  // something outside to change (a disk being inserted).
  class Batch {
   public:
    explicit Batch(Machine& machine);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Machine& machine_;
  };

  // Subtracts growth from (or adds released bytes to) a drive's configured free figure.
  void AccountBytes(char drive, std::int64_t grown);

 private:
  // A DOS path resolved into the directory that holds its last component and that component's
  // host name there; the entry's lstat when it exists. For the drive root, the root itself.
  struct Located {
    char drive = 0;  // physical
    std::shared_ptr<HeldDirectory> dir;
    std::string name;  // empty for the drive root
    bool exists = false;
    bool isDriveRoot = false;
    bool contained = false;  // the entry lies at or below a contained folder
    struct stat st {};

    bool isLink() const { return exists && S_ISLNK(st.st_mode); }
    bool isDirectory() const { return exists && S_ISDIR(st.st_mode); }
    int dirFd() const { return dir->fd.get(); }
    std::filesystem::path host() const { return isDriveRoot ? dir->host : dir->host / name; }
  };
  // A link followed to an entry of its own drive: an O_PATH descriptor and its stat.
  struct Followed {
    UniqueFd fd;
    struct stat st {};
  };

  struct OpenFileEntry;
  Machine(std::vector<DriveConfig> drives, std::filesystem::path prefix);
  void ImportHostState();
  void CreateWindowsDirectories();
  std::optional<std::filesystem::path> DriveRootOf(char letter) const;

  // Path resolution (path_resolution.cpp).
  // What a walk found out beside the directory it holds: whether that directory is contained,
  // and the DOS path of a link it refused to follow.
  struct WalkReport {
    bool contained = false;
    std::string refusedLink;
  };
  // Resolves a full DOS path; the last component is looked up, never followed. A link as the
  // last component of a contained path fails the path.
  Result<Located> Locate(std::string_view full, WalkReport* report = nullptr) const;
  // Resolves a full DOS path that names a directory, and holds that directory.
  Result<std::shared_ptr<HeldDirectory>> LocateDirectory(std::string_view full) const;
  // The drive's held root and the components below it, once the path has been checked.
  Result<std::shared_ptr<HeldDirectory>> WalkDirectories(std::string_view full, std::vector<std::string>& parts,
                                                         std::size_t count, WalkReport* report = nullptr) const;
  // With followLinks false, a link under the component fails (kAccessDenied) and sets *isLink.
  Result<std::shared_ptr<HeldDirectory>> OpenChild(const std::shared_ptr<HeldDirectory>& parent,
                                                   const std::string& component, char drive, bool followLinks,
                                                   bool* isLink) const;
  // The full path (upper case) or the identity is one of a contained folder.
  bool ContainedByName(std::string_view upperFull) const;
  bool ContainedById(const struct stat& st) const;
  // The entry of a located link, followed when it stays on the drive.
  Result<Followed> FollowLink(const HeldDirectory& dir, const std::string& name, char drive) const;
  // `found`, when given, receives the stat of an existing path (a link's target).
  Result<ResolvedPath> ResolveFull(std::string_view full, struct stat* found = nullptr) const;
  // The host entry of `dir` that a component names (see above), with its lstat in `entry`.
  std::optional<std::string> FindEntry(const HeldDirectory& dir, const std::string& component,
                                       struct stat& entry) const;
  // The descriptor lies below the drive's host directory.
  bool HeldWithin(char drive, int fd) const;
  // The drive's host directory with every link resolved; empty while it does not exist.
  const std::string& CanonicalRoot(char drive) const;

  // Handles and files (handle_table.cpp).
  Result<int> CreateFileAt(std::string_view path, std::uint8_t attributes, bool mustBeNew);
  // An existing regular file opened with these flags: under its own name, or for reading through
  // a link that stays on the drive.
  Result<UniqueFd> OpenExisting(const Located& at, int flags, struct stat* opened = nullptr) const;
  // A new file of the name that stem, four hex digits and ".TMP" give, the first free one from
  // the process id on; no entry of that name, not even a dangling link, is ever opened.
  Result<UniqueFd> CreateUniqueFile(HeldDirectory& dir, const std::string& stem, int access, std::string& name);
  ErrorCode CheckWritable(char drive) const;
  bool HandleTableFull() const;
  // Takes ownership of hostFd and gives it the lowest free DOS handle.
  int AdoptHandle(int hostFd, char drive, std::filesystem::path host);
  OpenFileEntry* Entry(int handle);
  const OpenFileEntry* Entry(int handle) const;

  // Attributes (attributes.cpp). `xattrPath` names the entry for the extended attribute; the
  // descriptor, when not -1, is used instead.
  // Tells the kept directories and the name index about a name this machine made or removed.
  void NoteAdded(HeldDirectory& dir, const std::string& name) const;
  void NoteRemoved(HeldDirectory& dir, const std::string& name) const;

  std::uint8_t AttributesOf(std::string_view hostName, const struct stat& st, const std::string& xattrPath) const;
  void StoreExtraAttributes(const struct stat& st, int fd, const std::string& xattrPath, std::uint8_t bits);
  // The same for a file this machine has just made, which has no stored bits yet: nothing is
  // stored when the bits are those it shows without any.
  void StoreNewFileAttributes(const struct stat& st, int fd, std::string_view hostName, std::uint8_t bits);

  // Find-first (find_files.cpp): the entries of a directory, in sorted order, that a find-first
  // of namePart has to look at.
  std::vector<std::string> FindCandidates(const HeldDirectory& dir, const std::string& namePart) const;

  std::filesystem::path prefix_;
  std::vector<DriveConfig> drives_;
  char currentDrive_ = 'C';
  std::map<char, std::string> currentDirs_;
  std::vector<std::string> environment_;
  std::map<int, std::unique_ptr<OpenFileEntry>> handles_;
  std::map<char, std::uint64_t> freeBudget_;
  // Hidden, system and archive bits that the host cannot hold, by device and inode.
  std::map<std::pair<dev_t, ino_t>, std::uint8_t> extraAttributes_;
  // Files seen without stored bits, with their change time then: a stored attribute changes it.
  mutable std::map<std::pair<dev_t, ino_t>, struct timespec> withoutExtra_;
  unsigned tempCounter_ = 0;
  int batches_ = 0;
  std::string configuredPath_;  // PATH entries from drives.ini
  mutable NameIndex names_;
  mutable DirectoryCache directories_;
  mutable std::map<char, std::string> canonicalRoots_;
  std::vector<std::string> containedNames_;  // full DOS paths, upper case
  mutable std::vector<std::pair<dev_t, ino_t>> containedIds_;
};

// The machine that the support library's published wrappers (the DOS file wrappers and queries,
// the profile functions without a machine) act on, for callers that hold none; nullptr until a
// program or a test makes one current. Nothing is opened here: a prefix is opened only by the
// program that chooses it, and the installer's own code is handed the machine it works on.
Machine* CurrentMachine();
void InstallMachine(std::unique_ptr<Machine> machine);

}  // namespace platform::dos
