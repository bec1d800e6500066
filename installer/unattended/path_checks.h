#pragma once

#include <string>
#include <string_view>

namespace platform::dos {
class Machine;
}

// The rules that a directory typed into the installer's path field meets, applied to paths that
// arrive without the field: from an answers file or the command line. A path that breaks them
// would be cut or refused half-way through an installation, after files were written.
namespace installer::unattended {

enum class PathUse {
  Install,  // the application directory: created and written, at most 241 characters
  Disk,     // a distribution disk's folder: read, at most 255 characters
};

// What is wrong with a DOS path as the path field would take it: a character the field does
// not take, a full path longer than the installer's path buffer, a drive that does not exist
// and, for Install, a component longer than 8.3 or a read-only drive. Empty when nothing is.
std::string DosPathProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use);

// The same checks on a DOS path made from a host folder, which may hold characters (a space,
// brackets) that only a typed path must not.
std::string ResolvedPathProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use);

}  // namespace installer::unattended
