#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/record_store.h"
#include "installer/uninstall/uninstall_record.h"
#include "platform/dos/dos_machine.h"

// The installation's side of the uninstall record: notes each change as it is made, so that an
// installation that stops half way still leaves a record of what it did. Installed files and
// backups go to the record's journal, one short write each; Save writes the record whole with
// them folded in, and the caller saves after the rarer steps and at the end of the files, also
// when they failed. A run cut off before that leaves the journal, which the uninstaller and the
// next installation into the directory read with the record. Nothing is written into the
// application directory for it.
namespace installer::uninstall {

class RecordKeeper {
 public:
  // The machine the installation changes, whose prefix holds the record store; not owned.
  explicit RecordKeeper(platform::dos::Machine& machine) : machine_(machine) {}

  // Starts a new record for an installation into `directory` (a full DOS path); an earlier
  // record of the same directory in the store is added to, with the journal a cut-off run left.
  void Begin(std::string application, std::string directory);
  bool Active() const { return active_; }
  // This installation has noted a change of its own (not one of an earlier installation).
  bool Changed() const { return changed_; }

  // Of directories noted missing before a step, those that exist now are the step's own.
  void NoteCreatedDirectories(const std::vector<std::string>& missingBefore);
  // A file about to be put in place at `path`: journalled before its name appears, so that a
  // run killed meanwhile leaves it known. NoteFile then takes its place in the record.
  void NoteFileStarting(std::string_view path, bool replaced);
  // An installed file as it is now; `replaced` when a file of that name was there before.
  // Journalled at once. What was read of the file, when it was noted.
  std::optional<FileDigest> NoteFile(std::string_view path, bool shared, bool replaced);
  // Journalled at once.
  void NoteBackup(std::string_view backup, std::string_view original);
  // Call Before, then change the file, then After: the change is recorded with the value
  // found before and the value found after.
  struct IniBefore {
    std::string file, section, key;
    IniValueState state;
  };
  IniBefore BeforeIniChange(std::string_view file, std::string_view section, std::string_view key) const;
  void AfterIniChange(const IniBefore& before);
  // Every key of a section about to be deleted.
  std::vector<IniBefore> BeforeSectionRemoval(std::string_view file, std::string_view section) const;
  void NoteGroup(GroupRecord group);

  const UninstallRecord& Record() const { return record_; }
  // Writes the record whole into the store, the journal folded in; the problem when that fails.
  [[nodiscard]] std::optional<std::string> Save();

 private:
  // Appends to the journal, or saves the record whole while there is none to add to.
  void Journal(const std::string& line);

  platform::dos::Machine& machine_;
  bool active_ = false;
  bool changed_ = false;
  // The store holds a record of this directory that the journal adds to.
  bool stored_ = false;
  UninstallRecord record_;
  std::unordered_set<std::string> knownFiles_;
  JournalWriter journal_;
};

}  // namespace installer::uninstall
