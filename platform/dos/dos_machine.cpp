#include "platform/dos/dos_machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/dos_names.h"
#include "platform/files/temporaries.h"

extern char** environ;

namespace dos {

namespace fs = std::filesystem;

namespace {

constexpr int kFirstHandle = 5;
constexpr int kLastHandle = 254;
constexpr const char* kAttributeXattr = "user.varnholt.dosattrib";
constexpr std::uint8_t kExtraBits = kAttrHidden | kAttrSystem | kAttrArchive;
constexpr std::uint8_t kExtraPresent = 0x80;

// Closes a host descriptor when it goes out of scope.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(std::move(current));
  return parts;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A host path as a string without a trailing slash (except "/").
std::string Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec) return {};
  return c.string();
}

bool IsWithin(const std::string& root, const std::string& candidate) {
  if (root.empty() || candidate.empty()) return false;
  if (root == "/") return true;
  return candidate == root || (candidate.size() > root.size() && candidate.compare(0, root.size(), root) == 0 &&
                               candidate[root.size()] == '/');
}

std::vector<std::string> SortedEntries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The host entry of a directory that a DOS component names, or nothing.
std::optional<std::string> LookupComponent(const fs::path& dir, const std::string& component) {
  struct stat st {};
  if (::lstat((dir / component).c_str(), &st) == 0) return component;
  std::vector<std::string> names = SortedEntries(dir);
  std::string wanted = AnsiUpper(component);
  for (const std::string& n : names) {
    if (AnsiUpper(n) == wanted) return n;
  }
  for (const std::string& n : names) {
    if (ShortNameOf(n) == wanted) return n;
  }
  return std::nullopt;
}

std::uint32_t Clamp32(std::uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v); }

std::string LabelAsName(const std::string& label) {
  if (label.size() <= 8) return label;
  return label.substr(0, 8) + "." + label.substr(8);
}

}  // namespace

struct Machine::OpenFileEntry {
  UniqueFd fd;
  char drive = 0;
  fs::path host;
};

bool Machine::HandleTableFull() const {
  return handles_.size() >= static_cast<std::size_t>(kLastHandle - kFirstHandle + 1);
}

int Machine::AdoptHandle(int hostFd, const ResolvedPath& where) {
  auto entry = std::make_unique<OpenFileEntry>();
  entry->fd = UniqueFd(hostFd);
  entry->drive = where.drive;
  entry->host = where.host;
  int handle = kFirstHandle;
  while (handles_.count(handle) != 0) ++handle;
  handles_[handle] = std::move(entry);
  return handle;
}

Machine::Machine(std::vector<DriveConfig> drives, fs::path prefix)
    : prefix_(std::move(prefix)), drives_(std::move(drives)) {
  for (const DriveConfig& d : drives_) {
    if (d.freeBytes) freeBudget_[d.letter] = *d.freeBytes;
  }
  if (Drive('C') == nullptr && !drives_.empty()) currentDrive_ = drives_.front().letter;
}

Machine::~Machine() = default;

fs::path Machine::DefaultPrefix() {
  if (const char* p = std::getenv("VARNHOLT_PREFIX"); p != nullptr && *p != '\0') return fs::path(p);
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  return fs::path(home) / ".local" / "share" / "varnholt";
}

std::unique_ptr<Machine> Machine::Open(const fs::path& prefixIn) {
  std::error_code ec;
  fs::path prefix = fs::absolute(prefixIn, ec).lexically_normal();
  fs::create_directories(prefix, ec);
  fs::path ini = prefix / "drives.ini";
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
    if (inPrefix && (d.kind == DriveKind::Fixed || d.kind == DriveKind::Ram)) fs::create_directories(d.hostRoot, ec);
  }
  std::unique_ptr<Machine> m(new Machine(std::move(drives), prefix));
  m->configuredPath_ = configuredPath;
  m->ImportHostState();
  m->CreateWindowsDirectories();
  return m;
}

std::unique_ptr<Machine> Machine::WithDrives(std::vector<DriveConfig> drives, const fs::path& prefix) {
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
    if (d.size() >= 3) {
      currentDrive_ = d[0];
      currentDirs_[d[0]] = d.substr(3);
    }
  }
}

