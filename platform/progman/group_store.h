#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_machine.h"
#include "platform/progman/group_file.h"
#include "platform/progman/progman_command.h"
#include "platform/progman/write_status.h"

// The program groups of a prefix: the [Groups] list of PROGMAN.INI and one group file per
// group in the Windows directory. A new group gets its file and PROGMAN.INI entry at once;
// items change the group in memory until SaveChanges writes each changed group file once,
// so that adding many items costs no more than writing them.
namespace platform::progman {

inline constexpr int kFirstGroupSlot = 1;
inline constexpr int kLastGroupSlot = 63;

struct StoredGroup {
  int slot = 0;                  // n of the key GROUPn
  std::string dosPath;           // the key's value
  std::filesystem::path hostPath;
  ProgramGroup group;
  // Only our own group files directly in the Windows directory are ever rewritten.
  bool writable = false;
  bool unsaved = false;  // items changed since the group file was written
};

class GroupStore {
 public:
  // The groups of that machine; it outlives the store.
  explicit GroupStore(platform::dos::Machine& machine) : machine_(machine) {}

  // Reads PROGMAN.INI and the group files again; the current group is forgotten.
  void Load();

  const std::vector<StoredGroup>& Groups() const { return groups_; }
  const StoredGroup* CurrentGroup() const;

  // Makes the named group current, creating it when there is none of that name.
  bool CreateGroup(const std::string& name);
  // Removes the named item of the current group; the next item added takes its place.
  bool ReplaceItem(const std::string& name);
  bool AddItem(const AddItemCommand& command);
  // Writes the group file of every group with unsaved changes; a group whose file could not be
  // written stays unsaved, and the first such failure is returned.
  WriteStatus SaveChanges();
  bool HasUnsavedChanges() const;
  // Removes the named item of the current group.
  bool DeleteItem(const std::string& name);
  // Removes the named group: its line in PROGMAN.INI (the [Groups] section too when it was
  // the last) and its group file. `removed` receives
  // it as it was, for the desktop entries to follow.
  bool DeleteGroup(const std::string& name, StoredGroup& removed);

  // The file of a new group that could not be written, or PROGMAN.INI when a group's line could
  // not be added or removed (the group is then neither created nor deleted), or the file of a
  // deleted group that could not be removed (the group is gone from PROGMAN.INI all the same).
  std::function<void(const WriteStatus& failure)> onWriteFailed;

 private:
  // PROGMAN.INI could not be changed: told through onWriteFailed with its host path.
  void TellProgmanIniFailure(WriteStatus failure) const;

  WriteStatus SaveGroup(const StoredGroup& group) const;
  StoredGroup* Current();
  std::string NewGroupFileName(const std::string& groupName) const;

  platform::dos::Machine& machine_;
  std::optional<std::filesystem::path> windowsDirectory_;
  std::vector<StoredGroup> groups_;
  std::optional<std::size_t> current_;
  std::optional<std::size_t> replaceAt_;
};

// The 8.3 file name of a new group file: letters and digits of the name, upper case, at
// most 8 (digits appended until the name is free), then ".GRP"; "GROUP" for a name
// without any.
std::string GroupFileBaseName(const std::string& groupName);

}  // namespace platform::progman
