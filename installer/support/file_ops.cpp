#include "installer/support/file_ops.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <memory>
#include <new>
#include <sstream>

#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer {

namespace {

constexpr std::uint8_t kFindForState = 0x37;
constexpr std::uint8_t kFindAll = 0x3F;
constexpr std::uint8_t kFindFiles = 0x2F;

// Find-first with "no more files" reported as "file not found".
bool LookUp(std::string_view path, std::uint8_t attributes, FileInfo& info) {
  FindState state;
  if (DosFindFirst(path, attributes, state, info)) return true;
  if (LastDosError == platform::dos::kNoMoreFiles) LastDosError = platform::dos::kFileNotFound;
  return false;
}

bool LoadedAsModule(std::string_view path) {
  auto r = platform::dos::CurrentMachine().Resolve(path);
  if (!r.ok() || !r.value.exists) return false;
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return false;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device;
    unsigned long long inode = 0;
    if (!(fields >> range >> perms >> offset >> device >> inode) || inode == 0) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2) continue;
    if (inode == st.st_ino && makedev(major, minor) == st.st_dev) return true;
  }
  return false;
}

}  // namespace

std::int16_t FileState(std::string_view path) {
  LastDosError = 0;
  std::string full = ExpandPath(path);
  if (!platform::dos::CurrentMachine().DriveExists(full[0])) {
    LastDosError = platform::dos::kInvalidDrive;
    return -1;
  }
  if (full.size() == 3 && full[1] == ':' && full[2] == '\\') return 1;
  bool trailing = full.back() == '\\';
  if (trailing) full.pop_back();
  FileInfo info;
  FindState state;
  if (DosFindFirst(full, kFindForState, state, info)) {
    LastDosError = 0;
    return (info.attributes & platform::dos::kAttrDirectory) != 0 && !HasWildcard(full) ? 1 : 0;
  }
  if (LastDosError == platform::dos::kNoMoreFiles) LastDosError = trailing ? platform::dos::kPathNotFound : platform::dos::kFileNotFound;
  return -1;
}

bool IsReadOnly(std::string_view path) { return (AttributesOf(path) & platform::dos::kAttrReadOnly) != 0; }

std::uint8_t AttributesOf(std::string_view path) {
  FileInfo info;
  return LookUp(path, kFindAll, info) ? info.attributes : 0;
}

std::uint16_t ChangeAttributes(std::string_view path, std::uint8_t attributes) {
  LastDosError = platform::dos::CurrentMachine().SetAttributes(path, attributes);
  return LastDosError;
}

std::uint32_t FileDateTime(std::string_view path) {
  FileInfo info;
  return LookUp(path, kFindAll, info) ? info.dateTime : 0;
}

std::uint32_t DiskFileSize(std::string_view path) {
  FileInfo info;
  return LookUp(path, kFindFiles, info) ? info.size : 0;
}

bool SameFile(std::string_view pathA, std::string_view pathB) {
  platform::dos::Machine& m = platform::dos::CurrentMachine();
  auto a = m.FileIdentity(pathA);
  auto b = m.FileIdentity(pathB);
  return a.ok() && b.ok() && a.value == b.value;
}

bool FileInUse(std::string_view path) {
  if (FileState(path) != 0) return false;
  int handle = DosFileOpen(path, platform::dos::kOpenRead | platform::dos::kShareDenyAll);
  if (handle < 0) return true;
  DosFileClose(handle);
  return LoadedAsModule(path);
}

