#pragma once

#include <string>
#include <string_view>

// Why the uninstaller leaves something where it is. The plan, the progress lines and the
// outcome all say it in the same words: "<what>: <reason>".
namespace installer::uninstall {

enum class Reason {
  kChanged,            // a file or setting no longer holds what the installation left
  kShared,             // a shared file outside the application directory
  kReplacedEarlier,    // the installed file took the place of one that was there before
  kBackupNotAsMade,    // the backup's content is not the one recorded when it was made
  kBackupUnrecorded,   // the record does not say what the backup held
  kNotInstalled,       // a backup whose file the installation never installed
  kKeyPresent,         // a deleted key that is there again
  kUntrusted,          // outside the application directory, named by a record that lies there
  kItemChanged,        // a program item whose command line is not the one added
  kItemElsewhere,      // a program item that does not start anything in the directory
  kGroupNotOurs,       // a group that was there before or holds other items
  kNoShell,            // the program manager cannot be asked
  kNotEmpty,           // a directory that still holds something
  kLinkMet,            // its path meets a symbolic link where the installation put a folder or file
};

std::string_view ReasonText(Reason reason);
// "<what>: <reason>".
std::string Because(std::string_view what, Reason reason);
// "<what>: <link> is a link; not followed": what was kept because its path meets a symbolic link
// where the installation put a folder or a file.
std::string BecauseOfLink(std::string_view what, std::string_view link);

}  // namespace installer::uninstall
