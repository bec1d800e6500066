/*
 * Translates host folders to DOS paths and back, asking the machine the same cut 8.3 paths that
 * the installer will use. HostFolderToDos splits the folder into the part that exists and the
 * names still to be made, maps the first through a drive, proves that the cut path leads back to
 * it, and then appends the rest. Each refusal comes back as a sentence in the result, not as an
 * exception. HostFolderOf goes the other way, shortening the DOS path until the machine can
 * resolve it.
 */
#include "platform/dos/host_paths.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path_rules.h"
#include "platform/files/user_folders.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

// The path as the installer will use it: every component cut to 8.3 and upper-cased.
std::string CutComponents(std::string_view dosPath) {
  std::string out;
  bool first = true;
  while (true) {
    const std::size_t end = dosPath.find('\\');
    const std::string_view part = dosPath.substr(0, end);
    if (!first) out += '\\';
    // The first part is the drive and is not cut. Empty parts are kept, so "C:\", split into "C:"
    // and "", comes out as "C:\" again.
    out += first || part.empty() ? AnsiUpper(part) : AnsiUpper(CutTo83(part));
    first = false;
    if (end == std::string_view::npos) break;
    dosPath.remove_prefix(end + 1);
  }
  return out;
}

std::string DrivesIniPath(const Machine& machine) {
  return machine.Prefix().empty() ? std::string("drives.ini") : (machine.Prefix() / "drives.ini").string();
}

// Why the folders still to be made (innermost first) cannot be made under their names.
std::string FreshNamesProblem(const std::vector<std::string>& fresh) {
  // The list is innermost first; walking it backwards reports the outermost bad name.
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
    if (std::string problem = NewFolderNameProblem(*it); !problem.empty()) return problem;
  return {};
}

HostFolderInDos Problem(std::string text) { return {{}, std::move(text)}; }

}  // namespace

fs::path ExpandHome(std::string_view text) {
  if (text == "~" || text.starts_with("~/")) {
    const fs::path home = platform::files::HomeFromEnvironment();
    // "~/x" skips two characters and leaves "x"; a bare "~" skips one and leaves nothing. With no
    // home known, the text is returned with its "~".
    if (!home.empty()) return home / std::string(text.substr(text.size() > 1 ? 2 : 1));
  }
  return fs::path(std::string(text));
}

std::string DriveSectionFor(const Machine& machine, const fs::path& hostFolder) {
  char letter = 0;
  // The first unused letter wins: with D and E taken, the section is for F. Z is never proposed,
  // and Y is the fallback.
  for (char c = 'D'; c <= 'Y' && letter == 0; ++c)
    if (!machine.DriveExists(c)) letter = c;
  if (letter == 0) letter = 'Y';
  return std::string("[") + letter + "] path=" + hostFolder.string() + " type=fixed";
}

HostFolderInDos HostFolderToDos(const Machine& machine, const fs::path& host, HostAccess access) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(host, ec);
  if (ec) return Problem("cannot tell where " + host.string() + " is");
  // Links in the existing part are resolved here, so the drive search below sees the real
  // location.
  const fs::path wanted = fs::weakly_canonical(absolute, ec).lexically_normal();
  if (ec) return Problem("cannot tell where " + host.string() + " is");
  fs::path existing = wanted;
  std::vector<std::string> fresh;
  // For /srv/games/new/sub with only /srv/games present, fresh becomes {"sub", "new"} and existing
  // /srv/games. The loop ends at the root at the latest. A trailing slash gives an empty filename,
  // which is not recorded.
  while (!fs::exists(existing, ec) && existing.has_relative_path()) {
    if (!existing.filename().empty()) fresh.push_back(existing.filename().string());
    existing = existing.parent_path();
  }
  const std::string dos = machine.HostToDos(existing);
  if (dos.empty()) {
    return Problem("no drive reaches " + wanted.string() + "; a section such as " + DriveSectionFor(machine, wanted) +
                   " in " + DrivesIniPath(machine) + " would add one");
  }
  const DriveConfig* drive = machine.Drive(dos[0]);
  if (access == HostAccess::Write && drive != nullptr && drive->readOnly) {
    return Problem(std::string("only drive ") + dos[0] + ": reaches " + wanted.string() + ", and it is read-only (" +
                   (drive->hostRoot == "/" ? "the host root, unless it says readonly=no" : "readonly=yes") + " in " +
                   DrivesIniPath(machine) + "); a section such as " + DriveSectionFor(machine, existing) +
                   " there would add a writable drive");
  }
  const Result<ResolvedPath> back = machine.Resolve(CutComponents(dos));
  // The round trip compares file identity, not path text, so another spelling of the same folder
  // passes. A failed comparison counts as a refusal.
  if (!back.ok() || !back.value.exists || !fs::equivalent(back.value.host, existing, ec)) {
    return Problem("no DOS path of 8.3 names reaches " + existing.string() +
                   ": its name, cut to 8.3, is shared with another entry or names none");
  }
  if (std::string problem = FreshNamesProblem(fresh); !problem.empty()) return Problem(std::move(problem));
  std::string out = dos;
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    // A drive root such as "D:\" already ends in a backslash; "D:\GAMES" needs one.
    if (out.back() != '\\') out += '\\';
    out += *it;
  }
  return {out, {}};
}

fs::path HostFolderOf(const Machine& machine, std::string_view dosPath) {
  // Folders that do not exist yet are named below the nearest one that does.
  std::string existing = CutComponents(machine.FullPath(dosPath));
  std::vector<std::string> missing;
  while (true) {
    const Result<ResolvedPath> resolved = machine.Resolve(existing);
    // Resolve can succeed for a path whose last component does not exist, so only what it refuses
    // is moved to missing.
    if (resolved.ok()) {
      fs::path host = resolved.value.host;
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) host /= *it;
      return host;
    }
    const std::size_t cut = existing.find_last_of('\\');
    // For "C:\GAMES\NEW" the cut is at 8 and "C:\GAMES" is tried next. There the cut is at 2, so
    // the search ends with an empty path and the bare drive is not tried.
    if (cut == std::string::npos || cut < 3) return {};
    // The installer makes new folders under their lower-case names.
    std::string name = existing.substr(cut + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    missing.push_back(std::move(name));
    existing.resize(cut);
  }
}

}  // namespace platform::dos
