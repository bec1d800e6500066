#pragma once

#include <string>
#include <string_view>

namespace platform::dos {
class Machine;

// The rules a folder the installer makes must meet, wherever its path comes from: typed into
// the directory field, given in an answers file, proposed by the script or reached from a host
// folder. A folder is made under the name as written and found again through its name cut to
// 8.3, so a new name must already be an 8.3 name (case does not matter) and hold only characters
// a DOS name holds. Each problem is one sentence without a final full stop that names its cause.

// Why `name` cannot be the name of a new folder: a space, a character DOS names do not hold, or
// more than 8 characters before the dot or 3 after it. Empty when it can.
std::string NewFolderNameProblem(std::string_view name);

// Why a full DOS path ("C:\APPS\KETTLE") cannot be an application directory by its form alone:
// no drive, the drive root (nothing there could ever be removed again), or a folder name that
// NewFolderNameProblem refuses. Empty when it can.
std::string ApplicationDirectoryProblem(std::string_view fullPath);

// Why the machine cannot write an application directory there: no such drive, or a read-only
// one. Empty when it can.
std::string WritableDriveProblem(const Machine& machine, std::string_view fullPath);

// Why the machine cannot hold an application directory at `fullPath` (a full DOS path, its
// names cut to 8.3): no drive or a read-only one, the drive root, or a folder still to be made
// whose name NewFolderNameProblem refuses. Folders that exist are taken as they are. The path
// as the user wrote it, when given, names the folder in the message as it was typed.
std::string DirectoryToMakeProblem(const Machine& machine, std::string_view fullPath, std::string_view asWritten = {});

// A script's DIRECTORY as a full path: one without a drive is a folder of drive C:'s root, not of
// whatever directory the installer happens to run in.
std::string ProposedDirectory(std::string_view directory);

}  // namespace platform::dos
