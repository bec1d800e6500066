/*
 * Answers questions about files, directories and free space, and creates directories and copies
 * files, on a given Machine or on the published one. Most path questions rest on one of two
 * helpers: LookUp fetches a directory record, and PathState tells directory, file and missing path
 * apart. The helpers in the unnamed namespace return their codes, except LookUpSettled, which
 * writes LastDosError; this lets FileInUse and LocateFile probe paths without changing it.
 * CopyDiskFile works through a temporary file, and HandleGuard closes its handles on every way
 * out.
 */
#include "installer/support/file_ops.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <memory>
#include <new>
#include <span>
#include <sstream>

#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer {

namespace {

using platform::dos::ErrorCode;
using platform::dos::Machine;

// DOS attribute masks for find-first. kFindFiles is kFindAll without 0x10, the directory bit, so
// DiskFileSize does not match directories; kFindForState is kFindAll without 0x08, the volume
// label bit, so a label is not taken for a file.
constexpr std::uint8_t kFindForState = 0x37;
constexpr std::uint8_t kFindAll = 0x3F;
constexpr std::uint8_t kFindFiles = 0x2F;

// Find-first with "no more files" reported as "file not found".
DosResult<FileInfo> LookUp(Machine& machine, std::string_view path, std::uint8_t attributes) {
  FindState state;
  auto found = FindFirstDosFile(machine, path, attributes, state);
  if (found.error == platform::dos::kNoMoreFiles) return DosResult<FileInfo>::Fail(platform::dos::kFileNotFound);
  return found;
}

// LookUp for the queries: the code goes to LastDosError; an empty record when not found.
FileInfo LookUpSettled(Machine& machine, std::string_view path, std::uint8_t attributes) {
  auto found = LookUp(machine, path, attributes);
  LastDosError = found.error;
  return found.ok() ? found.value : FileInfo{};
}

// 1 for an existing directory or a drive root, 0 for an existing file or a pattern that matches;
// else why the path is missing.
DosResult<std::int16_t> PathState(Machine& machine, std::string_view path) {
  using State = DosResult<std::int16_t>;
  // The tests below rely on the expanded form, which starts with the drive letter.
  std::string full = ExpandPath(machine, path);
  if (!machine.DriveExists(full[0])) return State::Fail(platform::dos::kInvalidDrive);
  // A root such as "C:\" has no directory entry of its own that a search could find, so it is
  // answered before the search.
  if (full.size() == 3 && full[1] == ':' && full[2] == '\\') return State::Of(1);
  // The backslash is removed for the search but remembered for the error: when nothing matches,
  // "C:\DATA\" gives path not found and "C:\DATA" gives file not found.
  const bool trailing = full.back() == '\\';
  if (trailing) full.pop_back();
  FindState state;
  auto found = FindFirstDosFile(machine, full, kFindForState, state);
  if (found.ok()) {
    // A pattern counts as 0 even when its first match is a directory, since it does not name that
    // directory.
    return State::Of((found.value.attributes & platform::dos::kAttrDirectory) != 0 && !HasWildcard(full) ? 1 : 0);
  }
  if (found.error != platform::dos::kNoMoreFiles) return State::Fail(found.error);
  return State::Fail(trailing ? platform::dos::kPathNotFound : platform::dos::kFileNotFound);
}

bool IsDirectory(Machine& machine, std::string_view path) {
  auto state = PathState(machine, path);
  return state.ok() && state.value == 1;
}

// Also true for a wildcard pattern that matches something, because PathState gives 0 for it.
bool IsExistingFile(Machine& machine, std::string_view path) {
  auto state = PathState(machine, path);
  return state.ok() && state.value == 0;
}

// Creates the levels from the root downwards, since a directory can only be made inside an
// existing one. It stops at the first failure, and levels already made stay on the disk.
ErrorCode BuildDirectories(Machine& machine, std::string_view path) {
  if (IsDirectory(machine, path)) return platform::dos::kOk;
  std::string full = ExpandPath(machine, path);
  if (!full.empty() && full.back() == '\\') full.pop_back();
  // Anything shorter than four characters has no name after the root: "C:\" has just become "C:".
  if (full.size() < 4) return platform::dos::kPathNotFound;
  auto makeLevel = [&machine](const std::string& level) -> ErrorCode {
    return IsDirectory(machine, level) ? platform::dos::kOk : machine.MakeDirectory(level);
  };
  // Starting at index 3 skips the root's backslash. For "C:\A\B\C" the loop handles "C:\A" and
  // "C:\A\B", and the return statement handles the full path.
  for (std::size_t pos = full.find('\\', 3); pos != std::string::npos; pos = full.find('\\', pos + 1)) {
    if (ErrorCode code = makeLevel(full.substr(0, pos))) return code;
  }
  return makeLevel(full);
}

bool IsSameFile(Machine& machine, std::string_view pathA, std::string_view pathB) {
  // The second is most often a new file, which the machine knows to be missing without asking the host.
  auto b = machine.FileIdentity(pathB);
  // A path that cannot be identified counts as a different file, so a destination that does not
  // exist yet does not stop a copy.
  if (!b.ok()) return false;
  auto a = machine.FileIdentity(pathA);
  return a.ok() && a.value == b.value;
}

// Looks for the file among this process's memory mappings. The comparison uses device and inode,
// not the name, so a file mapped under another path to it is found too.
bool LoadedAsModule(Machine& machine, std::string_view path) {
  auto r = machine.Resolve(path);
  if (!r.ok() || !r.value.exists) return false;
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return false;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device;
    unsigned long long inode = 0;
    // Mappings with no file behind them have inode 0 and are skipped, as are lines that do not
    // parse.
    if (!(fields >> range >> perms >> offset >> device >> inode) || inode == 0) continue;
    unsigned major = 0, minor = 0;
    // The device field is a pair of hexadecimal numbers: "08:02" is major 8, minor 2.
    if (std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2) continue;
    if (inode == st.st_ino && makedev(major, minor) == st.st_dev) return true;
  }
  return false;
}

}  // namespace

