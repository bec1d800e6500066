#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/uninstall_record.h"

// The installation's side of the uninstall record: notes each change as it is made and
// rewrites the record in the prefix's private store at once, so that an installation that
// stops half way still leaves a record of what it did. Nothing is written into the
// application directory for it.
namespace installer::uninstall {

class RecordKeeper {
 public:
  // Starts a new record for an installation into `directory` (a full DOS path); an earlier
  // record of the same directory in the store is added to.
  void Begin(std::string application, std::string directory);
  bool Active() const { return active_; }
  // This installation has noted a change of its own (not one of an earlier installation).
  bool Changed() const { return changed_; }

  // Of directories noted missing before a step, those that exist now are the step's own.
  void NoteCreatedDirectories(const std::vector<std::string>& missingBefore);
  // An installed file as it is now; `replaced` when a file of that name was there before.
  void NoteFile(std::string_view path, bool shared, bool replaced);
  void NoteBackup(std::string_view backup, std::string_view original);
  // Call Before, then change the file, then After: the change is recorded with the value
  // found before and the value found after.
  struct IniBefore {
    std::string file, section, key;
    IniValueState state;
  };
  static IniBefore BeforeIniChange(std::string_view file, std::string_view section,
                                   std::string_view key);
  void AfterIniChange(const IniBefore& before);
  // Every key of a section about to be deleted.
  static std::vector<IniBefore> BeforeSectionRemoval(std::string_view file,
                                                     std::string_view section);
  void NoteGroup(GroupRecord group);

  const UninstallRecord& Record() const { return record_; }
  // Writes the record whole into the store; the problem when that fails.
  std::optional<std::string> Save();

 private:
  bool active_ = false;
  bool changed_ = false;
  UninstallRecord record_;
};

}  // namespace installer::uninstall
