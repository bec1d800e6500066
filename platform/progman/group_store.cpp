/*
 * Keeps the program groups in memory and in step with PROGMAN.INI and the group files. Load fills
 * the list, CreateGroup selects the current group, and the item methods change that group and mark
 * it unsaved until SaveChanges writes it. Creating and deleting a group reach the disk at once, in
 * an order that avoids a group file without its line in PROGMAN.INI. The current group and the
 * place of a replaced item are held as indexes, so they are reset when the lists they point into
 * change under them.
 */
#include "platform/progman/group_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>

#include "platform/files/atomic_write.h"
#include "platform/progman/host_bridge.h"
#include "platform/profile/profile.h"

namespace platform::progman {

namespace {

// 4 << 20 is 4,194,304 bytes; for a larger file ReadWholeFile gives nothing and Load passes over
// the slot.
constexpr std::size_t kGroupFileLimit = 4 << 20;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string SlotKey(int slot) { return "GROUP" + std::to_string(slot); }

}  // namespace

// "Main Group!" gives "MAINGROU": the space is dropped and the eighth character ends the name. The
// test for u < 128 keeps out bytes that some locales count as letters.
std::string GroupFileBaseName(const std::string& groupName) {
  std::string base;
  for (const char c : groupName) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalnum(u) && base.size() < 8) base += static_cast<char>(std::toupper(u));
  }
  return base.empty() ? "GROUP" : base;
}

// Item changes not yet saved are lost here, because the list is rebuilt from disk. The Windows
// directory has to be found before the loop, as the writable flag is decided by comparing with it.
void GroupStore::Load() {
  groups_.clear();
  current_.reset();
  replaceAt_.reset();
  windowsDirectory_ = WindowsDirectoryHost(machine_);
  // Slot 0 is read like the others, but CreateGroup starts at kFirstGroupSlot and so does not hand
  // it out.
  for (int slot = 0; slot <= kLastGroupSlot; ++slot) {
    const std::string value = ReadProgmanIni(machine_, "Groups", SlotKey(slot));
    if (value.empty()) continue;
    StoredGroup stored;
    stored.slot = slot;
    stored.dosPath = value;
    const std::optional<std::filesystem::path> host =
        HostPathOfDos(machine_, DosPathInWindowsDirectory(value));
    if (!host) continue;
    stored.hostPath = *host;
    const std::optional<std::string> bytes = ReadWholeFile(*host, kGroupFileLimit);
    if (!bytes) continue;
    if (std::optional<ProgramGroup> group = DecodeGroupFile(*bytes)) {
      stored.group = std::move(*group);
      // The parent must be exactly the Windows directory; a group file in a subdirectory is listed
      // with its items but cannot be changed.
      stored.writable = windowsDirectory_ && host->parent_path() == *windowsDirectory_;
    } else if (std::optional<std::string> name = GroupNameOfFile(*bytes)) {
      // A file in another layout still shows its name. It has no items here and stays not
      // writable, so it is not overwritten by an encoding that would lose its contents.
      stored.group.name = std::move(*name);
    } else {
      continue;
    }
    groups_.push_back(std::move(stored));
  }
}

// The pointer leads into groups_, so it must not be kept across Load, CreateGroup or DeleteGroup.
const StoredGroup* GroupStore::CurrentGroup() const { return current_ ? &groups_[*current_] : nullptr; }

StoredGroup* GroupStore::Current() { return current_ ? &groups_[*current_] : nullptr; }