// PathState's value on success, otherwise -1 with the reason left in LastDosError.
std::int16_t FileState(Machine& machine, std::string_view path) {
  return SettleLastDosError(PathState(machine, path), std::int16_t{-1});
}

bool IsReadOnly(Machine& machine, std::string_view path) {
  return (AttributesOf(machine, path) & platform::dos::kAttrReadOnly) != 0;
}

// A failed lookup yields an empty record, so 0 can mean either no attributes or not found;
// LastDosError tells the two apart. IsReadOnly is therefore false for a missing file.
std::uint8_t AttributesOf(Machine& machine, std::string_view path) {
  return LookUpSettled(machine, path, kFindAll).attributes;
}

std::uint16_t ChangeAttributes(Machine& machine, std::string_view path, std::uint8_t attributes) {
  return SettleLastDosError(machine.SetAttributes(path, attributes));
}

std::uint32_t FileDateTime(Machine& machine, std::string_view path) {
  return LookUpSettled(machine, path, kFindAll).dateTime;
}

std::uint32_t DiskFileSize(Machine& machine, std::string_view path) {
  return LookUpSettled(machine, path, kFindFiles).size;
}

bool SameFile(Machine& machine, std::string_view pathA, std::string_view pathB) {
  return IsSameFile(machine, pathA, pathB);
}

bool FileInUse(Machine& machine, std::string_view path) {
  // Existence is tested first because a missing file would also fail to open and would then be
  // reported as in use.
  if (!IsExistingFile(machine, path)) return false;
  auto opened = machine.OpenFile(path, platform::dos::kOpenRead | platform::dos::kShareDenyAll);
  // Every failure of the deny-all open counts as in use, whatever its code.
  if (!opened.ok()) return true;
  // The handle served only as a probe. It is closed before the mappings are checked, so the query
  // leaves nothing open.
  machine.CloseFile(opened.value);
  return LoadedAsModule(machine, path);
}

