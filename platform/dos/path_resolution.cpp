// Where a DOS path leads, and the promise that it never leads off its drive.
//
// A path is walked once, component by component, each directory opened relative to the one
// before it with O_NOFOLLOW. A directory reached through a symbolic link is opened through the
// link and then asked where it lies (/proc/self/fd): below the drive's host directory, or
// refused. What the walk returns is held open, so what was checked is what is acted on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/machine_internal.h"

namespace platform::dos {

namespace fs = std::filesystem;
using namespace internal;

namespace {

// A host path as a string without a trailing slash (except "/").
std::string Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec) return {};
  return c.string();
}

std::vector<std::string> SortedEntries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error ends the loop, and the names read up to then are returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The host entry of a directory that a DOS component names, or nothing.
std::optional<std::string> LookupComponent(const fs::path& dir, const std::string& component) {
  // lstat makes a symbolic link count as an entry even when it dangles. An exact spelling wins at
  // once; otherwise an upper-cased match is preferred to a short-name match, whatever their order.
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

// A ".." handed to openat would climb out of the directory held, past the drive's root if
// repeated. FullPath resolves such parts beforehand, but the walks also take full paths straight
// from their callers.
bool InvalidComponent(const std::string& part) { return part.empty() || part == "." || part == ".."; }

// The first `count` components joined with backslashes.
std::string Joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

}  // namespace

// Works on the text alone, so ".." takes away the component before it even when that is a link,
// and at the root it does nothing. With the current directory GAMES\SAVE on C:, "..\.\X.TXT"
// starts from GAMES and SAVE, loses SAVE, skips "." and gives "C:\GAMES\X.TXT".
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
  // A path without a leading slash starts from the current directory of its own drive: "D:FOO"
  // uses that of D:, even while C: is current.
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
  // A root that could not be resolved stays empty in the cache and is therefore tried again on the
  // next call.
  if (cached.empty()) {
    if (auto root = DriveRootOf(physical)) cached = Canonical(*root);
  }
  return cached;
}

bool Machine::HeldWithin(char drive, int fd) const {
  const std::string& root = CanonicalRoot(drive);
  if (root == "/") return true;
  return IsWithin(root, WhereHeld(fd));
}

