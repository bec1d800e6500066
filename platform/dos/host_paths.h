#pragma once

#include <filesystem>
#include <string>

#include "platform/dos/dos_machine.h"

// Host folders seen from the DOS world: the DOS path through which the machine reaches a
// folder of the host, or a sentence that says why none does and how the user can add one.
//
// A folder is reached through a drive whose host directory holds it. The installer cuts every
// component of a DOS path to 8.3, so the DOS path must lead back to the same folder that way:
// an existing folder whose long name shares its short name with a sibling cannot be named, and
// the part of the path that does not exist yet must be 8.3 names already. A folder that is to
// be written must be on a drive that is not write-protected; the host root drive (Z:) is
// read-only unless drives.ini says otherwise, and such a folder is refused with that drive
// named as the cause.
namespace platform::dos {

enum class HostAccess { Read, Write };

struct HostFolderInDos {
  std::string dosPath;  // empty when `problem` says why there is none
  std::string problem;  // one sentence, without a final full stop
  bool ok() const { return problem.empty(); }
};

// The DOS path of a host folder (made absolute against the current directory, "~/" against
// $HOME); the folder itself need not exist.
HostFolderInDos HostFolderToDos(const Machine& machine, const std::filesystem::path& host, HostAccess access);

// "~/x" with $HOME put in; other paths as they are.
std::filesystem::path ExpandHome(std::string_view text);

// The host folder of a DOS path as far as the machine can tell; empty for an unknown drive.
std::filesystem::path HostFolderOf(const Machine& machine, std::string_view dosPath);

// The drives.ini lines that would add a drive for the host folder: a free letter, the folder as
// its path, fixed disk type.
std::string DriveSectionFor(const Machine& machine, const std::filesystem::path& hostFolder);

}  // namespace platform::dos
