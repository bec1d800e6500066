/*
 * Splits the script named on the command line into a DOS folder and a file name, and enters that
 * folder. LocateScript only reads the machine, while EnterScriptFolder changes its current drive
 * and directory.
 */
#include "installer/engine/script_location.h"

#include <filesystem>

#include "platform/dos/host_paths.h"

namespace installer::engine {

ScriptLocation LocateScript(const platform::dos::Machine& machine, std::string_view commandLine) {
  ScriptLocation where;
  const std::string arg(commandLine);
  if (arg.find('/') != std::string::npos) {
    const std::filesystem::path host = platform::dos::ExpandHome(arg);
    where.name = host.filename().string();
    const std::filesystem::path folder = host.has_parent_path() ? host.parent_path() : std::filesystem::path(".");
    const platform::dos::HostFolderInDos found =
        platform::dos::HostFolderToDos(machine, folder, platform::dos::HostAccess::Read);
    where.directory = found.dosPath;
    if (!found.ok()) {
      where.problem = found.problem;
    } else if (where.directory.empty() || where.name.empty()) {
      where.problem = "no drive reaches the script " + arg;
    }
    return where;
  }
  const std::size_t cut = arg.find_last_of("\\:");
  if (cut == std::string::npos) {
    where.name = arg;
    return where;
  }
  where.name = arg.substr(cut + 1);
  where.directory = arg.substr(0, cut + 1);
  // A folder loses its closing backslash but a root keeps it: C:\DISK1\A.INF gives C:\DISK1,
  // C:\A.INF gives C:\, and \A.INF gives \.
  if (where.directory.size() > 1 && where.directory.back() == '\\' &&
      where.directory[where.directory.size() - 2] != ':') {
    where.directory.pop_back();
  }
  return where;
}

bool EnterScriptFolder(platform::dos::Machine& machine, const std::string& dosDirectory) {
  if (dosDirectory.empty()) return true;
  const std::string full = machine.FullPath(dosDirectory);
  // The length is tested before full[0] is read. The drive is switched first, so when only the
  // directory change fails, the new drive stays current.
  return full.size() >= 3 && machine.SetCurrentDrive(full[0]) == platform::dos::kOk &&
         machine.ChangeDirectory(full) == platform::dos::kOk;
}

}  // namespace installer::engine
