/*
 * Judges whether a DOS path can serve as the application directory or as a disk's folder, and
 * answers with the first problem found or an empty string. DosPathProblem takes typed paths: it
 * tests the characters, then for Install the directory name rules, then the checks in
 * CommonProblem. ResolvedPathProblem takes paths made from host folders and skips the character
 * test.
 */
#include "installer/unattended/path_checks.h"

#include "installer/support/path_ops.h"
#include "installer/core/ui_logic.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path_rules.h"

namespace installer::unattended {
namespace {

constexpr std::size_t kInstallFieldLength = 241;
constexpr std::size_t kDiskFieldLength = 255;

std::string CharacterProblem(std::string_view dosPath) {
  for (const char c : dosPath) {
    if (core::ClassifyPathChar(c) == core::EntryChar::Accept) continue;
    if (c == ' ') return "a DOS path holds no spaces";
    if (c == '/') return "\"/\" is no DOS path separator; a host path begins with \"/\", \"./\", \"../\" or \"~/\"";
    // Without the cast, letters from 128 up would be negative where char is signed and would count
    // as control characters.
    if (static_cast<unsigned char>(c) < 32) return "a DOS path holds no control characters";
    return std::string("a DOS path holds no \"") + c + "\"";
  }
  return {};
}

// A disk's folder is read, not made: it must be there.
std::string MissingFolderProblem(const platform::dos::Machine& machine, const std::string& full) {
  const platform::dos::Result<platform::dos::ResolvedPath> found = machine.Resolve(full);
  if (found.ok() && found.value.exists && found.value.isDirectory) return {};
  if (found.ok() && found.value.exists) return "\"" + full + "\" is a file, not a folder";
  return "the folder " + full + " does not exist";
}

std::string CommonProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use) {
  if (dosPath.empty()) return "no path given";
  const std::size_t limit = use == PathUse::Install ? kInstallFieldLength : kDiskFieldLength;
  if (dosPath.size() > limit) return "longer than " + std::to_string(limit) + " characters";
  // The limit above is on the text as given, this one on the full path, so a short relative path
  // can pass the first and fail here.
  if (!installer::FitsPathBuffer(machine, dosPath)) return "longer than 79 characters as a full path";
  const std::string full = machine.FullPath(dosPath);
  // An application directory may not exist yet, so Install ends with the drive check and does not
  // look for the folder.
  if (use == PathUse::Install) return platform::dos::WritableDriveProblem(machine, full);
  // The '?' keeps full[0] from being read when the full path is empty.
  if (machine.Drive(platform::dos::AnsiUpperChar(full.empty() ? '?' : full[0])) == nullptr) {
    return std::string("there is no drive ") + platform::dos::AnsiUpperChar(full.empty() ? '?' : full[0]) + ":";
  }
  return MissingFolderProblem(machine, full);
}

}  // namespace

std::string DosPathProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use) {
  if (std::string problem = CharacterProblem(dosPath); !problem.empty()) return problem;
  // A disk's folder exists already, and a long name of it is found as it stands; only folders
  // that the installer makes must be 8.3 names.
  if (use == PathUse::Install && !dosPath.empty()) {
    // The full path is checked, so the folders that a relative path inherits from the current
    // directory count too.
    if (std::string problem = platform::dos::ApplicationDirectoryProblem(machine.FullPath(dosPath)); !problem.empty()) {
      return problem;
    }
  }
  return CommonProblem(machine, dosPath, use);
}

std::string ResolvedPathProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use) {
  // The folders the host path names exist or passed the name rules already; the root did not.
  if (use == PathUse::Install && !dosPath.empty() && dosPath.find_first_not_of('\\', 2) == std::string_view::npos) {
    return platform::dos::ApplicationDirectoryProblem(dosPath);
  }
  return CommonProblem(machine, dosPath, use);
}

}  // namespace installer::unattended
