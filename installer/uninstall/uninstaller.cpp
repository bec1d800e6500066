#include "installer/uninstall/uninstaller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "installer/support/path_ops.h"
#include "installer/uninstall/installed_state.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/profile/profile.h"
#include "platform/progman/group_store.h"

namespace installer::uninstall {
namespace {

constexpr std::string_view kInstallLog = "INSTALL.LOG";
constexpr int kShellWaitSteps = 500;  // of 10 ms: how long a started program manager may take
constexpr std::size_t kMaxGroupName = 200;

std::string Upper(std::string_view text) { return dos::AnsiUpper(text); }
bool SamePath(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// True when `path` lies below `directory` (not the directory itself).
bool Inside(std::string_view path, std::string_view directory) {
  const std::string dir = Upper(directory) + "\\";
  return Upper(path).starts_with(dir) && path.size() > dir.size();
}

std::string Joined(std::string directory, std::string_view name) {
  AppendPath(directory, name);
  return directory;
}

// A full DOS path with a letter, without "." or ".." or empty components, on a drive of the
// machine that is not the whole host.
bool OnEmulatedDrive(std::string_view path) {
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
  dos::Machine& machine = dos::CurrentMachine();
  const dos::DriveConfig* drive = machine.Drive(machine.PhysicalDrive(path[0]));
  if (drive == nullptr || drive->hostRoot == std::filesystem::path("/")) return false;
  return machine.Resolve(path).ok();
}

bool ShellSafeName(std::string_view name) {
  if (name.empty() || name.size() > kMaxGroupName) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20;
  });
}

bool EndsWithIni(std::string_view file) {
  return file.size() > 4 && Upper(file.substr(file.size() - 4)) == ".INI";
}

const FileBackup* BackupOf(const UninstallRecord& record, std::string_view path) {
  for (const FileBackup& backup : record.backups) {
    if (SamePath(backup.original, path)) return &backup;
  }
  return nullptr;
}

bool Exists(std::string_view path) {
  auto where = dos::CurrentMachine().Resolve(path);
  return where.ok() && where.value.exists;
}

// A settings file the installation made goes once nothing is left in it.
void RemoveIfEmpty(const std::string& path) {
  const std::optional<FileDigest> digest = DigestOfDosFile(path);
  if (digest && digest->size == 0) dos::CurrentMachine().DeleteFile(path);
}

// What a profile key looks like in the terms of the record.
std::string IniPlace(const IniChange& change) {
  return "[" + change.section + "] " + change.key + " in " + std::string(change.file);
}

enum class FileStep { kRemove, kRestore, kKeepChanged, kKeepShared, kKeepReplaced, kGone };

enum class IniStep { kRemoveKey, kRestoreValue, kDone, kLeaveChanged };

struct GroupPlan {
  bool present = false;
  std::vector<std::string> items;  // recorded items the group still has
  bool removeGroup = false;
};

class Uninstaller {
 public:
  Uninstaller(UninstallRecord record, UninstallOptions options, ProgramManagerPort* shell,
              UninstallUi& ui)
      : record_(std::move(record)), options_(options), shell_(shell), ui_(ui) {}

  UninstallPlan Plan();
  UninstallStatus Run();

 private:
  FileStep StepFor(const InstalledFile& file) const;
  IniStep StepFor(const IniChange& change) const;
  GroupPlan PlanGroup() const;
  void RemoveFiles();
  void UndoIniChanges();
  void RemoveGroup();
  void RemoveDirectories(bool includingApplicationDirectory);
  void RemoveRecordAndLog();
  void Step(std::string text);
  void Fail(std::string text);
  bool ReachShell();

