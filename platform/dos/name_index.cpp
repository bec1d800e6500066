/*
 * Answers name look-ups from in-memory listings that inotify events keep current. FindUpper and
 * SameFields go through Current, which applies waiting events unless quiet and then finds or
 * builds the listing; when it gives none, they read the directory themselves. listings_ and
 * byWatch_ describe the same set of directories: Build fills both and Drop clears both, so a
 * listing must leave only through Drop. A Listing pointer holds only until a call that can drop
 * listings.
 */
#include "platform/dos/name_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/dos/dos_names.h"
#include "platform/files/unique_fd.h"

namespace platform::dos {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_UNMOUNT | IN_ONLYDIR;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The entries of an open directory, "." and ".." left out.
std::vector<std::string> ReadNames(DIR* d) {
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  return names;
}

std::vector<std::string> SortedNames(const fs::path& dir) {
  DirHandle d(::opendir(dir.c_str()));
  // To the callers, a directory that cannot be opened looks the same as an empty one.
  if (!d) return {};
  std::vector<std::string> names = ReadNames(d.get());
  std::sort(names.begin(), names.end());
  return names;
}

// Two full passes, so that a match on the upper-cased name wins over a short-name match that sorts
// earlier. This is the same preference that FindUpper applies to an indexed directory.
std::optional<std::string> FindUpperIn(const std::vector<std::string>& sorted, const std::string& upper) {
  for (const std::string& n : sorted) {
    if (AnsiUpper(n) == upper) return n;
  }
  for (const std::string& n : sorted) {
    if (ShortNameOf(n) == upper) return n;
  }
  return std::nullopt;
}

}  // namespace

void NameIndex::Listing::Add(const std::string& name) {
  byUpper[AnsiUpper(name)].insert(name);
  byFields[FieldsOf(ShortNameOf(name))].insert(name);
}

void NameIndex::Listing::Remove(const std::string& name) {
  auto drop = [&name](std::map<std::string, std::set<std::string>>& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return;
    it->second.erase(name);
    // An emptied set goes together with its key, so a set found in either map holds at least one
    // name. FindUpper and KnownEntry rely on this when they dereference begin() unchecked.
    if (it->second.empty()) map.erase(it);
  };
  drop(byUpper, AnsiUpper(name));
  drop(byFields, FieldsOf(ShortNameOf(name)));
}

NameIndex::~NameIndex() = default;

std::optional<std::string> NameIndex::FindUpper(const fs::path& dir, const struct stat& dirStat,
                                                const std::string& upper) {
  Listing* listing = Current(dir, dirStat);
  if (listing == nullptr) return FindUpperIn(SortedNames(dir), upper);
  // Host names that differ only in case share a key: "README.TXT" and "readme.txt" are both filed
  // under "README.TXT", and begin() gives "README.TXT", which sorts first.
  if (auto it = listing->byUpper.find(upper); it != listing->byUpper.end()) return *it->second.begin();
  if (auto it = listing->byFields.find(FieldsOf(upper)); it != listing->byFields.end()) {
    for (const std::string& n : it->second) {
      // The fields only narrow the candidates; the whole short name still has to match.
      if (ShortNameOf(n) == upper) return n;
    }
  }
  return std::nullopt;
}

std::vector<std::string> NameIndex::SameFields(const fs::path& dir, const struct stat& dirStat,
                                               std::string_view name) {
  const std::string fields = FieldsOf(name);
  Listing* listing = Current(dir, dirStat);
  if (listing == nullptr) {
    std::vector<std::string> names = SortedNames(dir);
    std::erase_if(names, [&fields](const std::string& n) { return FieldsOf(ShortNameOf(n)) != fields; });
    return names;
  }
  auto it = listing->byFields.find(fields);
  if (it == listing->byFields.end()) return {};
  return {it->second.begin(), it->second.end()};
}

void NameIndex::Forget(const struct stat& dirStat) {
  if (auto it = listings_.find(Key{dirStat.st_dev, dirStat.st_ino}); it != listings_.end()) Drop(it, true);
}