// Dereferences windowsDirectory_ unchecked; CreateGroup calls it after making sure the directory
// is known. An empty result means no free name was found.
std::string GroupStore::NewGroupFileName(const std::string& groupName) const {
  const std::string base = GroupFileBaseName(groupName);
  auto taken = [&](const std::string& name) {
    std::error_code ec;
    if (std::filesystem::exists(*windowsDirectory_ / name, ec)) return true;
    // On a host file system that tells case apart, exists() misses "main.grp" when asked for
    // "MAIN.GRP", so the entries are compared without regard to case as well.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(*windowsDirectory_, ec)) {
      if (EqualsNoCase(entry.path().filename().string(), name)) return true;
    }
    return false;
  };
  if (!taken(base + ".GRP")) return base + ".GRP";
  for (int n = 1; n < 1000000; ++n) {
    const std::string digits = std::to_string(n);
    // The base gives up characters to keep the name within eight: "MAINGROU" becomes "MAINGRO1"
    // for 1 and "MAINGR10" for 10, while "GAMES" simply becomes "GAMES1".
    const std::string name = base.substr(0, 8 - std::min<std::size_t>(digits.size(), 8)) + digits + ".GRP";
    if (!taken(name)) return name;
  }
  return {};
}

// An existing group of that name is made current even when it is not writable; the item methods
// then return false. The selection is cleared first, so after a failure no group is current and
// later items cannot land in the previous one.
bool GroupStore::CreateGroup(const std::string& name) {
  replaceAt_.reset();
  current_.reset();
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    if (EqualsNoCase(groups_[i].group.name, name)) {
      current_ = i;
      return true;
    }
  }
  if (!windowsDirectory_) return false;
  // Asks PROGMAN.INI and not groups_, because a slot whose file Load could not use is absent from
  // groups_ but still has its key, which must not be overwritten.
  int slot = kFirstGroupSlot;
  while (slot <= kLastGroupSlot && !ReadProgmanIni(machine_, "Groups", SlotKey(slot)).empty()) ++slot;
  if (slot > kLastGroupSlot) return false;
  const std::string fileName = NewGroupFileName(name);
  if (fileName.empty()) return false;
  StoredGroup stored;
  stored.slot = slot;
  stored.dosPath = std::string(kWindowsDirectoryDos) + "\\" + fileName;
  stored.hostPath = *windowsDirectory_ / fileName;
  stored.group.name = name;
  stored.writable = true;
  if (const WriteStatus saved = SaveGroup(stored); !saved.ok()) {
    if (onWriteFailed) onWriteFailed(saved);
    return false;
  }
  // A group file without its line in PROGMAN.INI would be an orphan no one lists or removes.
  if (const WriteStatus listed = WriteProgmanIni(machine_, "Groups", SlotKey(slot), stored.dosPath); !listed.ok()) {
    std::error_code ignored;
    std::filesystem::remove(stored.hostPath, ignored);
    TellProgmanIniFailure(listed);
    return false;
  }
  groups_.push_back(std::move(stored));
  current_ = groups_.size() - 1;
  return true;
}

// An item that is not found counts as success: there is nothing to replace, and the next AddItem
// appends.
bool GroupStore::ReplaceItem(const std::string& name) {
  StoredGroup* group = Current();
  if (!group || !group->writable) return false;
  std::vector<ProgramItem>& items = group->group.items;
  const auto found = std::find_if(items.begin(), items.end(),
                                  [&](const ProgramItem& item) { return EqualsNoCase(item.name, name); });
  if (found == items.end()) {
    replaceAt_.reset();
    return true;
  }
  replaceAt_ = static_cast<std::size_t>(found - items.begin());
  items.erase(found);
  group->unsaved = true;
  return true;
}

bool GroupStore::AddItem(const AddItemCommand& command) {
  StoredGroup* group = Current();
  if (!group || !group->writable) return false;
  std::vector<ProgramItem>& items = group->group.items;
  if (items.size() >= kMaxItemsPerGroup) return false;
  ProgramItem item{command.name, command.commandLine, command.iconFile, command.iconIndex, command.workingDirectory};
  // With items A, B, C, replacing B leaves A, C and index 1, so adding D gives A, D, C. The index
  // is then forgotten, and a further item goes to the end.
  const std::size_t at = replaceAt_ ? std::min(*replaceAt_, items.size()) : items.size();
  replaceAt_.reset();
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  group->unsaved = true;
  return true;
}