bool LocateFile(Machine& m, std::string& result, std::string_view path, unsigned places) {
  // Only the name part is searched for, in upper case; a directory given in path plays no role.
  std::string name = platform::dos::AnsiUpper(NamePart(path));
  // Takes dir by value because AppendPath extends it into the full path. The result is assigned
  // only on a hit, which keeps it unchanged when every place fails.
  auto tryIn = [&](std::string dir) {
    AppendPath(dir, name);
    if (!IsExistingFile(m, dir)) return false;
    result = dir;
    return true;
  };
  if ((places & kLocateCurrentDir) != 0 && IsExistingFile(m, name)) {
    result = name;
    return true;
  }
  if ((places & kLocateWindowsDir) != 0 && tryIn(m.WindowsDirectory())) return true;
  if ((places & kLocateSystemDir) != 0 && tryIn(m.SystemDirectory())) return true;
  if ((places & kLocatePath) != 0) {
    std::string list = m.EnvironmentValue("PATH").value_or("");
    // Only the first 255 characters of PATH are searched; an entry that crosses this limit is
    // tried in its shortened form.
    if (list.size() > 255) list.resize(255);
    std::size_t start = 0;
    // Walks the entries between semicolons and skips empty ones: "C:\DOS;;D:\BIN" tries C:\DOS,
    // then D:\BIN. The last entry has no semicolon after it, and the break ends the loop there.
    while (start <= list.size()) {
      std::size_t end = list.find(';', start);
      std::string dir = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!dir.empty() && tryIn(dir)) return true;
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return false;
}

std::int32_t BytesFreeOnDrive(Machine& m, int drive) {
  // The range keeps the computed letter within A to Z: 3 gives 'C', 26 gives 'Z'.
  if (drive < 0 || drive > 26) return -1;
  char letter = drive == 0 ? m.CurrentDrive() : static_cast<char>('A' + drive - 1);
  auto free = m.BytesFree(letter);
  return free ? static_cast<std::int32_t>(*free) : -1;
}

std::uint16_t BuildDirPath(Machine& machine, std::string_view path) {
  return SettleLastDosError(BuildDirectories(machine, path));
}

std::int16_t FileState(std::string_view path) { return FileState(PublishedMachine(), path); }
bool IsReadOnly(std::string_view path) { return IsReadOnly(PublishedMachine(), path); }
std::uint8_t AttributesOf(std::string_view path) { return AttributesOf(PublishedMachine(), path); }
std::uint16_t ChangeAttributes(std::string_view path, std::uint8_t attributes) {
  return ChangeAttributes(PublishedMachine(), path, attributes);
}
std::uint32_t FileDateTime(std::string_view path) { return FileDateTime(PublishedMachine(), path); }
std::uint32_t DiskFileSize(std::string_view path) { return DiskFileSize(PublishedMachine(), path); }
bool SameFile(std::string_view pathA, std::string_view pathB) { return SameFile(PublishedMachine(), pathA, pathB); }
bool FileInUse(std::string_view path) { return FileInUse(PublishedMachine(), path); }
bool LocateFile(std::string& result, std::string_view path, unsigned places) {
  return LocateFile(PublishedMachine(), result, path, places);
}
std::int32_t BytesFreeOnDrive(int drive) { return BytesFreeOnDrive(PublishedMachine(), drive); }
std::uint16_t BuildDirPath(std::string_view path) { return BuildDirPath(PublishedMachine(), path); }

namespace {

// Frees the heap block of a copy in every case.
std::unique_ptr<std::byte[]> TakeCopyBuffer(std::uint32_t& size) {
  // Tries the larger block first and settles for half of it when memory is short. The nothrow form
  // gives null instead of an exception, so the caller can return a DOS code; size is set only
  // together with a block.
  for (std::uint32_t wanted : {32000u, 16000u}) {
    std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[wanted]);
    if (block) {
      size = wanted;
      return block;
    }
  }
  return nullptr;
}

// Closes a DOS handle on every return path.
class HandleGuard {
 public:
  HandleGuard(Machine& machine, int handle) : machine_(machine), handle_(handle) {}
  ~HandleGuard() { Close(); }
  // A copy of the guard would close the same handle a second time.
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  int get() const { return handle_; }
  // Can be called early when the result of closing matters, as the destructor drops that code.
  // Setting the handle to -1 turns any later call into a no-op that returns kOk.
  ErrorCode Close() {
    ErrorCode code = platform::dos::kOk;
    if (handle_ >= 0) code = machine_.CloseFile(handle_);
    handle_ = -1;
    return code;
  }

 private:
  Machine& machine_;
  int handle_;
};

}  // namespace

