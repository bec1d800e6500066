#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installer/core/program_group.h"
#include "installer/uninstall/record_checks.h"
#include "installer/uninstall/uninstall_record.h"
#include "installer/uninstall/uninstall_ui.h"

// Takes an installation back from its uninstall record, in this order: the files, the INI
// changes, the program group's items and the group, the directories the installation made,
// and last the record and INSTALL.LOG. Each step checks the present state first
// (uninstall_plan.h) and names what it leaves.
//
// The record is looked for in the prefix's private store first (record_store.h), then, as
// earlier versions left it, in the application directory. Nothing outside what the record names
// is touched. A record that is damaged, that belongs to another directory, or that fails
// CheckRecord is refused before anything is done. A second run finds everything gone or put
// back and changes nothing.
namespace installer::uninstall {

struct UninstallOptions {
  bool keepChanged = true;  // keep installed files whose content changed since
};

enum class UninstallStatus {
  kRemoved,     // everything that should go has gone
  kIncomplete,  // something could not be done (the record stays for another run), or the
                // application directory holds what the installation did not make
  kCancelled,   // the user said no; nothing was touched
  kRefused,     // no usable record; nothing was touched
  kNothingToRemove,  // no record for that directory at all; nothing was touched
};

// Removes the installation in `directory` (a DOS path) from `machine`. The shell port reaches the
// program manager; without it the group is left alone.
UninstallStatus Uninstall(platform::dos::Machine& machine, std::string_view directory, const UninstallOptions& options,
                          ProgramManagerPort* shell, UninstallUi& ui);

// The record for an application directory (a DOS path), and where it was found; nothing, with
// `problem` saying why, when there is none or it cannot be read (`missing` tells the first).
struct FoundRecord {
  std::string bytes;
  RecordOrigin origin = RecordOrigin::kStore;
  std::string description;  // "the uninstall record ..." for messages
};
std::optional<FoundRecord> FindRecord(platform::dos::Machine& machine, std::string_view directory,
                                      std::string& problem, bool* missing = nullptr);

// The item that an installation adds to its group to start the uninstaller.
std::string RemoveItemName(std::string_view application);

}  // namespace installer::uninstall
