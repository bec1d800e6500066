/*
 * Keeps directories open by descriptor and answers later look-ups from memory for as long as
 * inotify reports nothing that contradicts them. Root applies the queued events before it answers,
 * so stale children are gone before a walk begins. A walk then calls Watch on a directory, looks
 * the name up, and hands the result to Keep. The directory's watch field links the parts: below
 * zero, Keep stores nothing. Ownership lies with roots_, the children maps and the callers, while
 * byWatch_ holds weak pointers that lead from an event back to its directories.
 */
#include "platform/dos/held_directory.h"

#include <fcntl.h>
#include <sys/inotify.h>

#include "platform/dos/dos_names.h"

namespace platform::dos {

namespace {

// IN_ONLYDIR is a condition on setting the watch, not an event: the call fails for anything but a
// directory. A rename reports the old name through IN_MOVED_FROM and the new one through
// IN_MOVED_TO, and either can change what a component finds.
constexpr std::uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_ONLYDIR;

// A kept child answers to a host name when a fresh look-up of its component might now find
// that name: its own host name, or any name of the same upper-case or 8.3 spelling.
bool AnswersTo(const std::string& component, const HeldDirectory& child, std::string_view hostName) {
  // On a case-sensitive host, a child "Games" kept under "GAMES" must also go when "games"
  // appears, because a fresh look-up might now choose that one.
  if (child.name == hostName) return true;
  const std::string upper = AnsiUpper(component);
  return AnsiUpper(hostName) == upper || ShortNameOf(hostName) == upper;
}

}  // namespace

std::string HeldDirectory::Self() const { return "/proc/self/fd/" + std::to_string(fd.get()); }

std::string HeldDirectory::Entry(std::string_view entryName) const {
  std::string path = Self();
  path += '/';
  path += entryName;
  return path;
}

DirectoryCache::~DirectoryCache() = default;

std::shared_ptr<HeldDirectory> DirectoryCache::Root(char drive, const std::filesystem::path& hostRoot, bool recheck) {
  if (!quiet_) ApplyEvents();
  if (!recheck) {
    // ApplyEvents takes a moved or removed root out of roots_, so one still listed and watched
    // needs no stat. An unwatched root falls through to the check below.
    if (auto kept = roots_.find(drive); kept != roots_.end() && kept->second->watch >= 0) return kept->second;
  }
  struct stat st {};
  if (::stat(hostRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    roots_.erase(drive);
    return nullptr;
  }
  std::shared_ptr<HeldDirectory>& slot = roots_[drive];
  // Same device and inode means the same directory, so the object stays, along with its watch and
  // children.
  if (slot && slot->st.st_dev == st.st_dev && slot->st.st_ino == st.st_ino) return slot;
  auto root = std::make_shared<HeldDirectory>();
  root->fd = UniqueFd(::open(hostRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The path may lead elsewhere between stat and open, so the identity is read again from the
  // descriptor actually held.
  if (!root->fd.valid() || ::fstat(root->fd.get(), &root->st) != 0 || !S_ISDIR(root->st.st_mode)) {
    roots_.erase(drive);
    return nullptr;
  }
  root->host = hostRoot;
  slot = root;
  return root;
}

std::shared_ptr<HeldDirectory> DirectoryCache::Child(const HeldDirectory& parent, const std::string& component) const {
  auto it = parent.children.find(component);
  return it == parent.children.end() ? nullptr : it->second;
}

bool DirectoryCache::Watch(const std::shared_ptr<HeldDirectory>& dir) {
  if (dir->watch >= 0) return true;
  if (!notifier_.Ready()) return false;
  // Clearing comes before the new watch is added, or that watch would be lost with the rest. kept_
  // counts additions since the last Clear; dropping a child does not lower it.
  if (kept_ >= kMaxKept) Clear();
  // The watch goes on the directory held, whatever its path leads to by now.
  int watch = notifier_.AddWatch(dir->Self(), kWatchedEvents);
  if (watch < 0) return false;
  dir->watch = watch;
  // Several held directories can share one inode, and so one watch.
  byWatch_[watch].push_back(dir);
  return true;
}

void DirectoryCache::Keep(HeldDirectory& parent, const std::string& component, std::shared_ptr<HeldDirectory> child) {
  // Without a watch no event would ever drop the child.
  if (parent.watch < 0) return;
  parent.children[component] = std::move(child);
  ++kept_;
}

void DirectoryCache::Clear() {
  for (auto& [watch, list] : byWatch_) {
    for (const auto& w : list) {
      // Callers may still hold these directories. Resetting watch lets Watch register them again
      // and makes Keep refuse them until then.
      if (auto dir = w.lock()) {
        dir->watch = -1;
        dir->children.clear();
      }
    }
    notifier_.RemoveWatch(watch);
  }
  byWatch_.clear();
  roots_.clear();
  kept_ = 0;
}

void DirectoryCache::DropChildrenNamed(HeldDirectory& dir, std::string_view hostName) {
  // The child's own watch outlives it here; its expired entry in byWatch_ is pruned at the next
  // event for that watch, or by Clear.
  std::erase_if(dir.children, [&](const auto& kept) { return AnswersTo(kept.first, *kept.second, hostName); });
}

void DirectoryCache::ApplyEvents() {
  notifier_.Drain([this](const inotify_event& event, std::string_view entry) {
    // Events were lost, so any kept child may be out of date.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      Clear();
      return;
    }
    auto watched = byWatch_.find(event.wd);
    // Events can still be queued for a watch that was already removed.
    if (watched == byWatch_.end()) return;
    std::erase_if(watched->second, [](const auto& w) { return w.expired(); });
    // A move alone is not "gone": the watch follows the inode, so the directory keeps its watch
    // and children and merely stops being a drive root.
    const bool gone = (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0;
    if ((event.mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0) {
      // A root that has moved away no longer stands for its drive's path.
      std::erase_if(roots_, [&](const auto& root) {
        for (const auto& w : watched->second) {
          if (w.lock() == root.second) return true;
        }
        return false;
      });
    }
    for (const auto& w : watched->second) {
      auto dir = w.lock();
      if (!dir) continue;
      if (gone) {
        dir->children.clear();
        dir->watch = -1;
      } else if (!entry.empty()) {
        DropChildrenNamed(*dir, entry);
      }
    }
    if (gone || watched->second.empty()) {
      // IN_IGNORED means the kernel has already taken the watch off.
      if ((event.mask & IN_IGNORED) == 0) notifier_.RemoveWatch(event.wd);
      for (const auto& w : watched->second) {
        if (auto dir = w.lock()) dir->watch = -1;
      }
      byWatch_.erase(watched);
    }
  });
}

}  // namespace platform::dos