  UninstallRecord record_;
  UninstallOptions options_;
  ProgramManagerPort* shell_;
  UninstallUi& ui_;
  UninstallOutcome outcome_;
  int stepsDone_ = 0;
  int stepsTotal_ = 1;
};

FileStep Uninstaller::StepFor(const InstalledFile& file) const {
  const FileBackup* backup = BackupOf(record_, file.path);
  const std::optional<FileDigest> now = DigestOfDosFile(file.path);
  if (!now) return backup && Exists(backup->backup) ? FileStep::kRestore : FileStep::kGone;
  if (file.shared && !Inside(file.path, record_.directory)) return FileStep::kKeepShared;
  const bool unchanged = now->size == file.size && now->sha256 == file.sha256;
  if (!unchanged && options_.keepChanged) return FileStep::kKeepChanged;
  if (backup && Exists(backup->backup)) return FileStep::kRestore;
  if (file.replaced) return FileStep::kKeepReplaced;
  return FileStep::kRemove;
}

IniStep Uninstaller::StepFor(const IniChange& change) const {
  const IniValueState now = ReadIniValue(change.file, change.section, change.key);
  if (now.value == change.previous) return IniStep::kDone;
  if (now.value != change.written) return IniStep::kLeaveChanged;
  return change.previous ? IniStep::kRestoreValue : IniStep::kRemoveKey;
}

GroupPlan Uninstaller::PlanGroup() const {
  GroupPlan plan;
  if (!record_.group || shell_ == nullptr) return plan;
  platform::progman::GroupStore store;
  store.Load();
  for (const platform::progman::StoredGroup& stored : store.Groups()) {
    if (!SamePath(stored.group.name, record_.group->name)) continue;
    plan.present = true;
    bool onlyOurs = true;
    for (const platform::progman::ProgramItem& item : stored.group.items) {
      const bool ours =
          std::any_of(record_.group->items.begin(), record_.group->items.end(),
                      [&](const std::string& name) { return SamePath(name, item.name); });
      if (ours) plan.items.push_back(item.name);
      onlyOurs = onlyOurs && ours;
    }
    plan.removeGroup = !record_.group->existedBefore && onlyOurs;
    break;
  }
  return plan;
}

UninstallPlan Uninstaller::Plan() {
  UninstallPlan plan;
  plan.application = record_.application;
  plan.directory = record_.directory;
  for (const InstalledFile& file : record_.files) {
    const std::string name = std::string(file.path);
    switch (StepFor(file)) {
      case FileStep::kRemove: plan.removals.push_back("File " + name); break;
      case FileStep::kRestore:
        plan.removals.push_back("File " + name + " (the version before is put back)");
        break;
      case FileStep::kKeepChanged:
        plan.keeps.push_back("File " + name + ": changed since the installation");
        break;
      case FileStep::kKeepShared:
        plan.keeps.push_back("File " + name + ": shared with other programs");
        break;
      case FileStep::kKeepReplaced:
        plan.keeps.push_back("File " + name + ": it replaced a file that was there before");
        break;
      case FileStep::kGone: break;
    }
  }
  for (const IniChange& change : record_.iniChanges) {
    switch (StepFor(change)) {
      case IniStep::kRemoveKey: plan.removals.push_back("Setting " + IniPlace(change)); break;
      case IniStep::kRestoreValue:
        plan.removals.push_back("Setting " + IniPlace(change) + " (its old value is put back)");
        break;
      case IniStep::kLeaveChanged:
        plan.keeps.push_back("Setting " + IniPlace(change) + ": changed since the installation");
        break;
      case IniStep::kDone: break;
    }
  }
  const GroupPlan group = PlanGroup();
  for (const std::string& item : group.items) plan.removals.push_back("Program item " + item);
  if (group.present) {
    if (group.removeGroup)
      plan.removals.push_back("Program group " + record_.group->name);
    else
      plan.keeps.push_back("Program group " + record_.group->name +
                           ": it holds other items or was there before");
  }
  if (Exists(record_.directory))
    plan.removals.push_back("Directory " + std::string(record_.directory) + " when empty");
  return plan;
}

void Uninstaller::Step(std::string text) {
  ++stepsDone_;
  const int percent = std::clamp(stepsDone_ * 100 / std::max(stepsTotal_, 1), 0, 100);
  ui_.Progress(text, percent);
}

void Uninstaller::Fail(std::string text) {
  ui_.Progress(text, std::clamp(stepsDone_ * 100 / std::max(stepsTotal_, 1), 0, 100));
  outcome_.failed.push_back(std::move(text));
}

void Uninstaller::RemoveFiles() {
  dos::Machine& machine = dos::CurrentMachine();
  for (auto file = record_.files.rbegin(); file != record_.files.rend(); ++file) {
    const std::string name = std::string(file->path);
    switch (StepFor(*file)) {
      case FileStep::kRemove:
        machine.SetAttributes(file->path, 0);
        if (machine.DeleteFile(file->path) == dos::kOk)
          Step("Removed " + name);
        else
          Fail("Could not remove " + name);
        break;
      case FileStep::kRestore: {
        const FileBackup* backup = BackupOf(record_, file->path);
        machine.SetAttributes(file->path, 0);
        if (machine.ReplaceFile(backup->backup, file->path) == dos::kOk)
          Step("Put back " + name + " from " + std::string(backup->backup));
        else
          Fail("Could not put back " + name + " from " + std::string(backup->backup));
        break;
      }
      case FileStep::kKeepChanged:
        outcome_.kept.push_back(name + ": changed since the installation");
        Step("Kept " + name + ": changed since the installation");
        break;
      case FileStep::kKeepShared:
        outcome_.kept.push_back(name + ": shared with other programs");
        Step("Kept " + name + ": shared with other programs");
        break;
      case FileStep::kKeepReplaced:
        outcome_.kept.push_back(name + ": it replaced a file that was there before");
        Step("Kept " + name + ": it replaced a file that was there before");
        break;
      case FileStep::kGone: Step("Already gone: " + name); break;
    }
  }
  // Backups of files that the installation did not get to install hold the file as it is.
  for (const FileBackup& backup : record_.backups) {
    const bool installed =
        std::any_of(record_.files.begin(), record_.files.end(),
                    [&](const InstalledFile& f) { return SamePath(f.path, backup.original); });
    if (installed || !Exists(backup.backup)) continue;
    if (machine.ReplaceFile(backup.backup, backup.original) == dos::kOk)
      Step("Put back " + std::string(backup.original));
    else
      Fail("Could not put back " + std::string(backup.original));
  }
}

void Uninstaller::UndoIniChanges() {
  for (auto change = record_.iniChanges.rbegin(); change != record_.iniChanges.rend(); ++change) {
    const std::string place = IniPlace(*change);
    bool ok = true;
    switch (StepFor(*change)) {
      case IniStep::kRemoveKey:
        ok = profile::WritePrivateProfileString(change->section, change->key, std::nullopt,
                                                change->file);
        if (ok && change->sectionCreated) {
          const IniValueState now = ReadIniValue(change->file, change->section, change->key);
          if (now.sectionExists && now.keys.empty()) {
            ok = profile::WritePrivateProfileString(change->section, std::nullopt, std::nullopt,
                                                    change->file);
          }
        }
        if (ok && change->fileCreated) RemoveIfEmpty(profile::ProfilePath(change->file));
        if (ok) Step("Removed " + place);
        break;
      case IniStep::kRestoreValue:
        ok = profile::WritePrivateProfileString(change->section, change->key, *change->previous,
                                                change->file);
        if (ok) Step("Put back " + place);
        break;
      case IniStep::kLeaveChanged:
        outcome_.kept.push_back(place + ": changed since the installation");
        Step("Left " + place + ": changed since the installation");
        break;
      case IniStep::kDone: Step("Already as before: " + place); break;
    }
    if (!ok) Fail("Could not change " + place);
  }
}

bool Uninstaller::ReachShell() {
  if (shell_->FindWindow()) return true;
  if (shell_->StartMinimized() < 32) return false;
  for (int i = 0; i < kShellWaitSteps; ++i) {
    if (shell_->FindWindow()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Uninstaller::RemoveGroup() {
  const GroupPlan plan = PlanGroup();
  if (!plan.present) return;
  const std::string& name = record_.group->name;
  if (!plan.items.empty() || plan.removeGroup) {
    if (!ReachShell()) {
      Fail("Could not reach the program manager: the group " + name + " stays");
      return;
    }
    shell_->Initiate();
    shell_->Execute("[CreateGroup(" + name + ")]");
    for (const std::string& item : plan.items) shell_->Execute("[DeleteItem(" + item + ")]");
    if (plan.removeGroup) shell_->Execute("[DeleteGroup(" + name + ")]");
    shell_->Terminate();
  }
  const GroupPlan after = PlanGroup();
  for (const std::string& item : plan.items) {
    const bool left = std::any_of(after.items.begin(), after.items.end(),
                                  [&](const std::string& i) { return SamePath(i, item); });
    if (left)
      Fail("Could not remove the program item " + item);
    else
      Step("Removed the program item " + item);
  }
  if (plan.removeGroup) {
    if (after.present)
      Fail("Could not remove the program group " + name);
    else
      Step("Removed the program group " + name);
  } else {
    outcome_.kept.push_back("Program group " + name + ": it holds other items or was there before");
    Step("Kept the program group " + name);
  }
}

void Uninstaller::RemoveDirectories(bool includingApplicationDirectory) {
  std::vector<std::string> dirs = record_.createdDirectories;
  // Deepest first, so that a parent is tried once its children are gone.
  std::stable_sort(dirs.begin(), dirs.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  dos::Machine& machine = dos::CurrentMachine();
  for (const std::string& dir : dirs) {
    const bool onTheWay = SamePath(dir, record_.directory) || Inside(record_.directory, dir);
    if (onTheWay != includingApplicationDirectory || !IsDosDirectory(dir)) continue;
    if (machine.RemoveDirectory(dir) == dos::kOk) {
      Step("Removed the directory " + std::string(dir));
    } else {
      outcome_.kept.push_back("Directory " + std::string(dir) + ": not empty");
      Step("Kept the directory " + std::string(dir) + ": not empty");
    }
  }
}

void Uninstaller::RemoveRecordAndLog() {
  dos::Machine& machine = dos::CurrentMachine();
  for (std::string_view name : {kInstallLog, kRecordName}) {
    const std::string path = Joined(record_.directory, name);
    if (!Exists(path)) continue;
    machine.SetAttributes(path, 0);
    if (machine.DeleteFile(path) == dos::kOk)
      Step("Removed " + std::string(path));
    else
      Fail("Could not remove " + std::string(path));
  }
}

UninstallStatus Uninstaller::Run() {
  stepsTotal_ = static_cast<int>(record_.files.size() + record_.backups.size() +
                                 record_.iniChanges.size() + record_.createdDirectories.size()) +
                4;
  if (record_.group) stepsTotal_ += static_cast<int>(record_.group->items.size()) + 1;
  RemoveFiles();
  UndoIniChanges();
  if (record_.group && shell_ != nullptr) RemoveGroup();
  RemoveDirectories(false);
  // With something undone the record stays, so that another run can finish the work.
  if (outcome_.failed.empty()) {
    RemoveRecordAndLog();
    RemoveDirectories(true);
  }
  outcome_.complete = outcome_.failed.empty();
  ui_.Finished(outcome_);
  return outcome_.complete ? UninstallStatus::kRemoved : UninstallStatus::kIncomplete;
}

}  // namespace

std::optional<std::string> CheckRecord(const UninstallRecord& record, std::string_view directory) {
  dos::Machine& machine = dos::CurrentMachine();
  if (!SamePath(machine.FullPath(record.directory), machine.FullPath(directory))) {
    return "the record belongs to " + record.directory + ", not to " + std::string(directory);
  }
  const std::string windows = machine.WindowsDirectory();
  auto bad = [](std::string_view what, std::string_view path) {
    return std::string(what) + " " + std::string(path) +
           " lies outside the places an installation writes to";
  };
  if (!OnEmulatedDrive(record.directory)) return bad("the directory", record.directory);
  auto allowedFile = [&](std::string_view path) {
    return OnEmulatedDrive(path) && (Inside(path, record.directory) || Inside(path, windows));
  };
  for (const InstalledFile& file : record.files) {
    // A shared file may have been found on the PATH; outside the usual places it is never removed.
    const bool allowed = allowedFile(file.path) || (file.shared && OnEmulatedDrive(file.path));
    if (!allowed) return bad("the file", file.path);
  }
  for (const FileBackup& backup : record.backups) {
    if (!allowedFile(backup.original) || !allowedFile(backup.backup) ||
        !SamePath(DirPart(backup.backup), DirPart(backup.original))) {
      return bad("the backup", backup.backup);
    }
  }
  for (const std::string& dir : record.createdDirectories) {
    const bool onTheWay = SamePath(dir, record.directory) || Inside(record.directory, dir) ||
                          Inside(dir, record.directory) || Inside(dir, windows);
    if (!OnEmulatedDrive(dir) || !onTheWay) return bad("the directory", dir);
  }
  for (const IniChange& change : record.iniChanges) {
    const std::string path = machine.FullPath(profile::ProfilePath(change.file));
    if (!OnEmulatedDrive(path) || !EndsWithIni(path)) return bad("the settings file", change.file);
  }
  if (record.group) {
    if (!ShellSafeName(record.group->name)) return "the program group's name is not usable";
    for (const std::string& item : record.group->items) {
      if (!ShellSafeName(item)) return "a program item's name is not usable";
    }
  }
  return std::nullopt;
}

std::string RemoveItemName(std::string_view application) {
  return "Remove " + std::string(application);
}

UninstallStatus Uninstall(std::string_view directory, const UninstallOptions& options,
                          ProgramManagerPort* shell, UninstallUi& ui) {
  dos::Machine& machine = dos::CurrentMachine();
  const std::string dir = machine.FullPath(directory);
  const std::string recordPath = Joined(dir, kRecordName);
  const std::optional<std::string> bytes = ReadDosFile(recordPath, kMaxRecordBytes);
  if (!bytes) {
    ui.Refused(Exists(recordPath)
                   ? "cannot read " + std::string(recordPath)
                   : std::string(dir) + " holds no uninstall record: nothing to remove");
    return UninstallStatus::kRefused;
  }
  UninstallRecord record;
  const ParseOutcome parsed = ParseRecord(*bytes, record);
  if (!parsed.ok()) {
    ui.Refused("the uninstall record " + std::string(recordPath) + " is damaged (" +
               DescribeError(parsed) + "): nothing was changed");
    return UninstallStatus::kRefused;
  }
  if (std::optional<std::string> reason = CheckRecord(record, dir)) {
    ui.Refused("the uninstall record " + std::string(recordPath) + " is refused: " + *reason +
               "; nothing was changed");
    return UninstallStatus::kRefused;
  }
  Uninstaller uninstaller(std::move(record), options, shell, ui);
  if (!ui.Confirm(uninstaller.Plan())) return UninstallStatus::kCancelled;
  return uninstaller.Run();
}

}  // namespace installer::uninstall
