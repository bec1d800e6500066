/*
 * Decides whether an uninstall record may be used, by testing its paths, settings and names
 * against the machine and against text limits. CheckRecord goes through the record part by part
 * and stops at the first problem, which it returns as a sentence; an empty optional means that no
 * test objected. Path tests build on each other: OnEmulatedDrive admits plain full paths, which
 * SamePath and Inside can then compare as text. Neither the machine nor the record is changed.
 */
#include "installer/uninstall/record_checks.h"

#include <algorithm>

#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/profile/profile.h"

namespace installer::uninstall {
namespace {

constexpr std::size_t kMaxGroupName = 200;
constexpr std::size_t kMaxCommandLine = 255;

std::string Upper(std::string_view text) { return platform::dos::AnsiUpper(text); }

// The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative and count
// as a control byte. Tabs do count.
bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Group and item names go into commands quoted; only line breaks and other control bytes
// cannot be carried.
bool UsableName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxGroupName && !HasControl(name);
}

// A profile value with CR, LF or NUL would be written out as lines of its own.
bool ProfileText(std::string_view text) {
  // The length 3 is given because the literal holds a NUL, at which a view made without it would
  // end. Tabs pass here, unlike in HasControl.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool EndsWithIni(std::string_view file) {
  return file.size() > 4 && Upper(file.substr(file.size() - 4)) == ".INI";
}

}  // namespace

bool SamePath(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

bool Inside(std::string_view path, std::string_view directory) {
  // The added backslash makes the match end at a whole component, so C:\APPS\X is not inside
  // C:\APP. The directory must come without a trailing backslash of its own.
  const std::string dir = Upper(directory) + "\\";
  return Upper(path).starts_with(dir) && path.size() > dir.size();
}

bool OnEmulatedDrive(const platform::dos::Machine& machine, std::string_view path) {
  if (path.size() < 4 || path.size() > 255 || path[1] != ':' || path[2] != '\\') return false;
  std::string_view rest = path.substr(3);
  while (true) {
    const std::size_t sep = rest.find('\\');
    const std::string_view part = rest.substr(0, sep);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos)
      return false;
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  const platform::dos::DriveConfig* drive = machine.Drive(machine.PhysicalDrive(path[0]));
  if (drive == nullptr || drive->hostRoot == std::filesystem::path("/")) return false;
  // A directory that was never made (copying skipped) resolves through its nearest parent.
  for (std::string level(path);;) {
    if (machine.Resolve(level).ok()) return true;
    const std::size_t cut = level.find_last_of('\\');
    if (cut == std::string::npos || cut < 3) return machine.Resolve(path.substr(0, 3)).ok();
    level.resize(cut);
  }
}

std::optional<std::string> CheckRecord(const platform::dos::Machine& machine, const UninstallRecord& record,
                                       std::string_view directory) {
  if (!SamePath(machine.FullPath(record.directory), machine.FullPath(directory))) {
    return "the record belongs to " + record.directory + ", not to " + std::string(directory);
  }
  const std::string windows = machine.WindowsDirectory();
  auto bad = [](std::string_view what, std::string_view path) {
    return std::string(what) + " " + std::string(path) +
           " lies outside the places an installation writes to";
  };
  if (!OnEmulatedDrive(machine, record.directory)) return bad("the directory", record.directory);
  auto allowedFile = [&](std::string_view path) {
    return OnEmulatedDrive(machine, path) && (Inside(path, record.directory) || Inside(path, windows));
  };
  for (const InstalledFile& file : record.files) {
    // A shared file may have been found on the PATH; outside the usual places it is never removed.
    const bool allowed = allowedFile(file.path) || (file.shared && OnEmulatedDrive(machine, file.path));
    if (!allowed) return bad("the file", file.path);
  }
  // A file cut off while it was installed is only ever removed inside the usual places.
  for (const PendingFile& file : record.pending) {
    if (!OnEmulatedDrive(machine, file.path)) return bad("the file", file.path);
  }
  for (const FileBackup& backup : record.backups) {
    // A backup has to sit beside its original: C:\APP\A.BAK fits C:\APP\A.DLL, but not a file in
    // the Windows directory, although both places are allowed.
    if (!allowedFile(backup.original) || !allowedFile(backup.backup) ||
        !SamePath(DirPart(backup.backup), DirPart(backup.original))) {
      return bad("the backup", backup.backup);
    }
  }
  for (const std::string& dir : record.createdDirectories) {
    // Parents count too: for an application in C:\PROG\APP, C:\PROG is on the way.
    const bool onTheWay = SamePath(dir, record.directory) || Inside(record.directory, dir) ||
                          Inside(dir, record.directory) || Inside(dir, windows);
    if (!OnEmulatedDrive(machine, dir) || !onTheWay) return bad("the directory", dir);
  }
  for (const IniChange& change : record.iniChanges) {
    // Tests the place where the profile functions would look for a bare name, not the text in the
    // record.
    const std::string path = machine.FullPath(platform::profile::ProfilePath(machine, change.file));
    if (!OnEmulatedDrive(machine, path) || !EndsWithIni(path)) return bad("the settings file", change.file);
    // An absent value, from a key that did not exist or was removed, passes as empty text.
    const bool carried = ProfileText(change.section) && ProfileText(change.key) &&
                         ProfileText(change.written.value_or("")) &&
                         ProfileText(change.previous.value_or(""));
    if (!carried) {
      return "a setting in " + change.file + " holds a line break or NUL";
    }
  }
  if (record.group) {
    if (!UsableName(record.group->name)) return "the program group's name is not usable";
    for (const GroupItemRecord& item : record.group->items) {
      if (!UsableName(item.name)) return "a program item's name is not usable";
      if (item.commandLine &&
          (item.commandLine->size() > kMaxCommandLine || HasControl(*item.commandLine))) {
        return "the command line of the program item " + item.name + " is not usable";
      }
    }
  }
  return std::nullopt;
}

}  // namespace installer::uninstall
