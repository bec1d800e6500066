#include "installer/unattended/path_checks.h"

#include "installer/support/path_ops.h"
#include "installer/core/ui_logic.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer::unattended {
namespace {

constexpr std::size_t kInstallFieldLength = 241;
constexpr std::size_t kDiskFieldLength = 255;

std::string CharacterProblem(std::string_view dosPath) {
  for (const char c : dosPath) {
    if (core::ClassifyPathChar(c) == core::EntryChar::Accept) continue;
    if (c == ' ') return "a DOS path holds no spaces";
    if (c == '/') return "\"/\" is no DOS path separator; a host path begins with \"/\", \"./\", \"../\" or \"~/\"";
    if (static_cast<unsigned char>(c) < 32) return "a DOS path holds no control characters";
    return std::string("a DOS path holds no \"") + c + "\"";
  }
  return {};
}

// A name of at most 8 characters, optionally a dot and at most 3 more.
bool Is83Name(std::string_view name) {
  if (name == "." || name == "..") return true;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && ext.size() <= 3 && ext.find('.') == std::string_view::npos;
}

std::string DriveProblem(const platform::dos::Machine& machine, std::string_view full, PathUse use) {
  const char letter = platform::dos::AnsiUpperChar(full.empty() ? '?' : full[0]);
  const platform::dos::DriveConfig* drive = machine.Drive(letter);
  if (drive == nullptr) return std::string("there is no drive ") + letter + ":";
  if (use == PathUse::Install && drive->readOnly) {
    return std::string("drive ") + letter + ": is read-only" +
           (drive->hostRoot == "/" ? " (the host root; readonly=no in drives.ini would allow writing)" : "");
  }
  return {};
}

std::string CommonProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use) {
  if (dosPath.empty()) return "no path given";
  const std::size_t limit = use == PathUse::Install ? kInstallFieldLength : kDiskFieldLength;
  if (dosPath.size() > limit) return "longer than " + std::to_string(limit) + " characters";
  if (!installer::FitsPathBuffer(dosPath)) return "longer than 79 characters as a full path";
  return DriveProblem(machine, machine.FullPath(dosPath), use);
}

}  // namespace

std::string DosPathProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use) {
  if (std::string problem = CharacterProblem(dosPath); !problem.empty()) return problem;
  // A disk's folder exists already, and a long name of it is found as it stands; only folders
  // that the installer makes are cut to 8.3.
  if (use == PathUse::Disk) return CommonProblem(machine, dosPath, use);
  const std::string full = machine.FullPath(dosPath);
  std::string_view rest = full.size() >= 3 ? std::string_view(full).substr(3) : std::string_view();
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    if (!name.empty() && !Is83Name(name)) {
      return "the name \"" + std::string(name) + "\" is longer than 8.3 (up to 8 characters, a dot and 3 more)";
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return CommonProblem(machine, dosPath, use);
}

std::string ResolvedPathProblem(const platform::dos::Machine& machine, std::string_view dosPath, PathUse use) {
  return CommonProblem(machine, dosPath, use);
}

}  // namespace installer::unattended