std::optional<std::optional<std::string>> NameIndex::KnownEntry(const struct stat& dirStat, const std::string& component,
                                                                const std::string& upper) {
  // Outside quiet, events may be waiting that this method does not read, so it gives no answer and
  // leaves the look-up to FindUpper.
  if (!quiet_) return std::nullopt;
  auto it = listings_.find(Key{dirStat.st_dev, dirStat.st_ino});
  if (it == listings_.end()) return std::nullopt;
  const Listing& listing = it->second;
  if (auto same = listing.byUpper.find(upper); same != listing.byUpper.end()) {
    if (same->second.count(component) != 0) return std::optional<std::string>(component);
    return std::optional<std::string>(*same->second.begin());
  }
  if (auto fields = listing.byFields.find(FieldsOf(upper)); fields != listing.byFields.end()) {
    for (const std::string& n : fields->second) {
      if (ShortNameOf(n) == upper) return std::optional<std::string>(n);
    }
  }
  // The outer optional is set and the inner one empty: the directory is indexed and has no such
  // entry.
  return std::optional<std::string>();
}

void NameIndex::NoteAdded(const struct stat& dirStat, const std::string& name) {
  if (auto it = listings_.find(Key{dirStat.st_dev, dirStat.st_ino}); it != listings_.end()) it->second.Add(name);
}

void NameIndex::NoteRemoved(const struct stat& dirStat, const std::string& name) {
  if (auto it = listings_.find(Key{dirStat.st_dev, dirStat.st_ino}); it != listings_.end()) it->second.Remove(name);
}

NameIndex::Listing* NameIndex::Current(const fs::path& dir, const struct stat& dirStat) {
  if (!notifier_.Ready()) return nullptr;
  // This must come before the search below, because an event can drop the very listing that is
  // wanted.
  if (!quiet_) ApplyEvents();
  const Key key{dirStat.st_dev, dirStat.st_ino};
  auto it = listings_.find(key);
  Listing* listing = it != listings_.end() ? &it->second : Build(dir, key);
  if (listing != nullptr) listing->lastUse = ++useCounter_;
  return listing;
}

NameIndex::Listing* NameIndex::Build(const fs::path& dir, const Key& key) {
  platform::files::UniqueFd opened(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return nullptr;
  DirHandle d(::fdopendir(opened.get()));
  if (!d) return nullptr;
  const int fd = opened.release();  // closed with the listing
  struct stat st {};
  // The path may lead to another directory than when the caller took its stat. Listing that one
  // under `key` would give answers for the wrong directory.
  if (::fstat(fd, &st) != 0 || Key{st.st_dev, st.st_ino} != key) return nullptr;
  // Room is made before the insertion: a new listing still has lastUse 0 and would otherwise be
  // the one evicted. At 64 listings one goes, leaving 63, and the new one makes 64 again.
  if (listings_.size() >= kMaxDirectories) EvictOldest();
  // The watch goes on the directory just opened, whatever its path leads to by now, and before
  // the listing, so that no change between the two is missed.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int watch = notifier_.AddWatch(self, kWatchedEvents);
  if (watch < 0) return nullptr;
  // inotify returns the existing descriptor for an inode it already watches. Recording it again
  // would take the byWatch_ entry from the other listing, which still needs the watch, so it is
  // not removed here either.
  if (byWatch_.count(watch) != 0) return nullptr;  // an inode we already watch under another key
  Listing& listing = listings_[key];
  listing.watch = watch;
  byWatch_[watch] = key;
  for (const std::string& name : ReadNames(d.get())) listing.Add(name);
  return &listing;
}

void NameIndex::ApplyEvents() {
  notifier_.Drain([this](const inotify_event& event, std::string_view entry) {
    // The kernel's queue overflowed and events were lost, so no listing can be brought up to date;
    // each is rebuilt on its next look-up.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      DropAll();
      return;
    }
    auto watched = byWatch_.find(event.wd);
    // Events queued before a listing was dropped can still arrive; their descriptor is no longer
    // in byWatch_.
    if (watched == byWatch_.end()) return;
    auto it = listings_.find(watched->second);
    if (it == listings_.end()) return;
    if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) {
      // IN_IGNORED reports that the kernel has already taken the watch away, so there is none left
      // to remove.
      Drop(it, (event.mask & IN_IGNORED) == 0);
      return;
    }
    if (entry.empty()) return;
    const std::string name(entry);
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) it->second.Add(name);
    if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) it->second.Remove(name);
  });
}

void NameIndex::Drop(std::map<Key, Listing>::iterator it, bool removeWatch) {
  if (removeWatch) notifier_.RemoveWatch(it->second.watch);
  byWatch_.erase(it->second.watch);
  listings_.erase(it);
}

void NameIndex::DropAll() {
  while (!listings_.empty()) Drop(listings_.begin(), true);
}

void NameIndex::EvictOldest() {
  auto oldest = std::min_element(listings_.begin(), listings_.end(),
                                 [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
  if (oldest != listings_.end()) Drop(oldest, true);
}

}  // namespace platform::dos
