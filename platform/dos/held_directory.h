#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/change_notifier.h"
#include "platform/files/unique_fd.h"

// Host directories held open while DOS paths are resolved through them.
//
// A resolved DOS path is a held directory plus the host name of its last component: every change
// acts relative to the directory's descriptor, so a folder that is swapped for a link once it
// has been resolved cannot send the change anywhere else.
//
// Held directories are kept, under the components that led to them, for the next paths through
// the same folders: an installation resolves its destination folder once, not once per check.
// A directory with kept children is watched through inotify; a create, delete or rename in it
// under a name that a kept child answers to drops that child, and what was reached through it,
// before the next path is resolved, so a kept answer is the one a fresh walk would give. Where no
// watch can be set nothing is kept, and every path is walked afresh.
//
// Single-threaded, like the machine that owns it.
namespace platform::dos {

using platform::files::UniqueFd;

struct HeldDirectory {
  UniqueFd fd;                  // O_PATH descriptor of the directory
  struct stat st {};            // its identity when it was opened
  std::filesystem::path host;   // the host path it was reached by
  std::string name;             // its host name in its parent
  bool viaLink = false;         // reached through a symbolic link in its parent
  int watch = -1;
  std::map<std::string, std::shared_ptr<HeldDirectory>> children;  // by DOS component as written

  // "/proc/self/fd/N": a host path that leads to this very directory whatever its name is now.
  std::string Self() const;
  // Self() plus "/name": an entry of this directory, for the calls that take only a path.
  std::string Entry(std::string_view entryName) const;
};

class DirectoryCache {
 public:
  static constexpr std::size_t kMaxKept = 256;

  DirectoryCache() = default;
  ~DirectoryCache();
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // The drive's root directory, after applying the changes seen since the last call; the one
  // kept while hostRoot still leads to it. Nothing when hostRoot is no directory. With
  // `recheck` false, a kept root that is watched is taken as it is: it has been neither removed
  // nor moved away (a fixed disk whose configured path keeps leading to the same directory).
  std::shared_ptr<HeldDirectory> Root(char drive, const std::filesystem::path& hostRoot, bool recheck);
  // The child kept under that component, or nothing.
  std::shared_ptr<HeldDirectory> Child(const HeldDirectory& parent, const std::string& component) const;
  // Watches the directory from now on; false when it cannot be watched. Called before a child
  // is looked up in it, so that no change after the look-up is missed.
  bool Watch(const std::shared_ptr<HeldDirectory>& dir);
  // Keeps child under the component, when parent is watched.
  void Keep(HeldDirectory& parent, const std::string& component, std::shared_ptr<HeldDirectory> child);
  // Forgets every kept directory.
  void Clear();
  // A name this program has just removed or renamed in a directory: kept children it answers to go.
  void NoteChanged(HeldDirectory& dir, std::string_view hostName) { DropChildrenNamed(dir, hostName); }
  // While quiet, Root reads no events: other processes' changes are seen once quiet ends.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

 private:
  void ApplyEvents();
  void DropChildrenNamed(HeldDirectory& dir, std::string_view hostName);

  ChangeNotifier notifier_;
  bool quiet_ = false;
  std::size_t kept_ = 0;
  std::map<char, std::shared_ptr<HeldDirectory>> roots_;
  std::map<int, std::vector<std::weak_ptr<HeldDirectory>>> byWatch_;
};

}  // namespace platform::dos