void Machine::CreateWindowsDirectories() {
  if (!DriveReady('C')) return;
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

const DriveConfig* Machine::Drive(char letter) const {
  char up = AnsiUpperChar(letter);
  for (const DriveConfig& d : drives_) {
    if (d.letter == up) return &d;
  }
  return nullptr;
}

bool Machine::DriveExists(char letter) const { return Drive(letter) != nullptr; }

std::vector<char> Machine::DriveLetters() const {
  std::vector<char> letters;
  for (const DriveConfig& d : drives_) letters.push_back(d.letter);
  return letters;
}

char Machine::PhysicalDrive(char letter) const {
  const DriveConfig* d = Drive(letter);
  if (d == nullptr) return AnsiUpperChar(letter);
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
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(it->second, 0x7FFFFFFF));
  }
  struct statvfs sv {};
  if (::statvfs(DriveRootOf(letter)->c_str(), &sv) != 0) return std::nullopt;
  std::uint64_t bytes = static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0x7FFFFFFF));
}

void Machine::AccountBytes(char drive, std::int64_t grown) {
  auto it = freeBudget_.find(PhysicalDrive(drive));
  if (it == freeBudget_.end() || grown == 0) return;
  if (grown > 0) {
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
  auto r = ResolveFull(full);
  if (!r.ok()) return r.error;
  if (!r.value.exists || !r.value.isDirectory) return kPathNotFound;
  currentDirs_[full[0]] = AnsiUpper(full.substr(3));
  return kOk;
}

std::string Machine::FullPath(std::string_view path) const {
  char drive = currentDrive_;
  if (path.size() >= 2 && path[1] == ':' && IsLetter(path[0])) {
    drive = AnsiUpperChar(path[0]);
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  auto add = [&](std::string_view text) {
    for (std::string& c : SplitComponents(text)) {
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(std::move(c));
    }
  };
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) add(CurrentDirectory(drive));
  add(path);
  std::string full{drive, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) full += '\\';
    full += parts[i];
  }
  return full;
}

Result<ResolvedPath> Machine::Resolve(std::string_view path) const { return ResolveFull(FullPath(path)); }

const std::string& Machine::CanonicalRoot(char drive) const {
  char physical = PhysicalDrive(drive);
  std::string& cached = canonicalRoots_[physical];
  if (cached.empty()) {
    if (auto root = DriveRootOf(physical)) cached = Canonical(*root);
  }
  return cached;
}

bool Machine::Contained(char drive, const fs::path& host) const {
  const std::string& r = CanonicalRoot(drive);
  if (r == "/") return true;
  return IsWithin(r, Canonical(host));
}

std::optional<std::string> Machine::FindEntry(const fs::path& dir, const struct stat& dirStat,
                                              const std::string& component, struct stat& entry) const {
  if (::lstat((dir / component).c_str(), &entry) == 0) return component;
  // The upper-case spelling, when it exists, is the first match in sorted order: an upper-case
  // letter sorts before its lower-case form.
  std::string upper = AnsiUpper(component);
  if (upper != component && ::lstat((dir / upper).c_str(), &entry) == 0) return upper;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto found = names_.FindUpper(dir, dirStat, upper);
    if (!found) return std::nullopt;
    if (::lstat((dir / *found).c_str(), &entry) == 0) return found;
    names_.Forget(dirStat);
  }
  auto found = LookupComponent(dir, component);
  if (found && ::lstat((dir / *found).c_str(), &entry) == 0) return found;
  return std::nullopt;
}