std::uint16_t CopyDiskFile(std::string_view source, std::string_view dest) {
  return CopyDiskFile(PublishedMachine(), source, dest);
}

// The checks, the buffer and the opening of the source all come before the temporary file is
// created, so a failure in any of them has nothing to clean up. Once the file exists, errors leave
// through fail, which removes it.
std::uint16_t CopyDiskFile(Machine& m, std::string_view source, std::string_view dest) {
  if (IsSameFile(m, source, dest)) return platform::dos::kSameFile;
  std::uint32_t bufferSize = 0;
  std::unique_ptr<std::byte[]> buffer = TakeCopyBuffer(bufferSize);
  if (!buffer) return platform::dos::kNotEnoughMemory;

  auto opened = m.OpenFile(source, platform::dos::kOpenRead);
  if (!opened.ok()) return opened.error;
  HandleGuard in(m, opened.value);

  // A destination that could not be created in place is refused the same way here.
  if (auto target = m.Resolve(dest); !target.ok()) {
    return target.error;
  } else if (target.value.exists) {
    auto attrs = m.GetAttributes(dest);
    if (target.value.isDirectory || (attrs.ok() && (attrs.value & platform::dos::kAttrReadOnly) != 0)) {
      return platform::dos::kAccessDenied;
    }
  }
  std::string temp;
  auto created = m.CreateTempBeside(dest, temp);
  if (!created.ok()) return created.error;
  HandleGuard out(m, created.value);

  // Closes the temporary file before deleting it; the guard's destructor then finds no handle left
  // to close.
  auto fail = [&](std::uint16_t code) -> std::uint16_t {
    out.Close();
    m.DeleteFile(temp);
    return code;
  };
  std::uint64_t copied = 0;
  for (;;) {
    auto got = m.ReadFile(in.get(), std::span(buffer.get(), bufferSize));
    if (!got.ok()) return fail(got.error);
    if (got.value == 0) break;
    auto put = m.WriteFile(out.get(), std::span<const std::byte>(buffer.get(), got.value));
    if (!put.ok()) return fail(put.error);
    // A write that takes fewer bytes than it was given reports no error of its own, so the
    // shortfall is turned into one here.
    if (put.value < got.value) return fail(platform::dos::kWriteError);
    copied += got.value;
    // A read that stops short exactly at the size the file had when opened has met its end;
    // anywhere else the next read tells whether the disk failed.
    if (got.value < bufferSize && copied == m.SizeWhenOpened(in.get())) break;
  }
  // The date is set after the last write, so that writing cannot change it again, and while the
  // handle is still open, since the call needs one. Failing to read or set it does not fail the
  // copy.
  if (auto stamp = DosHandleDateTime(m, in.get()); stamp.ok()) SetDosHandleDateTime(m, out.get(), stamp.value);
  // Closed explicitly so that an error on closing stops the copy before the destination is
  // replaced.
  if (out.Close() != platform::dos::kOk) return fail(platform::dos::kWriteError);
  // The new file holds every byte written to it; a source that grew or shrank meanwhile is no copy.
  auto sourceSize = m.SeekFile(in.get(), 0, platform::dos::kSeekEnd);
  if (!sourceSize.ok() || sourceSize.value != static_cast<std::uint32_t>(copied)) return fail(platform::dos::kWriteError);
  // The destination changes only in this last step, after the length check has passed. If the
  // replacement fails, the temporary file is removed and its code returned.
  if (ErrorCode code = m.ReplaceFile(temp, dest)) return fail(code);
  return 0;
}

}  // namespace installer
