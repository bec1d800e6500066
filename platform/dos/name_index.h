#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/change_notifier.h"

// The names of host directories, indexed the way DOS components look them up: by the name
// upper-cased and by the 8.3 name/extension fields. Without an index every lookup of a name
// that is not spelt as on the host lists and sorts the whole directory.
//
// A directory is indexed on its first lookup, keyed by device and inode, and watched through
// inotify from then on: every create, rename and delete in it, by this program or by any other,
// is applied to the index before the next lookup, so an answer is always the one a fresh
// listing gives. A directory that cannot be watched (no inotify, no watch left, no /proc) is
// listed afresh on every lookup. At most kMaxDirectories directories are indexed at once; the
// least recently used gives way.
//
// Single-threaded, like the machine that owns it.
namespace platform::dos {

class NameIndex {
 public:
  static constexpr std::size_t kMaxDirectories = 64;

  NameIndex() = default;
  ~NameIndex();
  NameIndex(const NameIndex&) = delete;
  NameIndex& operator=(const NameIndex&) = delete;

  // The first entry of the directory, in sorted order, whose name upper-cased equals `upper`,
  // else the first whose 8.3 name upper-cased equals it; nothing when none does. `dirStat` is
  // the directory's stat.
  std::optional<std::string> FindUpper(const std::filesystem::path& dir, const struct stat& dirStat,
                                       const std::string& upper);
  // The entries, in sorted order, whose 8.3 name fills the same name/extension fields as `name`
  // (a name without wildcards): the entries that a find-first of `name` can report.
  std::vector<std::string> SameFields(const std::filesystem::path& dir, const struct stat& dirStat,
                                      std::string_view name);
  // While quiet, the answer of a directory already indexed to a component's look-up: the entry
  // of that exact name, else what FindUpper gives; nothing known (the outer optional empty)
  // otherwise. Costs no system call.
  std::optional<std::optional<std::string>> KnownEntry(const struct stat& dirStat, const std::string& component,
                                                       const std::string& upper);
  // Drops what is known about the directory (a hit that turned out stale).
  void Forget(const struct stat& dirStat);
  // A name this program has just made or removed in an indexed directory. Its event, read later,
  // changes nothing more; applied at once, it lets lookups skip reading the events.
  void NoteAdded(const struct stat& dirStat, const std::string& name);
  void NoteRemoved(const struct stat& dirStat, const std::string& name);
  // While quiet, lookups take the listings as they are and read no events: another process's
  // changes are seen once quiet ends (the machine's batches).
  void SetQuiet(bool quiet) { quiet_ = quiet; }

  // Directories indexed now (tests).
  std::size_t IndexedCount() const { return listings_.size(); }

 private:
  struct Key {
    dev_t device;
    ino_t inode;
    auto operator<=>(const Key&) const = default;
  };
  struct Listing {
    int watch = -1;
    std::uint64_t lastUse = 0;
    std::map<std::string, std::set<std::string>> byUpper;  // upper-cased name -> host names
    std::map<std::string, std::set<std::string>> byFields;  // 8.3 fields -> host names
    void Add(const std::string& name);
    void Remove(const std::string& name);
  };

  // The current listing of the directory; nullptr when it cannot be indexed.
  Listing* Current(const std::filesystem::path& dir, const struct stat& dirStat);
  Listing* Build(const std::filesystem::path& dir, const Key& key);
  void ApplyEvents();
  void Drop(std::map<Key, Listing>::iterator it, bool removeWatch);
  void DropAll();
  void EvictOldest();

  ChangeNotifier notifier_;
  bool quiet_ = false;
  std::uint64_t useCounter_ = 0;
  std::map<Key, Listing> listings_;
  std::map<int, Key> byWatch_;
};

}  // namespace platform::dos
