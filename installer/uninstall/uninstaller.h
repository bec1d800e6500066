#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installer/core/program_group.h"
#include "installer/uninstall/uninstall_record.h"
#include "installer/uninstall/uninstall_ui.h"

// Takes an installation back from its uninstall record, in this order: the files (a file the
// user changed stays unless told otherwise, a shared file outside the application directory
// always stays, a backed-up file is put back), the INI changes (only where the value is still
// the one the installation left), the program group's items and the group itself when the
// installation made it and it is now empty, the directories the installation made when they
// are empty, and last the record and INSTALL.LOG.
//
// Nothing outside what the record names is touched. A record that is damaged, that lies in
// another directory than the one it names, or that names a path outside the emulated drives
// (or on the drive that is the whole host) is refused before anything is done. A second run
// finds everything gone or put back and changes nothing.
namespace installer::uninstall {

struct UninstallOptions {
  bool keepChanged = true;  // keep installed files whose content changed since
};

enum class UninstallStatus {
  kRemoved,     // everything that should go has gone
  kIncomplete,  // something could not be done; the record stays for another run
  kCancelled,   // the user said no; nothing was touched
  kRefused,     // no usable record; nothing was touched
};

// Removes the installation in `directory` (a DOS path). The shell port reaches the program
// manager; without it the group is left alone. Uses the current dos::Machine.
UninstallStatus Uninstall(std::string_view directory, const UninstallOptions& options,
                          ProgramManagerPort* shell, UninstallUi& ui);

// Why the record may not be used in `directory`; nothing when it may.
std::optional<std::string> CheckRecord(const UninstallRecord& record, std::string_view directory);

// The item that an installation adds to its group to start the uninstaller.
std::string RemoveItemName(std::string_view application);

}  // namespace installer::uninstall