Result<ResolvedPath> Machine::ResolveFull(std::string_view full, struct stat* found) const {
  using R = Result<ResolvedPath>;
  if (full.size() < 3 || full.find('\0') != std::string_view::npos) return R::Fail(kPathNotFound);
  char letter = AnsiUpperChar(full[0]);
  if (!DriveExists(letter)) return R::Fail(kInvalidDrive);
  // The root's stat tells whether a disk is in the drive and keys the root's name index.
  auto root = DriveRootOf(letter);
  struct stat dirStat {};
  if (!root || ::stat(root->c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode)) return R::Fail(kDriveNotReady);
  ResolvedPath out;
  out.drive = PhysicalDrive(letter);
  fs::path cur = *root;
  std::string_view rest = full.substr(3);
  if (rest.empty()) {
    out.host = cur;
    out.exists = out.isDirectory = out.isDriveRoot = true;
    if (found != nullptr) *found = dirStat;
    return R::Of(out);
  }
  // Without a symbolic link on the way, a path built of components below the root stays below
  // it; only a link needs the canonical check.
  bool throughLink = false;
  std::vector<std::string> parts = SplitComponents(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    if (part.empty() || part == "." || part == "..") return R::Fail(kPathNotFound);
    if (HasWildcardChars(part)) return R::Fail(last ? kFileNotFound : kPathNotFound);
    struct stat st {};
    auto found = FindEntry(cur, dirStat, part, st);
    if (!found) {
      if (!last) return R::Fail(kPathNotFound);
      cur /= part;
      if (throughLink && !Contained(letter, cur.parent_path())) return R::Fail(kAccessDenied);
      out.host = cur;
      return R::Of(out);
    }
    cur /= *found;
    bool exists = true;
    if (S_ISLNK(st.st_mode)) {
      throughLink = true;
      exists = ::stat(cur.c_str(), &st) == 0;
    }
    if (!last && (!exists || !S_ISDIR(st.st_mode))) return R::Fail(kPathNotFound);
    if (last) {
      if (!exists) return R::Fail(kAccessDenied);  // a dangling link: where it leads is unknown
      out.exists = true;
      out.isDirectory = S_ISDIR(st.st_mode);
    }
    dirStat = st;
  }
  if (throughLink && !Contained(letter, cur)) return R::Fail(kAccessDenied);
  out.host = cur;
  if (found != nullptr) *found = dirStat;
  return R::Of(out);
}

std::string Machine::HostToDos(const fs::path& hostIn) const {
  std::error_code ec;
  fs::path host = fs::weakly_canonical(fs::absolute(hostIn, ec), ec);
  if (ec) return {};
  std::string h = host.string();
  const DriveConfig* best = nullptr;
  std::string bestRoot;
  for (const DriveConfig& d : drives_) {
    if (d.kind == DriveKind::Mapped || d.hostRoot.empty()) continue;
    const std::string& r = CanonicalRoot(d.letter);
    if (!IsWithin(r, h)) continue;
    bool better = best == nullptr || (bestRoot == "/" && r != "/") || (r != "/" && r.size() > bestRoot.size());
    if (better) {
      best = &d;
      bestRoot = r;
    }
  }
  if (best == nullptr) return {};
  std::string out{best->letter, ':', '\\'};
  if (h.size() > bestRoot.size()) {
    std::string_view rel = std::string_view(h).substr(bestRoot == "/" ? 1 : bestRoot.size() + 1);
    bool first = true;
    fs::path dir = bestRoot;
    for (const std::string& c : SplitComponents(rel)) {
      if (c.empty()) continue;
      if (!first) out += '\\';
      // The short name where it leads back to this entry, else the entry's own name.
      std::string shortName = ShortNameOf(c);
      out += LookupComponent(dir, shortName) == c ? shortName : c;
      dir /= c;
      first = false;
    }
  }
  return out;
}

std::optional<std::string> Machine::EnvironmentValue(std::string_view name) const {
  for (const std::string& e : environment_) {
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=') {
      return e.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

Result<std::string> Machine::TempFileName(std::string_view prefix) {
  std::string dir = "C:\\";
  if (auto temp = EnvironmentValue("TEMP")) {
    auto r = Resolve(*temp);
    if (r.ok() && r.value.exists && r.value.isDirectory) dir = FullPath(*temp);
  }
  if (dir.back() != '\\') dir += '\\';
  std::string stem = "~" + AnsiUpper(prefix.substr(0, 3));
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    unsigned unique = (static_cast<unsigned>(::getpid()) + tempCounter_++) & 0xFFFF;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unique);
    std::string path = dir + stem + hex + ".TMP";
    auto r = Resolve(path);
    if (!r.ok()) return Result<std::string>::Fail(r.error);
    if (r.value.exists) continue;
    if (ErrorCode w = CheckWritable(r.value.drive)) return Result<std::string>::Fail(w);
    int fd = ::open(r.value.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Result<std::string>::Fail(ErrorFromErrno(errno));
    }
    ::close(fd);
    return Result<std::string>::Of(path);
  }
  return Result<std::string>::Fail(kAccessDenied);
}

