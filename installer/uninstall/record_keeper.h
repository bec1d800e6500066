#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/uninstall_record.h"

// The installation's side of the uninstall record: notes each change as it is made and
// rewrites the record in the application directory at once, so that an installation that
// stops half way still leaves a record of what it did.
namespace installer::uninstall {

class RecordKeeper {
 public:
  // Starts a new record for an installation into `directory` (a full DOS path).
  void Begin(std::string application, std::string directory);
  bool Active() const { return active_; }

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
  std::string RecordPath() const;
  // Writes the record whole beside its old version and puts it in place; 0 or a DOS error code.
  std::uint16_t Save();

 private:
  bool active_ = false;
  UninstallRecord record_;
};

}  // namespace installer::uninstall
