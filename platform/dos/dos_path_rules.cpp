/*
 * Checks whether a DOS path can become a folder and answers with a sentence giving the cause, or
 * with an empty string when nothing stands in the way. The checks build on one another:
 * CharacterProblem feeds NewFolderNameProblem, which is applied to the names of a path both by the
 * check of form alone and by the one that asks the machine which folders exist. The machine is
 * only asked, through a const reference. ProposedDirectory reports nothing; it just completes a
 * path that lacks its drive.
 */
#include "platform/dos/dos_path_rules.h"

#include <vector>

#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace platform::dos {
namespace {

// Characters that the DOS file services refuse in a name (besides control characters).
constexpr std::string_view kNotInNames = "\"*+,/:;<=>?[\\]|";

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// The names of a path after its drive (C:\A\B gives A and B); nothing for a path that does
// not begin with a drive and a backslash.
std::vector<std::string_view> NamesAfterDrive(std::string_view path) {
  std::vector<std::string_view> names;
  // The length test must come first, as indexes 1 and 2 are read after it. A bare "C:" gives no
  // names, just as "C:\" does.
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return names;
  path.remove_prefix(3);
  while (!path.empty()) {
    const std::size_t cut = path.find('\\');
    // A cut at 0 is the empty name between doubled backslashes and is skipped, so C:\A\\B still
    // gives A and B. The views point into the caller's text, which must outlive them.
    if (cut != 0) names.push_back(path.substr(0, cut));
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return names;
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Reports the first bad character and ignores length and dots, so it can also judge a name as
// typed that is still longer than 8.3.
std::string CharacterProblem(std::string_view name) {
  for (const char c : name) {
    if (c == ' ') return "the name " + Quoted(name) + " holds a space, which DOS names do not";
    // Where char is signed, bytes from 128 up would be negative and count as control characters
    // without the cast.
    if (static_cast<unsigned char>(c) < 32) return "the name " + Quoted(name) + " holds a control character";
    if (kNotInNames.find(c) != std::string_view::npos) {
      return "the name " + Quoted(name) + " holds the character \"" + c + "\", which DOS names do not";
    }
  }
  return {};
}

}  // namespace

std::string NewFolderNameProblem(std::string_view name) {
  if (name.empty()) return "a folder name is empty";
  if (name == "." || name == "..") return "the name " + Quoted(name) + " names no new folder";
  if (std::string problem = CharacterProblem(name); !problem.empty()) return problem;
  const std::size_t dot = name.find('.');
  // Without a dot, substr takes the whole name as the base. One trailing dot, as in "APPS.",
  // leaves an empty extension and passes.
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty()) return "the name " + Quoted(name) + " has nothing before its dot";
  if (ext.find('.') != std::string_view::npos) return "the name " + Quoted(name) + " holds more than one dot";
  if (base.size() > 8 || ext.size() > 3) {
    return "the name " + Quoted(name) + " is longer than 8.3 (up to 8 characters, a dot and 3 more)";
  }
  return {};
}

std::string ApplicationDirectoryProblem(std::string_view fullPath) {
  if (!HasDrive(fullPath)) return "the path " + Quoted(fullPath) + " names no drive";
  // Backslashes at both ends are dropped, so "C:\APPS\" checks APPS alone. A doubled one in the
  // middle stays and is refused below as an empty name.
  std::string_view rest = fullPath.substr(2);
  while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) {
    return "the drive root " + AnsiUpper(fullPath.substr(0, 2)) +
           "\\ cannot hold an application; name a folder such as " + AnsiUpper(fullPath.substr(0, 2)) + "\\APPS";
  }
  while (true) {
    const std::size_t cut = rest.find('\\');
    if (std::string problem = NewFolderNameProblem(rest.substr(0, cut)); !problem.empty()) return problem;
    if (cut == std::string_view::npos) return {};
    rest.remove_prefix(cut + 1);
  }
}

std::string WritableDriveProblem(const Machine& machine, std::string_view fullPath) {
  // An empty path has no first character to read, so '?' is looked up in its place.
  const char letter = AnsiUpperChar(fullPath.empty() ? '?' : fullPath[0]);
  const DriveConfig* drive = machine.Drive(letter);
  if (drive == nullptr) return std::string("there is no drive ") + letter + ":";
  if (drive->readOnly) {
    return std::string("drive ") + letter + ": is read-only" +
           (drive->hostRoot == "/" ? " (the host root; readonly=no in drives.ini would allow writing)" : "");
  }
  return {};
}

std::string DirectoryToMakeProblem(const Machine& machine, std::string_view fullPath, std::string_view asWritten) {
  if (!HasDrive(fullPath)) return "the path " + Quoted(fullPath) + " names no drive";
  if (std::string problem = WritableDriveProblem(machine, fullPath); !problem.empty()) return problem;
  const std::vector<std::string_view> names = NamesAfterDrive(fullPath);
  // Only the drive is handed over, which makes the called check answer with its sentence about the
  // drive root.
  if (names.empty()) return ApplicationDirectoryProblem(fullPath.substr(0, 2));
  // The names as typed, when they stand one for one beside the cut ones.
  std::vector<std::string_view> typed = NamesAfterDrive(asWritten);
  if (typed.size() != names.size()) typed.clear();
  std::string path(fullPath.substr(0, 3));
  bool fresh = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    path += names[i];
    if (!fresh) {
      const Result<ResolvedPath> found = machine.Resolve(path);
      // Nothing can exist below a missing folder, so the machine is asked no more after the first
      // one. With C:\APPS present, C:\APPS\NEW\SUB has NEW and SUB checked but not APPS. A failed
      // lookup counts as missing.
      fresh = !found.ok() || !found.value.exists;
    }
    if (fresh) {
      // A space or a bad character is named as typed; the cut name is what must be 8.3.
      std::string problem = typed.empty() ? std::string() : CharacterProblem(typed[i]);
      if (problem.empty()) problem = NewFolderNameProblem(names[i]);
      if (!problem.empty()) return problem;
    }
    path += '\\';
  }
  return {};
}

std::string ProposedDirectory(std::string_view directory) {
  // An empty directory stays empty instead of turning into the drive root. Both "\APPS" and "APPS"
  // become "c:\APPS" below.
  if (directory.empty() || HasDrive(directory)) return std::string(directory);
  if (directory.front() == '\\') return "c:" + std::string(directory);
  return "c:\\" + std::string(directory);
}

}  // namespace platform::dos