ErrorCode Machine::CheckWritable(char drive) const {
  const DriveConfig* d = Drive(PhysicalDrive(drive));
  if (d == nullptr) return kInvalidDrive;
  if (d->kind == DriveKind::CdRom) return kAccessDenied;
  if (d->readOnly) return kWriteProtected;
  return kOk;
}

Machine::OpenFileEntry* Machine::Entry(int handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

const Machine::OpenFileEntry* Machine::Entry(int handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

int Machine::OpenHandleCount() const { return static_cast<int>(handles_.size()); }

Result<int> Machine::OpenFile(std::string_view path, int mode) {
  using R = Result<int>;
  int access = mode & 0x07;
  int flags = 0;
  switch (access) {
    case kOpenRead: flags = O_RDONLY; break;
    case kOpenWrite: flags = O_WRONLY; break;
    case kOpenReadWrite: flags = O_RDWR; break;
    default: return R::Fail(kInvalidAccessCode);
  }
  auto r = Resolve(path);
  if (!r.ok()) return R::Fail(r.error);
  if (!r.value.exists) return R::Fail(kFileNotFound);
  if (r.value.isDirectory) return R::Fail(kAccessDenied);
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return R::Fail(ErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) return R::Fail(kAccessDenied);
  if (access != kOpenRead) {
    if (ErrorCode w = CheckWritable(r.value.drive)) return R::Fail(w);
  }
  if (HandleTableFull()) return R::Fail(kTooManyOpenFiles);
  UniqueFd fd(::open(r.value.host.c_str(), flags | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return R::Fail(ErrorFromErrno(errno));
  int sharing = mode & 0x70;
  int lock = (sharing == kShareDenyAll || sharing == kShareDenyWrite) ? LOCK_EX : LOCK_SH;
  if (::flock(fd.get(), lock | LOCK_NB) != 0) return R::Fail(kSharingViolation);
  return R::Of(AdoptHandle(fd.release(), r.value));
}

Result<int> Machine::CreateFile(std::string_view path, std::uint8_t attributes) {
  return CreateFileAt(path, attributes, false);
}

Result<int> Machine::CreateNewFile(std::string_view path, std::uint8_t attributes) {
  return CreateFileAt(path, attributes, true);
}

Result<int> Machine::CreateFileAt(std::string_view path, std::uint8_t attributes, bool mustBeNew) {
  using R = Result<int>;
  auto r = Resolve(path);
  if (!r.ok()) return R::Fail(r.error);
  if (r.value.isDirectory) return R::Fail(kAccessDenied);
  if (ErrorCode w = CheckWritable(r.value.drive)) return R::Fail(w);
  std::int64_t oldSize = 0;
  if (r.value.exists && mustBeNew) return R::Fail(kAccessDenied);
  if (r.value.exists) {
    struct stat st {};
    if (::stat(r.value.host.c_str(), &st) != 0) return R::Fail(ErrorFromErrno(errno));
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return R::Fail(kAccessDenied);
    oldSize = st.st_size;
  }
  if (HandleTableFull()) return R::Fail(kTooManyOpenFiles);
  UniqueFd fd(::open(r.value.host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | (mustBeNew ? O_EXCL : 0), 0666));
  if (fd.get() < 0) return R::Fail(ErrorFromErrno(errno));
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return R::Fail(kSharingViolation);
  if (::ftruncate(fd.get(), 0) != 0) return R::Fail(ErrorFromErrno(errno, IoContext::Write));
  AccountBytes(r.value.drive, -oldSize);
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0) {
    if ((attributes & kAttrReadOnly) != 0) ::fchmod(fd.get(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    StoreExtraAttributes(st, r.value.host, static_cast<std::uint8_t>((attributes & (kAttrHidden | kAttrSystem)) | kAttrArchive));
  }
  return R::Of(AdoptHandle(fd.release(), r.value));
}

ErrorCode Machine::CloseFile(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kInvalidHandle;
  int fd = it->second->fd.release();
  handles_.erase(it);
  return ::close(fd) == 0 ? kOk : ErrorFromErrno(errno, IoContext::Write);
}

Result<std::uint32_t> Machine::ReadFile(int handle, std::span<std::byte> buffer) {
  using R = Result<std::uint32_t>;
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return R::Fail(kInvalidHandle);
  std::size_t wanted = buffer.size();
  if (const DriveConfig* drive = Drive(e->drive); drive != nullptr && drive->readFaultAt && wanted > 0) {
    const off_t position = ::lseek(e->fd.get(), 0, SEEK_CUR);
    if (position < 0) return R::Fail(ErrorFromErrno(errno, IoContext::Read));
    const auto at = static_cast<std::uint64_t>(position);
    if (at >= *drive->readFaultAt) return R::Fail(kReadError);
    wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, *drive->readFaultAt - at));
  }
  std::size_t total = 0;
  while (total < wanted) {
    ssize_t n = ::read(e->fd.get(), buffer.data() + total, wanted - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) return R::Fail(kAccessDenied);
      return R::Fail(ErrorFromErrno(errno, IoContext::Read));
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return R::Of(static_cast<std::uint32_t>(total));
}

Result<std::uint32_t> Machine::WriteFile(int handle, std::span<const std::byte> data) {
  using R = Result<std::uint32_t>;
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return R::Fail(kInvalidHandle);
  int fd = e->fd.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return R::Fail(ErrorFromErrno(errno));
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return R::Fail(ErrorFromErrno(errno));
  std::int64_t size = st.st_size;
  if (data.empty()) {
    if (::ftruncate(fd, pos) != 0) return R::Fail(errno == EBADF || errno == EINVAL ? kAccessDenied : ErrorFromErrno(errno, IoContext::Write));
    AccountBytes(e->drive, static_cast<std::int64_t>(pos) - size);
    return R::Of(0);
  }
  std::size_t allowed = data.size();
  if (auto it = freeBudget_.find(PhysicalDrive(e->drive)); it != freeBudget_.end()) {
    std::int64_t end = static_cast<std::int64_t>(pos) + static_cast<std::int64_t>(data.size());
    std::int64_t growth = std::max<std::int64_t>(0, end - std::max<std::int64_t>(size, pos));
    std::int64_t gap = std::max<std::int64_t>(0, static_cast<std::int64_t>(pos) - size);
    std::int64_t budget = static_cast<std::int64_t>(std::min<std::uint64_t>(it->second, INT64_MAX / 2));
    if (gap + growth > budget) {
      std::int64_t fit = std::max<std::int64_t>(0, budget - gap) + std::max<std::int64_t>(0, std::min<std::int64_t>(size, end) - pos);
      allowed = static_cast<std::size_t>(std::clamp<std::int64_t>(fit, 0, static_cast<std::int64_t>(data.size())));
    }
  }
  std::size_t total = 0;
  while (total < allowed) {
    ssize_t n = ::write(fd, data.data() + total, allowed - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) break;
      if (total > 0) break;
      if (errno == EBADF) return R::Fail(kAccessDenied);
      return R::Fail(ErrorFromErrno(errno, IoContext::Write));
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  std::int64_t newEnd = static_cast<std::int64_t>(pos) + static_cast<std::int64_t>(total);
  if (newEnd > size) AccountBytes(e->drive, newEnd - size);
  return R::Of(static_cast<std::uint32_t>(total));
}

Result<std::uint32_t> Machine::SeekFile(int handle, std::int32_t offset, int origin) {
  using R = Result<std::uint32_t>;
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return R::Fail(kInvalidHandle);
  int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : -1;
  if (whence < 0) return R::Fail(kInvalidFunction);
  off_t pos = ::lseek(e->fd.get(), offset, whence);
  if (pos < 0) return R::Fail(ErrorFromErrno(errno));
  return R::Of(static_cast<std::uint32_t>(pos));
}

Result<DateTime> Machine::GetFileTime(int handle) const {
  const OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return Result<DateTime>::Fail(kInvalidHandle);
  struct stat st {};
  if (::fstat(e->fd.get(), &st) != 0) return Result<DateTime>::Fail(ErrorFromErrno(errno));
  return Result<DateTime>::Of(FromHostTime(st.st_mtime));
}

ErrorCode Machine::SetFileTime(int handle, DateTime stamp) {
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return kInvalidHandle;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = ToHostTime(stamp);
  times[1].tv_nsec = 0;
  if (::futimens(e->fd.get(), times) != 0) return ErrorFromErrno(errno);
  return kOk;
}

ErrorCode Machine::DeleteFile(std::string_view path) {
  auto r = Resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists) return kFileNotFound;
  if (r.value.isDirectory) return kAccessDenied;
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if ((st.st_mode & S_IWUSR) == 0) return kAccessDenied;
  if (ErrorCode w = CheckWritable(r.value.drive)) return w;
  if (::unlink(r.value.host.c_str()) != 0) return ErrorFromErrno(errno);
  files::DropTemporary(r.value.host);
  if (st.st_nlink <= 1) {
    extraAttributes_.erase({st.st_dev, st.st_ino});
    AccountBytes(r.value.drive, -static_cast<std::int64_t>(st.st_size));
  }
  return kOk;
}

ErrorCode Machine::MakeDirectory(std::string_view path) {
  auto r = Resolve(path);
  if (!r.ok()) return r.error;
  if (r.value.exists) return kAccessDenied;
  if (ErrorCode w = CheckWritable(r.value.drive)) return w;
  if (::mkdir(r.value.host.c_str(), 0777) != 0) return ErrorFromErrno(errno);
  return kOk;
}

ErrorCode Machine::RemoveDirectory(std::string_view path) {
  std::string full = FullPath(path);
  auto r = ResolveFull(full);
  if (!r.ok()) return r.error;
  if (!r.value.exists || !r.value.isDirectory) return kPathNotFound;
  if (r.value.isDriveRoot) return kAccessDenied;
  if (AnsiUpper(full.substr(3)) == AnsiUpper(CurrentDirectory(full[0]))) return kRemoveCurrentDirectory;
  if (ErrorCode w = CheckWritable(r.value.drive)) return w;
  if (::rmdir(r.value.host.c_str()) != 0) return ErrorFromErrno(errno);
  return kOk;
}

ErrorCode Machine::RenameFile(std::string_view from, std::string_view to) {
  auto a = Resolve(from);
  if (!a.ok()) return a.error;
  auto b = Resolve(to);
  if (!b.ok()) return b.error;
  if (!a.value.exists) return kFileNotFound;
  if (a.value.isDriveRoot) return kAccessDenied;
  if (a.value.drive != b.value.drive) return kNotSameDevice;
  if (b.value.exists) return kAccessDenied;
  if (ErrorCode w = CheckWritable(a.value.drive)) return w;
  if (::rename(a.value.host.c_str(), b.value.host.c_str()) != 0) return ErrorFromErrno(errno);
  return kOk;
}

Result<int> Machine::CreateTempBeside(std::string_view path, std::string& tempPath) {
  std::string full = FullPath(path);
  std::string dir = full.substr(0, full.rfind('\\') + 1);
  const std::string folder = dir.size() > 3 ? dir.substr(0, dir.size() - 1) : dir;
  std::optional<std::filesystem::path> folderHost;
  if (auto where = ResolveFull(folder); where.ok() && where.value.isDirectory) {
    folderHost = where.value.host;
    if (CheckWritable(where.value.drive) == kOk) files::RemoveLeftovers(where.value.host, "~");
  }
  // Any entry under a candidate name, a dangling link included, makes the next name be tried:
  // the names are easy to foresee, and another process may take one between look and create.
  const auto taken = [&](const char* name) {
    struct stat entry {};
    return folderHost && ::lstat((*folderHost / name).c_str(), &entry) == 0;
  };
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    unsigned unique = (static_cast<unsigned>(::getpid()) + tempCounter_++) & 0xFFFF;
    char name[16];
    std::snprintf(name, sizeof name, "~VH%04X.TMP", unique);
    if (taken(name)) continue;
    auto r = ResolveFull(dir + name);
    if (!r.ok()) return Result<int>::Fail(r.error);
    if (r.value.exists) continue;
    auto h = CreateNewFile(dir + name, 0);
    if (!h.ok() && taken(name)) continue;
    if (h.ok()) {
      tempPath = dir + name;
      files::AddTemporary(r.value.host);
    }
    return h;
  }
  return Result<int>::Fail(kAccessDenied);
}

ErrorCode Machine::ReplaceFile(std::string_view from, std::string_view to) {
  auto a = Resolve(from);
  if (!a.ok()) return a.error;
  auto b = Resolve(to);
  if (!b.ok()) return b.error;
  if (!a.value.exists) return kFileNotFound;
  if (a.value.isDirectory || b.value.isDirectory) return kAccessDenied;
  if (a.value.drive != b.value.drive) return kNotSameDevice;
  if (ErrorCode w = CheckWritable(a.value.drive)) return w;
  struct stat old {};
  bool replacing = b.value.exists && ::stat(b.value.host.c_str(), &old) == 0;
  if (replacing && (old.st_mode & S_IWUSR) == 0) return kAccessDenied;
  files::DropTemporary(a.value.host);
  if (::rename(a.value.host.c_str(), b.value.host.c_str()) != 0) return ErrorFromErrno(errno);
  if (replacing && old.st_nlink <= 1) {
    extraAttributes_.erase({old.st_dev, old.st_ino});
    AccountBytes(a.value.drive, -static_cast<std::int64_t>(old.st_size));
  }
  return kOk;
}

std::uint8_t Machine::AttributesOfHost(const fs::path& host, const struct stat& st) const {
  std::uint8_t a = 0;
  std::string name = host.filename().string();
  if (S_ISDIR(st.st_mode)) {
    a |= kAttrDirectory;
  } else if ((st.st_mode & S_IWUSR) == 0) {
    a |= kAttrReadOnly;
  }
  std::uint8_t extra = 0;
  if (auto it = extraAttributes_.find({st.st_dev, st.st_ino}); it != extraAttributes_.end()) {
    extra = it->second;
  } else {
    unsigned char stored = 0;
    if (::getxattr(host.c_str(), kAttributeXattr, &stored, 1) == 1) extra = stored | kExtraPresent;
  }
  if ((extra & kExtraPresent) != 0) {
    a |= extra & kExtraBits;
  } else {
    if (!S_ISDIR(st.st_mode)) a |= kAttrArchive;
    if (name.size() > 1 && name[0] == '.' && name != "..") a |= kAttrHidden;
  }
  return a;
}

void Machine::StoreExtraAttributes(const struct stat& st, const fs::path& host, std::uint8_t bits) {
  std::uint8_t value = bits & kExtraBits;
  extraAttributes_[{st.st_dev, st.st_ino}] = value | kExtraPresent;
  ::setxattr(host.c_str(), kAttributeXattr, &value, 1, 0);
}

Result<std::uint8_t> Machine::GetAttributes(std::string_view path) const {
  using R = Result<std::uint8_t>;
  auto r = Resolve(path);
  if (!r.ok()) return R::Fail(r.error);
  if (!r.value.exists) return R::Fail(kFileNotFound);
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return R::Fail(ErrorFromErrno(errno));
  return R::Of(AttributesOfHost(r.value.host, st));
}

ErrorCode Machine::SetAttributes(std::string_view path, std::uint8_t attributes) {
  auto r = Resolve(path);
  if (!r.ok()) return r.error;
  if (!r.value.exists) return kFileNotFound;
  if (r.value.isDriveRoot) return kAccessDenied;
  if ((attributes & kAttrVolume) != 0) return kAccessDenied;
  if ((attributes & kAttrDirectory) != 0 && !r.value.isDirectory) return kAccessDenied;
  if (ErrorCode w = CheckWritable(r.value.drive)) return w;
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return ErrorFromErrno(errno);
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kAttrReadOnly) != 0 ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(r.value.host.c_str(), mode) != 0) return ErrorFromErrno(errno);
  }
  StoreExtraAttributes(st, r.value.host, attributes);
  return kOk;
}