bool LocateFile(std::string& result, std::string_view path, unsigned places) {
  std::string name = platform::dos::AnsiUpper(NamePart(path));
  platform::dos::Machine& m = platform::dos::CurrentMachine();
  auto tryIn = [&](std::string dir) {
    AppendPath(dir, name);
    if (FileState(dir) != 0) return false;
    result = dir;
    return true;
  };
  if ((places & kLocateCurrentDir) != 0 && FileState(name) == 0) {
    result = name;
    return true;
  }
  if ((places & kLocateWindowsDir) != 0 && tryIn(m.WindowsDirectory())) return true;
  if ((places & kLocateSystemDir) != 0 && tryIn(m.SystemDirectory())) return true;
  if ((places & kLocatePath) != 0) {
    std::string list = EnvValue("PATH").value_or("");
    if (list.size() > 255) list.resize(255);
    std::size_t start = 0;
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

std::int32_t BytesFreeOnDrive(int drive) {
  platform::dos::Machine& m = platform::dos::CurrentMachine();
  if (drive < 0 || drive > 26) return -1;
  char letter = drive == 0 ? m.CurrentDrive() : static_cast<char>('A' + drive - 1);
  auto free = m.BytesFree(letter);
  return free ? static_cast<std::int32_t>(*free) : -1;
}

std::uint16_t BuildDirPath(std::string_view path) {
  if (FileState(path) == 1) return 0;
  std::string full = ExpandPath(path);
  if (!full.empty() && full.back() == '\\') full.pop_back();
  if (full.size() < 4) {
    LastDosError = platform::dos::kPathNotFound;
    return platform::dos::kPathNotFound;
  }
  auto makeLevel = [](const std::string& level) -> std::uint16_t {
    if (FileState(level) == 1) return 0;
    return DosMakeDirectory(level);
  };
  for (std::size_t pos = full.find('\\', 3); pos != std::string::npos; pos = full.find('\\', pos + 1)) {
    if (std::uint16_t code = makeLevel(full.substr(0, pos))) {
      LastDosError = code;
      return code;
    }
  }
  std::uint16_t code = makeLevel(full);
  LastDosError = code;
  return code;
}

namespace {

// Frees the heap block of a copy in every case.
std::unique_ptr<std::byte[]> TakeCopyBuffer(std::uint32_t& size) {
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
  explicit HandleGuard(int handle) : handle_(handle) {}
  ~HandleGuard() { Close(); }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  int get() const { return handle_; }
  int Close() {
    int result = 0;
    if (handle_ >= 0) result = platform::dos::CurrentMachine().CloseFile(handle_) == 0 ? 0 : -1;
    handle_ = -1;
    return result;
  }

 private:
  int handle_;
};

}  // namespace

std::uint16_t CopyDiskFile(std::string_view source, std::string_view dest) {
  if (SameFile(source, dest)) return platform::dos::kSameFile;
  std::uint32_t bufferSize = 0;
  std::unique_ptr<std::byte[]> buffer = TakeCopyBuffer(bufferSize);
  if (!buffer) return platform::dos::kNotEnoughMemory;

  HandleGuard in(DosFileOpen(source, platform::dos::kOpenRead));
  if (in.get() < 0) return LastDosError;

  platform::dos::Machine& m = platform::dos::CurrentMachine();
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
  HandleGuard out(created.value);

  auto fail = [&](std::uint16_t code) -> std::uint16_t {
    out.Close();
    m.DeleteFile(temp);
    return code;
  };
  for (;;) {
    std::int32_t got = DosFileRead(in.get(), buffer.get(), bufferSize);
    if (got < 0) return fail(LastDosError);
    if (got == 0) break;
    std::int32_t put = DosFileWrite(out.get(), buffer.get(), static_cast<std::uint32_t>(got));
    if (put < 0) return fail(LastDosError);
    if (put < got) return fail(platform::dos::kWriteError);
  }
  std::uint32_t stamp = 0;
  if (DosGetFileDateTime(in.get(), stamp) == 0) DosSetFileDateTime(out.get(), stamp);
  if (out.Close() != 0) return fail(platform::dos::kWriteError);
  if (DiskFileSize(source) != DiskFileSize(temp)) return fail(platform::dos::kWriteError);
  if (platform::dos::ErrorCode code = m.ReplaceFile(temp, dest)) return fail(code);
  return 0;
}

}  // namespace installer