// Tries the cheap ways first: the index while quiet, the exact spelling, the upper-case spelling,
// then a search through the index, and at last a plain listing. A name is returned only after
// fstatat on the held directory has found it, which also fills `entry`. Links are not followed, so
// the caller sees a link as a link and decides about it.
std::optional<std::string> Machine::FindEntry(const HeldDirectory& dir, const std::string& component,
                                              struct stat& entry) const {
  const int fd = dir.fd.get();
  // Within a batch, a directory already indexed answers without a look at the host.
  if (auto known = names_.KnownEntry(dir.st, component, AnsiUpper(component))) {
    if (*known && ::fstatat(fd, (*known)->c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return *known;
    // The index is certain that there is no such entry, so the host is not asked. A name that is
    // known but fails its fstatat goes on to the full search, with the stale listing dropped.
    if (!*known) return std::nullopt;
    names_.Forget(dir.st);
  }
  if (::fstatat(fd, component.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return component;
  // The upper-case spelling, when it exists, is the first match in sorted order: an upper-case
  // letter sorts before its lower-case form.
  std::string upper = AnsiUpper(component);
  if (upper != component && ::fstatat(fd, upper.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return upper;
  const fs::path self = dir.Self();
  // A name that vanished after it was indexed costs one attempt: Forget drops the listing, and the
  // second attempt works on a new one. If that fails as well, the directory is listed without the
  // index.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto found = names_.FindUpper(self, dir.st, upper);
    if (!found) return std::nullopt;
    if (::fstatat(fd, found->c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return found;
    names_.Forget(dir.st);
  }
  auto found = LookupComponent(self, component);
  if (found && ::fstatat(fd, found->c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) return found;
  return std::nullopt;
}

// The kernel follows the whole chain of links in one open, and the result is judged by where the
// descriptor lies, so a link changed afterwards cannot alter what was checked. O_PATH needs no
// read permission on the target and does not open a device or FIFO for I/O. A link that leads
// nowhere gives kFileNotFound, one that leaves the drive kAccessDenied.
Result<Machine::Followed> Machine::FollowLink(const HeldDirectory& dir, const std::string& name, char drive) const {
  using R = Result<Followed>;
  Followed out;
  out.fd = UniqueFd(::openat(dir.fd.get(), name.c_str(), O_PATH | O_CLOEXEC));
  if (!out.fd.valid()) return R::Fail(kFileNotFound);
  if (::fstat(out.fd.get(), &out.st) != 0) return R::Fail(ErrorFromErrno(errno));
  if (!HeldWithin(drive, out.fd.get())) return R::Fail(kAccessDenied);
  return R::Of(std::move(out));
}

Result<std::shared_ptr<HeldDirectory>> Machine::OpenChild(const std::shared_ptr<HeldDirectory>& parent,
                                                          const std::string& component, char drive, bool followLinks,
                                                          bool* isLink) const {
  using R = Result<std::shared_ptr<HeldDirectory>>;
  auto refuseLink = [&] {
    if (isLink != nullptr) *isLink = true;
    return R::Fail(kAccessDenied);
  };
  // A kept child may have been reached through a link by a walk that was allowed to follow it.
  // viaLink remembers this, so that a walk that may not follow links is refused here too.
  if (auto kept = directories_.Child(*parent, component)) {
    if (kept->viaLink && !followLinks) return refuseLink();
    return R::Of(kept);
  }
  // Asked for before the entry is looked up, so that a change after the look-up does not fall
  // before the watch. Without a watch the child is still returned but not kept.
  const bool watched = directories_.Watch(parent);
  struct stat st {};
  auto found = FindEntry(*parent, component, st);
  if (!found) return R::Fail(kPathNotFound);
  auto child = std::make_shared<HeldDirectory>();
  if (S_ISLNK(st.st_mode)) {
    if (!followLinks) return refuseLink();
    auto followed = FollowLink(*parent, *found, drive);
    // Only the refusal for leaving the drive keeps its own error. Any other failure means that a
    // directory on the way is missing, which is kPathNotFound rather than kFileNotFound.
    if (!followed.ok()) return R::Fail(followed.error == kAccessDenied ? kAccessDenied : kPathNotFound);
    child->fd = std::move(followed.value.fd);
    child->st = followed.value.st;
    child->viaLink = true;
  } else if (S_ISDIR(st.st_mode)) {
    child->fd = UniqueFd(::openat(parent->fd.get(), found->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // What was looked at may have been swapped since: the descriptor decides.
    if (!child->fd.valid() || ::fstat(child->fd.get(), &child->st) != 0) {
      // With O_NOFOLLOW and O_DIRECTORY these errors show that the entry is no longer a directory.
      // If it has become a link and links are barred, the caller gets the same refusal as for a
      // link found at the first look.
      if (errno == ELOOP || errno == ENOTDIR) {
        struct stat now {};
        if (::fstatat(parent->fd.get(), found->c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(now.st_mode) &&
            !followLinks)
          return refuseLink();
      }
      return R::Fail(kPathNotFound);
    }
  }
  // Catches what the branches above let through: an ordinary file, for which nothing was opened,
  // and a link whose target is not a directory.
  if (!child->fd.valid() || !S_ISDIR(child->st.st_mode)) return R::Fail(kPathNotFound);
  child->host = parent->host / *found;
  child->name = *found;
  // Kept under the spelling that was asked for, not the host's, since that is what the next walk
  // will look up.
  if (watched) directories_.Keep(*parent, component, child);
  return R::Of(child);
}

bool Machine::ContainedByName(std::string_view upperFull) const {
  return std::find(containedNames_.begin(), containedNames_.end(), upperFull) != containedNames_.end();
}

// Device and inode recognise the folder whatever spelling or link led to it, where ContainedByName
// knows just the one full path.
bool Machine::ContainedById(const struct stat& st) const {
  return std::find(containedIds_.begin(), containedIds_.end(), std::pair{st.st_dev, st.st_ino}) != containedIds_.end();
}

void Machine::ContainFolder(std::string_view path) {
  std::string full = AnsiUpper(FullPath(path));
  // The name must be on the list before the walk below, because WalkDirectories records an
  // identity only for a path it finds there. If the folder does not exist yet, the name stays and
  // a later walk records the identity.
  if (!ContainedByName(full)) containedNames_.push_back(full);
  // A walk by this very name notes the folder's identity once it exists.
  std::vector<std::string> parts;
  (void)WalkDirectories(full, parts, std::string_view::npos);
}

std::string Machine::LinkNotFollowed(std::string_view path) const {
  WalkReport report;
  (void)Locate(FullPath(path), &report);
  return report.refusedLink;
}

// Opens the first `count` components, starting from the drive's root, and leaves all of them in
// `parts`. Once the walk enters a contained folder, links are refused for the rest of the way.
// With C:\BOX contained, C:\BOX\SUB\X refuses a link at BOX by its name, and at SUB and X because
// `contained` stays set.
Result<std::shared_ptr<HeldDirectory>> Machine::WalkDirectories(std::string_view full, std::vector<std::string>& parts,
                                                                std::size_t count, WalkReport* report) const {
  using R = Result<std::shared_ptr<HeldDirectory>>;
  // The shortest full path is "C:\", three characters. A NUL inside would cut the name short when
  // it reaches the system calls as a C string, so the name opened would differ from the one
  // compared here.
  if (full.size() < 3 || full.find('\0') != std::string_view::npos) return R::Fail(kPathNotFound);
  const char letter = AnsiUpperChar(full[0]);
  if (!DriveExists(letter)) return R::Fail(kInvalidDrive);
  const char physical = PhysicalDrive(letter);
  auto hostRoot = DriveRootOf(letter);
  // A disk can be changed in any drive but a fixed or RAM disk, without an event on the folder
  // held for it: there the configured path is looked at again every time.
  const DriveConfig* config = Drive(physical);
  const bool fixed = config != nullptr && (config->kind == DriveKind::Fixed || config->kind == DriveKind::Ram);
  std::shared_ptr<HeldDirectory> dir = hostRoot ? directories_.Root(physical, *hostRoot, !fixed) : nullptr;
  if (!dir) return R::Fail(kDriveNotReady);
  std::string_view rest = full.substr(3);
  parts = rest.empty() ? std::vector<std::string>{} : SplitComponents(rest);
  count = std::min(count, parts.size());
  std::string walked{letter, ':'};
  // The root itself may be a contained folder, so it is checked before the first component.
  bool contained = !containedIds_.empty() && ContainedById(dir->st);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = parts[i];
    if (InvalidComponent(part)) return R::Fail(kPathNotFound);
    // With every component walked, C:\A* gives kFileNotFound, while C:\A*\B gives kPathNotFound
    // because the wildcard stands in a directory part.
    if (HasWildcardChars(part)) return R::Fail(i + 1 == parts.size() ? kFileNotFound : kPathNotFound);
    walked += '\\';
    walked += AnsiUpper(part);
    // Known before the component is opened, so that a link standing in the contained folder's own
    // place is refused rather than followed.
    const bool named = !containedNames_.empty() && ContainedByName(walked);
    bool isLink = false;
    auto child = OpenChild(dir, part, physical, !(contained || named), &isLink);
    if (!child.ok()) {
      // Names the link itself, not the whole path asked for: if LINK is refused in
      // C:\BOX\LINK\F.TXT, i is 1 and the report says C:\BOX\LINK.
      if (isLink && report != nullptr) report->refusedLink = std::string(full.substr(0, 3)) + Joined(parts, i + 1);
      return child;
    }
    dir = std::move(child.value);
    if (named && !ContainedById(dir->st)) containedIds_.emplace_back(dir->st.st_dev, dir->st.st_ino);
    contained = contained || named || (!containedIds_.empty() && ContainedById(dir->st));
  }
  if (report != nullptr) report->contained = contained;
  return R::Of(std::move(dir));
}

// Walks to the parent directory and then looks up the last component without following it. A last
// component that does not exist is a success with `exists` false and the name as given, so that
// callers can create it; a missing parent is an error.
Result<Machine::Located> Machine::Locate(std::string_view full, WalkReport* report) const {
  using R = Result<Located>;
  std::vector<std::string> parts;
  // For C:\A\B\F.TXT there are three components: the walk opens A and B, and F.TXT is left to
  // FindEntry. A bare root has none and the walk opens nothing below it.
  const std::size_t rest = full.size() > 3 ? SplitComponents(full.substr(3)).size() : 0;
  WalkReport walk;
  auto walked = WalkDirectories(full, parts, rest == 0 ? 0 : rest - 1, &walk);
  if (report != nullptr) *report = walk;
  if (!walked.ok()) return R::Fail(walked.error);
  Located out;
  out.drive = PhysicalDrive(AnsiUpperChar(full[0]));
  out.dir = std::move(walked.value);
  out.contained = walk.contained;
  if (parts.empty()) {
    out.isDriveRoot = out.exists = true;
    out.st = out.dir->st;
    return R::Of(std::move(out));
  }
  const std::string& last = parts.back();
  if (InvalidComponent(last)) return R::Fail(kPathNotFound);
  if (HasWildcardChars(last)) return R::Fail(kFileNotFound);
  // The walk stopped one component short, so whether the path is itself a contained folder has to
  // be checked here.
  if (!containedNames_.empty() && ContainedByName(AnsiUpper(full))) out.contained = true;
  if (auto found = FindEntry(*out.dir, last, out.st)) {
    out.name = std::move(*found);
    out.exists = true;
  } else {
    out.name = last;
    out.st = {};
  }
  if (out.contained && out.isLink()) {
    if (report != nullptr) report->refusedLink = FullPath(full);
    return R::Fail(kAccessDenied);
  }
  return R::Of(std::move(out));
}

// Unlike Locate, this opens the last component too, so it succeeds only for an existing directory.
Result<std::shared_ptr<HeldDirectory>> Machine::LocateDirectory(std::string_view full) const {
  std::vector<std::string> parts;
  return WalkDirectories(full, parts, std::string_view::npos);
}

// For a link, the type and `*found` are those of its target, while `host` still comes from the
// link's own place. `*found` is written only when the path exists.
Result<ResolvedPath> Machine::ResolveFull(std::string_view full, struct stat* found) const {
  using R = Result<ResolvedPath>;
  auto at = Locate(full);
  if (!at.ok()) return R::Fail(at.error);
  const Located& where = at.value;
  ResolvedPath out;
  out.drive = where.drive;
  out.host = where.host();
  out.isDriveRoot = where.isDriveRoot;
  if (!where.exists) return R::Of(out);
  struct stat st = where.st;
  if (where.isLink()) {
    // A dangling link leads nowhere known; a link off the drive leads where no path may.
    auto followed = FollowLink(*where.dir, where.name, where.drive);
    if (!followed.ok()) return R::Fail(kAccessDenied);
    st = followed.value.st;
  }
  out.exists = true;
  out.isDirectory = S_ISDIR(st.st_mode);
  if (found != nullptr) *found = st;
  return R::Of(out);
}

Result<std::string> Machine::LinkTarget(std::string_view path) const {
  using R = Result<std::string>;
  std::string full = FullPath(path);
  auto at = Locate(full);
  if (!at.ok()) return R::Fail(at.error);
  if (!at.value.isLink()) return R::Of(full);
  auto followed = FollowLink(*at.value.dir, at.value.name, at.value.drive);
  if (!followed.ok()) return R::Fail(kAccessDenied);
  std::string target = HostToDos(WhereHeld(followed.value.fd.get()));
  // The target lies under none of the drives that HostToDos considers, so it has no DOS path to
  // give.
  if (target.empty()) return R::Fail(kAccessDenied);
  return R::Of(target);
}

Result<HeldName> Machine::HoldName(std::string_view path) const {
  using R = Result<HeldName>;
  auto at = Locate(FullPath(path));
  if (!at.ok()) return R::Fail(at.error);
  // A drive root has no name within a parent directory, which is what a HeldName consists of.
  if (at.value.isDriveRoot) return R::Fail(kAccessDenied);
  HeldName out;
  // The duplicate belongs to the HeldName, so it stays open when the directory that Locate held is
  // let go.
  out.directory = UniqueFd(::fcntl(at.value.dirFd(), F_DUPFD_CLOEXEC, 0));
  if (!out.directory.valid()) return R::Fail(ErrorFromErrno(errno));
  out.name = at.value.name;
  out.drive = at.value.drive;
  out.exists = at.value.exists;
  return R::Of(std::move(out));
}

// Picks the drive with the deepest root that contains the path: with roots /srv and /srv/c,
// /srv/c/games belongs to the second. The end of the path need not exist, since weakly_canonical
// resolves only the part that does. The result is empty when no drive contains it.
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
    // Skips the root and the slash after it: for root /srv/c, six characters, seven are dropped
    // from /srv/c/games/x.txt, leaving games/x.txt. The root "/" is its own slash, so one is
    // dropped.
    std::string_view rel = std::string_view(h).substr(bestRoot == "/" ? 1 : bestRoot.size() + 1);
    bool first = true;
    fs::path dir = bestRoot;
    for (const std::string& c : SplitComponents(rel)) {
      if (c.empty()) continue;
      if (!first) out += '\\';
      // The short name where it leads back to this entry, else the entry's own name.
      std::string shortName = ShortNameOf(c);
      out += LookupComponent(dir, shortName) == c ? shortName : c;
      // Goes down by the host's name, not the DOS one, so that the next short name is tested in
      // the real directory.
      dir /= c;
      first = false;
    }
  }
  return out;
}

}  // namespace platform::dos