// One failed group does not stop the others from being written. The unsaved flag is cleared before
// `saved` is moved away into KeepFirstFailure.
WriteStatus GroupStore::SaveChanges() {
  WriteStatus status;
  for (StoredGroup& group : groups_) {
    if (!group.unsaved) continue;
    WriteStatus saved = SaveGroup(group);
    if (saved.ok()) group.unsaved = false;
    KeepFirstFailure(status, std::move(saved));
  }
  return status;
}

bool GroupStore::HasUnsavedChanges() const {
  return std::any_of(groups_.begin(), groups_.end(), [](const StoredGroup& group) { return group.unsaved; });
}

// Unlike ReplaceItem, a missing item is a failure here. A remembered replacement place is dropped,
// since removing an item could shift the positions it refers to.
bool GroupStore::DeleteItem(const std::string& name) {
  StoredGroup* group = Current();
  if (!group || !group->writable) return false;
  replaceAt_.reset();
  std::vector<ProgramItem>& items = group->group.items;
  const auto found = std::find_if(items.begin(), items.end(),
                                  [&](const ProgramItem& item) { return EqualsNoCase(item.name, name); });
  if (found == items.end()) return false;
  items.erase(found);
  group->unsaved = true;
  return true;
}

// Takes the failure by value because it overwrites the file in it with the host path of
// PROGMAN.INI, when the Windows directory is known.
void GroupStore::TellProgmanIniFailure(WriteStatus failure) const {
  if (!onWriteFailed) return;
  if (windowsDirectory_) failure.file = *windowsDirectory_ / kProgmanIni;
  onWriteFailed(failure);
}

// The line in PROGMAN.INI goes first: if that fails, the group file and the list in memory are
// still untouched. Once the line is gone the group counts as deleted, and later failures are
// reported without changing the result.
bool GroupStore::DeleteGroup(const std::string& name, StoredGroup& removed) {
  const auto found = std::find_if(groups_.begin(), groups_.end(),
                                  [&](const StoredGroup& g) { return EqualsNoCase(g.group.name, name); });
  if (found == groups_.end() || !found->writable) return false;
  if (const WriteStatus unlisted =
          platform::profile::WritePrivateProfile(machine_, "Groups", SlotKey(found->slot), std::nullopt, kProgmanIni);
      !unlisted.ok()) {
    TellProgmanIniFailure(unlisted);
    return false;
  }
  // The last group takes the list with it, so PROGMAN.INI is again as it was before the first.
  // An empty [Groups] left behind lists nothing, so a failure here is only told.
  if (platform::profile::GetPrivateProfileKeys(machine_, "Groups", kProgmanIni).empty()) {
    const WriteStatus emptied = platform::profile::WritePrivateProfile(machine_, "Groups", std::nullopt, std::nullopt, kProgmanIni);
    if (!emptied.ok()) TellProgmanIniFailure(emptied);
  }
  std::error_code ec;
  // A file that is already missing sets no error, so it is not reported.
  std::filesystem::remove(found->hostPath, ec);
  if (ec && onWriteFailed) {
    onWriteFailed(WriteStatus{found->hostPath, ec, WriteStatus::Step::Remove});
  }
  // Moved out before erase destroys the element. Erasing shifts the groups behind it, so the
  // current index is dropped even when another group was selected.
  removed = std::move(*found);
  groups_.erase(found);
  current_.reset();
  replaceAt_.reset();
  return true;
}

// Leaves the unsaved flag alone; the caller clears it on success. A group that is not writable is
// refused with EPERM before its file is touched.
WriteStatus GroupStore::SaveGroup(const StoredGroup& group) const {
  if (!group.writable) return WriteFailure(group.hostPath, EPERM);
  const int error = platform::files::WriteFileAtomically(group.hostPath, EncodeGroupFile(group.group),
                                                         platform::files::NewFileMode());
  if (error == 0) return {};
  return WriteFailure(group.hostPath, error);
}

}  // namespace platform::progman
