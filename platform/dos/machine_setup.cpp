// The machine's set-up: the prefix and its drives.ini, the Windows directories, the drives and
// their free space, the current drive and directories, and the environment.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/machine_internal.h"
#include "platform/files/user_folders.h"

// POSIX leaves this declaration to the program; ImportHostState walks the array up to its null
// entry.
extern char** environ;

namespace platform::dos {

namespace fs = std::filesystem;
using namespace internal;

Machine::Machine(std::vector<DriveConfig> drives, fs::path prefix)
    : prefix_(std::move(prefix)), drives_(std::move(drives)) {
  // Reads drives_, since the parameter has been moved from. A drive with a configured free size
  // gets a budget that AccountBytes adjusts; the others report the host's free space.
  for (const DriveConfig& d : drives_) {
    if (d.freeBytes) freeBudget_[d.letter] = *d.freeBytes;
  }
  if (Drive('C') == nullptr && !drives_.empty()) currentDrive_ = drives_.front().letter;
}

fs::path Machine::DefaultPrefix() {
  // A variable that is set but empty counts as unset. With no home directory either, the result is
  // an empty path.
  if (const char* p = std::getenv("VARNHOLT_PREFIX"); p != nullptr && *p != '\0') return fs::path(p);
  const fs::path home = platform::files::HomeFromEnvironment();
  if (home.empty()) return {};
  return home / ".local" / "share" / "varnholt";
}

std::unique_ptr<Machine> Machine::Open(const fs::path& prefixIn) {
  std::error_code ec;
  fs::path prefix = fs::absolute(prefixIn, ec).lexically_normal();
  fs::create_directories(prefix, ec);
  fs::path ini = prefix / "drives.ini";
  // A new prefix gets the default text, which is then read back and parsed like a user's own file.
  // The writer is closed at the end of this block, so the text is on file before the reader opens
  // it.
  if (!fs::exists(ini, ec)) {
    std::ofstream out(ini, std::ios::binary);
    out << DefaultDrivesIni();
  }
  std::ifstream in(ini, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<DriveConfig> drives = ParseDrivesIni(text.str(), prefix);
  const std::string configuredPath = ConfiguredSearchPath(text.str());
  for (const DriveConfig& d : drives) {
    bool inPrefix = IsWithin(prefix.string(), d.hostRoot.string());
    // Drive folders are made just inside the prefix; a missing root elsewhere on the host is left
    // missing, and DriveReady is then false for it.
    if (inPrefix && (d.kind == DriveKind::Fixed || d.kind == DriveKind::Ram)) fs::create_directories(d.hostRoot, ec);
  }
  std::unique_ptr<Machine> m(new Machine(std::move(drives), prefix));
  // Must precede ImportHostState, which adds this path to the emulated PATH.
  m->configuredPath_ = configuredPath;
  m->ImportHostState();
  m->CreateWindowsDirectories();
  return m;
}

std::unique_ptr<Machine> Machine::WithDrives(std::vector<DriveConfig> drives, const fs::path& prefix) {
  // With no drive C the constructor makes the first drive current, so sorting makes that the
  // lowest letter. Unlike Open, this reads no drives.ini and creates no Windows directories.
  std::sort(drives.begin(), drives.end(), [](const DriveConfig& a, const DriveConfig& b) { return a.letter < b.letter; });
  std::unique_ptr<Machine> m(new Machine(std::move(drives), prefix));
  m->ImportHostState();
  return m;
}

// The host's PATH names host programs; the emulated one names only emulated directories, so
// that a search for a shared file never lands on a host program.
void Machine::ImportHostState() {
  environment_.clear();
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    std::size_t eq = entry.find('=');
    if (eq == std::string::npos) continue;
    std::string name = entry.substr(0, eq);
    std::string value = entry.substr(eq + 1);
    if (name == "PATH") continue;
    if (name == "TEMP" || name == "TMP") {
      // A temporary directory the machine may not write to is no use to it.
      value = HostToDos(value);
      // An empty answer means no drive reaches the folder; the size test also guards value[0]. The
      // variable is then left out altogether.
      if (value.size() < 2 || CheckWritable(value[0]) != kOk) continue;
    }
    environment_.push_back(name + "=" + value);
  }
  std::string path = WindowsDirectory() + ";" + SystemDirectory();
  if (!configuredPath_.empty()) path += ";" + configuredPath_;
  environment_.push_back("PATH=" + path);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec) {
    std::string d = HostToDos(cwd);
    // "D:\GAMES" makes D current with "GAMES" as its directory; "D:\" stores an empty string,
    // which is also what CurrentDirectory gives for a drive with no entry. If no drive reaches the
    // folder, the constructor's choice stands.
    if (d.size() >= 3) {
      currentDrive_ = d[0];
      currentDirs_[d[0]] = d.substr(3);
    }
  }
}