Result<std::pair<dev_t, ino_t>> Machine::FileIdentity(std::string_view path) const {
  using R = Result<std::pair<dev_t, ino_t>>;
  auto r = Resolve(path);
  if (!r.ok()) return R::Fail(r.error);
  if (!r.value.exists) return R::Fail(kFileNotFound);
  struct stat st {};
  if (::stat(r.value.host.c_str(), &st) != 0) return R::Fail(ErrorFromErrno(errno));
  return R::Of({st.st_dev, st.st_ino});
}

std::vector<std::string> Machine::FindCandidates(const fs::path& dir, const struct stat& dirStat,
                                                 const std::string& namePart) const {
  if (HasWildcardChars(namePart)) return SortedEntries(dir);
  return names_.SameFields(dir, dirStat, namePart);
}

Result<FindData> Machine::FindFirst(std::string_view pattern, std::uint8_t attributes, FindState& state) const {
  using R = Result<FindData>;
  state = FindState{};
  std::string full = FullPath(pattern);
  bool endsWithSeparator = !pattern.empty() && (pattern.back() == '\\' || pattern.back() == '/');
  std::size_t cut = full.rfind('\\');
  std::string dirPart = endsWithSeparator ? full : full.substr(0, cut == 2 ? 3 : cut);
  std::string namePart = endsWithSeparator ? std::string{} : full.substr(cut + 1);
  struct stat dirStat {};
  auto dir = ResolveFull(dirPart, &dirStat);
  if (!dir.ok()) return R::Fail(dir.error == kFileNotFound ? kPathNotFound : dir.error);
  if (!dir.value.exists || !dir.value.isDirectory) return R::Fail(kPathNotFound);
  if (namePart.empty()) return R::Fail(kNoMoreFiles);

  if (attributes == kAttrVolume) {
    const DriveConfig* d = Drive(dir.value.drive);
    if (dir.value.isDriveRoot && d != nullptr && !d->label.empty()) {
      std::string label = LabelAsName(d->label);
      if (MatchesPattern(namePart, label)) {
        state.matches.push_back(FindData{kAttrVolume, FromHostTime(0), 0, label});
      }
    }
  } else {
    std::vector<std::string> names = FindCandidates(dir.value.host, dirStat, namePart);
    if (!dir.value.isDriveRoot) names.insert(names.begin(), {".", ".."});
    std::uint8_t allowed = attributes & (kAttrHidden | kAttrSystem | kAttrDirectory);
    for (const std::string& n : names) {
      std::string shortName = n == "." || n == ".." ? n : ShortNameOf(n);
      if (!MatchesPattern(namePart, shortName)) continue;
      fs::path host = dir.value.host / n;
      const bool dots = n == "." || n == "..";
      struct stat st {};
      if ((dots ? ::stat(host.c_str(), &st) : ::lstat(host.c_str(), &st)) != 0) continue;
      if (S_ISLNK(st.st_mode) && (::stat(host.c_str(), &st) != 0 || !Contained(dir.value.drive, host))) continue;
      std::uint8_t a = (n == "." || n == "..") ? kAttrDirectory : AttributesOfHost(host, st);
      if ((a & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~allowed) != 0) continue;
      FindData fd;
      fd.attributes = a;
      fd.stamp = FromHostTime(st.st_mtime);
      fd.size = S_ISDIR(st.st_mode) ? 0 : Clamp32(static_cast<std::uint64_t>(st.st_size));
      fd.name = shortName;
      state.matches.push_back(std::move(fd));
    }
  }
  if (state.matches.empty()) return R::Fail(kNoMoreFiles);
  state.next = 1;
  return R::Of(state.matches.front());
}

Result<FindData> Machine::FindNext(FindState& state) const {
  if (state.next >= state.matches.size()) return Result<FindData>::Fail(kNoMoreFiles);
  return Result<FindData>::Of(state.matches[state.next++]);
}

namespace {
std::unique_ptr<Machine>& CurrentSlot() {
  static std::unique_ptr<Machine> machine;
  return machine;
}
}  // namespace

Machine& CurrentMachine() {
  auto& slot = CurrentSlot();
  if (!slot) {
    const fs::path prefix = Machine::DefaultPrefix();
    // Without a prefix the machine has no drives: nothing is reachable rather than a guess.
    slot = prefix.empty() ? Machine::WithDrives({}, {}) : Machine::Open(prefix);
  }
  return *slot;
}

void InstallMachine(std::unique_ptr<Machine> machine) { CurrentSlot() = std::move(machine); }

}  // namespace dos
