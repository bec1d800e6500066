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

// The directory record of the first match; an empty record when nothing matches.
FileInfo LookUp(std::string_view path, std::uint8_t attributes) {
  FindState state;
  return DosFindFirst(path, attributes, state).value;
}

bool LoadedAsModule(std::string_view path) {
  auto r = dos::CurrentMachine().Resolve(path);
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

dos::Result<std::int16_t> CheckPath(std::string_view path) {
  using State = dos::Result<std::int16_t>;
  std::string full = ExpandPath(path);
  if (!dos::CurrentMachine().DriveExists(full[0])) return State::Fail(dos::kInvalidDrive);
  if (full.size() == 3 && full[1] == ':' && full[2] == '\\') return State::Of(1);
  bool trailing = full.back() == '\\';
  if (trailing) full.pop_back();
  FindState state;
  auto found = DosFindFirst(full, kFindForState, state);
  if (found.ok()) return State::Of((found.value.attributes & dos::kAttrDirectory) != 0 && !HasWildcard(full) ? 1 : 0);
  if (found.error == dos::kNoMoreFiles) return State::Fail(trailing ? dos::kPathNotFound : dos::kFileNotFound);
  return State::Fail(found.error);
}

std::int16_t FileState(std::string_view path) {
  auto state = CheckPath(path);
  return state.ok() ? state.value : -1;
}

bool IsReadOnly(std::string_view path) { return (AttributesOf(path) & dos::kAttrReadOnly) != 0; }

std::uint8_t AttributesOf(std::string_view path) { return LookUp(path, kFindAll).attributes; }

std::uint16_t ChangeAttributes(std::string_view path, std::uint8_t attributes) {
  return dos::CurrentMachine().SetAttributes(path, attributes);
}

std::uint32_t FileDateTime(std::string_view path) { return LookUp(path, kFindAll).dateTime; }

std::uint32_t DiskFileSize(std::string_view path) { return LookUp(path, kFindFiles).size; }

bool SameFile(std::string_view pathA, std::string_view pathB) {
  dos::Machine& m = dos::CurrentMachine();
  auto a = m.FileIdentity(pathA);
  auto b = m.FileIdentity(pathB);
  return a.ok() && b.ok() && a.value == b.value;
}

bool FileInUse(std::string_view path) {
  if (FileState(path) != 0) return false;
  auto handle = DosFileOpen(path, dos::kOpenRead | dos::kShareDenyAll);
  if (!handle.ok()) return true;
  DosFileClose(handle.value);
  return LoadedAsModule(path);
}

bool LocateFile(std::string& result, std::string_view path, unsigned places) {
  std::string name = dos::AnsiUpper(NamePart(path));
  dos::Machine& m = dos::CurrentMachine();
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
  dos::Machine& m = dos::CurrentMachine();
  if (drive < 0 || drive > 26) return -1;
  char letter = drive == 0 ? m.CurrentDrive() : static_cast<char>('A' + drive - 1);
  auto free = m.BytesFree(letter);
  return free ? static_cast<std::int32_t>(*free) : -1;
}

std::uint16_t BuildDirPath(std::string_view path) {
  if (FileState(path) == 1) return 0;
  std::string full = ExpandPath(path);
  if (!full.empty() && full.back() == '\\') full.pop_back();
  if (full.size() < 4) return dos::kPathNotFound;
  auto makeLevel = [](const std::string& level) -> std::uint16_t {
    if (FileState(level) == 1) return 0;
    return DosMakeDirectory(level);
  };
  for (std::size_t pos = full.find('\\', 3); pos != std::string::npos; pos = full.find('\\', pos + 1)) {
    if (std::uint16_t code = makeLevel(full.substr(0, pos))) return code;
  }
  return makeLevel(full);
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
    if (handle_ >= 0) result = dos::CurrentMachine().CloseFile(handle_) == 0 ? 0 : -1;
    handle_ = -1;
    return result;
  }

 private:
  int handle_;
};

}  // namespace

std::uint16_t CopyDiskFile(std::string_view source, std::string_view dest) {
  if (SameFile(source, dest)) return dos::kSameFile;
  std::uint32_t bufferSize = 0;
  std::unique_ptr<std::byte[]> buffer = TakeCopyBuffer(bufferSize);
  if (!buffer) return dos::kNotEnoughMemory;

  auto opened = DosFileOpen(source, dos::kOpenRead);
  if (!opened.ok()) return opened.error;
  HandleGuard in(opened.value);

  dos::Machine& m = dos::CurrentMachine();
  // A destination that could not be created in place is refused the same way here.
  if (auto target = m.Resolve(dest); !target.ok()) {
    return target.error;
  } else if (target.value.exists) {
    auto attrs = m.GetAttributes(dest);
    if (target.value.isDirectory || (attrs.ok() && (attrs.value & dos::kAttrReadOnly) != 0)) {
      return dos::kAccessDenied;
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
    auto got = DosFileRead(in.get(), buffer.get(), bufferSize);
    if (!got.ok()) return fail(got.error);
    if (got.value == 0) break;
    auto put = DosFileWrite(out.get(), buffer.get(), got.value);
    if (!put.ok()) return fail(put.error);
    if (put.value < got.value) return fail(dos::kWriteError);
  }
  if (auto stamp = DosGetFileDateTime(in.get()); stamp.ok()) DosSetFileDateTime(out.get(), stamp.value);
  if (out.Close() != 0) return fail(dos::kWriteError);
  if (DiskFileSize(source) != DiskFileSize(temp)) return fail(dos::kWriteError);
  if (dos::ErrorCode code = m.ReplaceFile(temp, dest)) return fail(code);
  return 0;
}

}  // namespace installer