void Machine::CreateWindowsDirectories() {
  if (!DriveReady('C')) return;
  // The directories come before the INI files, which are created inside the first of them. What
  // already exists is left alone, and a failure here does not stop the set-up.
  for (const std::string& dir : {WindowsDirectory(), SystemDirectory()}) {
    auto r = Resolve(dir);
    if (r.ok() && !r.value.exists) MakeDirectory(dir);
  }
  for (const char* name : {"\\WIN.INI", "\\PROGMAN.INI"}) {
    std::string path = WindowsDirectory() + name;
    auto r = Resolve(path);
    if (r.ok() && !r.value.exists) {
      auto h = CreateFile(path, 0);
      if (h.ok()) CloseFile(h.value);
    }
  }
}

// Accepts either case. The pointer leads into drives_ and lasts only as long as that vector is
// unchanged.
const DriveConfig* Machine::Drive(char letter) const {
  char up = AnsiUpperChar(letter);
  for (const DriveConfig& d : drives_) {
    if (d.letter == up) return &d;
  }
  return nullptr;
}

bool Machine::DriveExists(char letter) const { return Drive(letter) != nullptr; }

char Machine::PhysicalDrive(char letter) const {
  const DriveConfig* d = Drive(letter);
  if (d == nullptr) return AnsiUpperChar(letter);
  // Follows one mapping step, not a chain. With F mapped to C the result is C; if C is not
  // configured, F stands for itself. Budgets are keyed by this letter, so both drives share one.
  if (d->kind == DriveKind::Mapped && d->mapsTo != 0 && d->mapsTo != d->letter && Drive(d->mapsTo) != nullptr) {
    return d->mapsTo;
  }
  return d->letter;
}

std::optional<fs::path> Machine::DriveRootOf(char letter) const {
  const DriveConfig* d = Drive(PhysicalDrive(letter));
  if (d == nullptr || d->hostRoot.empty()) return std::nullopt;
  return d->hostRoot;
}

bool Machine::DriveReady(char letter) const {
  auto root = DriveRootOf(letter);
  std::error_code ec;
  return root && fs::is_directory(*root, ec);
}

std::optional<std::uint32_t> Machine::BytesFree(char letter) const {
  if (!DriveExists(letter) || !DriveReady(letter)) return std::nullopt;
  char physical = PhysicalDrive(letter);
  if (auto it = freeBudget_.find(physical); it != freeBudget_.end()) {
    // Capped so that the count stays positive when read as a signed 32-bit number: 3,221,225,472
    // bytes are reported as 2,147,483,647.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(it->second, 0x7FFFFFFF));
  }
  struct statvfs sv {};
  if (::statvfs(DriveRootOf(letter)->c_str(), &sv) != 0) return std::nullopt;
  // f_bavail counts blocks open to ordinary users, in units of f_frsize. Widening first keeps the
  // product from overflowing 32 bits.
  std::uint64_t bytes = static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0x7FFFFFFF));
}

void Machine::AccountBytes(char drive, std::int64_t grown) {
  auto it = freeBudget_.find(PhysicalDrive(drive));
  if (it == freeBudget_.end() || grown == 0) return;
  if (grown > 0) {
    // The budget is unsigned, so the amount taken is limited to what is left: 100 bytes less 150
    // gives 0 instead of wrapping round. A negative change gives bytes back.
    it->second -= std::min<std::uint64_t>(it->second, static_cast<std::uint64_t>(grown));
  } else {
    it->second += static_cast<std::uint64_t>(-grown);
  }
}

ErrorCode Machine::SetCurrentDrive(char letter) {
  if (!DriveExists(letter)) return kInvalidDrive;
  currentDrive_ = AnsiUpperChar(letter);
  return kOk;
}

std::string Machine::CurrentDirectory(char letter) const {
  auto it = currentDirs_.find(AnsiUpperChar(letter));
  return it == currentDirs_.end() ? std::string{} : it->second;
}

ErrorCode Machine::ChangeDirectory(std::string_view path) {
  std::string full = FullPath(path);
  if (auto dir = LocateDirectory(full); !dir.ok()) return dir.error;
  // Changed only once the directory has been located. For "C:\Games" the key is C and the value
  // "GAMES", without drive or leading backslash. CurrentDirectory looks up an upper-case letter,
  // so FullPath has to supply one.
  currentDirs_[full[0]] = AnsiUpper(full.substr(3));
  return kOk;
}

std::optional<std::string> Machine::EnvironmentValue(std::string_view name) const {
  for (const std::string& e : environment_) {
    // The name must match in case and be followed directly by "=", so "PATH" does not find
    // "PATHEXT=". The size test keeps that index within the entry.
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      return e.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

namespace {
std::unique_ptr<Machine>& CurrentSlot() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static std::unique_ptr<Machine> machine;
  return machine;
}
}  // namespace

Machine* CurrentMachine() { return CurrentSlot().get(); }

// Destroys the machine installed before, so pointers taken earlier from CurrentMachine become
// invalid. Installing null leaves no current machine.
void InstallMachine(std::unique_ptr<Machine> machine) { CurrentSlot() = std::move(machine); }

}  // namespace platform::dos
