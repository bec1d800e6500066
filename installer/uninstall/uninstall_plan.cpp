/*
 * Undoes a recorded installation while leaving alone whatever no longer looks as the installation
 * left it. Plan works out what would be removed, put back or kept, and Run then does it in the
 * order files, settings, program group, directories. Both go through the same Decide and PlanGroup
 * methods, and Run asks them again, so a change made between the two is noticed. Where the record
 * was found matters throughout: one from the application directory may touch much less than one
 * from the store. Step, Keep and Fail collect progress and outcome, and a single failure makes Run
 * leave the record in place.
 */
#include "installer/uninstall/uninstall_plan.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "installer/support/path_ops.h"
#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/record_store.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/profile/profile.h"
#include "platform/progman/progman_command.h"

namespace installer::uninstall {
namespace {

namespace progman = platform::progman;

constexpr std::string_view kInstallLog = "INSTALL.LOG";
constexpr int kShellWaitSteps = 500;  // of 10 ms: how long a started program manager may take
constexpr std::size_t kNamedEntries = 8;

// The directory is taken by value because AppendPath changes its argument in place.
std::string Joined(std::string directory, std::string_view name) {
  AppendPath(directory, name);
  return directory;
}

// A path that cannot be resolved counts as not there, so callers pass over it.
bool Exists(const platform::dos::Machine& machine, std::string_view path) {
  auto where = machine.Resolve(path);
  return where.ok() && where.value.exists;
}

// A missing digest does not match anything, so an unreadable file is not taken for an unchanged
// one.
bool Matches(const std::optional<FileDigest>& now, std::uint32_t size, std::string_view sha256) {
  return now && now->size == size && now->sha256 == sha256;
}

// A settings file the installation made goes once nothing is left in it.
void RemoveIfEmpty(platform::dos::Machine& machine, const std::string& path) {
  // Only a file of zero bytes goes; a single remaining blank line or comment keeps it.
  const std::optional<FileDigest> digest = DigestOfDosFile(machine, path);
  if (digest && digest->size == 0) machine.DeleteFile(path);
}

// What a profile key looks like in the terms of the record.
std::string IniPlace(const IniChange& change) {
  // Gives, for example, "[Desktop] Wallpaper in WIN.INI".
  return "[" + change.section + "] " + change.key + " in " + change.file;
}

// The listed command line is the recorded one, or what the program manager made of it when
// earlier versions sent it unquoted (the quotes of a lone quoted word were taken off).
bool AddedAs(const std::string& recorded, const std::string& listed) {
  if (recorded == listed) return true;
  // Sends the recorded line through the same parser, with "-" filling the place of the item name.
  // The text must come back as exactly one AddItem command; a recorded line that breaks into
  // several commands matches nothing.
  const std::vector<progman::Command> sent = progman::ParseExecuteString("[AddItem(" + recorded + ", -)]");
  const auto* item = sent.size() == 1 ? std::get_if<progman::AddItemCommand>(&sent.front()) : nullptr;
  return item != nullptr && item->commandLine == listed;
}

// ", it holds A, B and 3 more": what keeps a directory, after "not empty".
std::string HeldText(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string text = ", it holds ";
  for (std::size_t i = 0; i < names.size() && i < kNamedEntries; ++i) {
    if (i > 0) text += ", ";
    text += names[i];
  }
  // With 11 names the first 8 are listed and " and 3 more" follows.
  if (names.size() > kNamedEntries)
    text += " and " + std::to_string(names.size() - kNamedEntries) + " more";
  return text;
}

std::string Holding(platform::dos::Machine& machine, std::string_view directory) {
  return HeldText(DirectoryEntries(machine, directory));
}

}  // namespace

// A null shell is allowed: Plan then says nothing about the program group and Run leaves it alone.
Uninstaller::Uninstaller(platform::dos::Machine& machine, UninstallRecord record, RecordOrigin origin,
                         UninstallOptions options, ProgramManagerPort* shell, UninstallUi& ui)
    : machine_(machine), record_(std::move(record)), origin_(origin), options_(options), shell_(shell), ui_(ui) {
  machine_.ContainFolder(record_.directory);
}

// Returns null when the file has no backup. The pointer leads into record_.backups and is carried
// along in a FileDecision, so that vector must not change while decisions are in use.
const FileBackup* Uninstaller::BackupOf(std::string_view path) const {
  for (const FileBackup& backup : record_.backups) {
    if (SamePath(backup.original, path)) return &backup;
  }
  return nullptr;
}

// The backup still holds the bytes recorded when it was made.
bool Uninstaller::BackupHolds(const FileBackup& backup, std::string_view path) const {
  // The path is a separate argument because the same question is asked of the backup itself and of
  // the original file. A backup recorded without a size gives false.
  return backup.size && Matches(DigestOfDosFile(machine_, path), *backup.size, backup.sha256);
}

// The order of the tests is the rule: what may not be touched at all is sorted out first, then
// what has changed, then what can be put back. The reason is read only for kKeep; with the other
// steps kChanged merely fills the field.
Uninstaller::FileDecision Uninstaller::Decide(const InstalledFile& file) const {
  const FileBackup* backup = BackupOf(file.path);
  const std::optional<FileDigest> now = DigestOfDosFile(machine_, file.path);
  // No digest means either that a link the machine does not follow is in the way, which keeps the
  // entry, or that the file counts as gone.
  if (!now) {
    if (!machine_.LinkNotFollowed(file.path).empty()) return {FileStep::kKeep, Reason::kLinkMet, backup};
    return {FileStep::kGone, Reason::kChanged, backup};
  }
  // A record from the application directory has a say only over files inside that directory. With
  // c:\apps\demo as the directory, c:\windows\keep.txt stays.
  if (origin_ == RecordOrigin::kApplicationDirectory && !Inside(file.path, record_.directory))
    return {FileStep::kKeep, Reason::kUntrusted, backup};
  // A shared file inside the application directory gets no such protection and goes by the rules
  // below.
  if (file.shared && !Inside(file.path, record_.directory))
    return {FileStep::kKeep, Reason::kShared, backup};
  if (!Matches(now, file.size, file.sha256)) {
    // A changed file that took another's place stays: what it replaced is not known any more.
    if (options_.keepChanged || backup != nullptr || file.replaced)
      return {FileStep::kKeep, Reason::kChanged, backup};
    return {FileStep::kRemove, Reason::kChanged, backup};
  }
  // From here on the installed file is exactly as recorded, so replacing it loses nothing of the
  // user's.
  if (backup != nullptr) {
    if (!backup->size) return {FileStep::kKeep, Reason::kBackupUnrecorded, backup};
    // Checked before the installed file is touched, because a damaged backup would replace a
    // working file with something unknown. The link test only picks the better explanation for the
    // user.
    if (!BackupHolds(*backup, backup->backup)) {
      const bool link = !machine_.LinkNotFollowed(backup->backup).empty();
      return {FileStep::kKeep, link ? Reason::kLinkMet : Reason::kBackupNotAsMade, backup};
    }
    return {FileStep::kRestore, Reason::kChanged, backup};
  }
  // An earlier file was replaced but no backup is recorded. Deleting would leave neither version,
  // so the installed one stays.
  if (file.replaced) return {FileStep::kKeep, Reason::kReplacedEarlier, nullptr};
  return {FileStep::kRemove, Reason::kChanged, nullptr};
}

// Take previous "old.bmp" and written "demo.bmp". If the value is now "old.bmp" there is nothing
// to do, "demo.bmp" is put back to "old.bmp", and "mine.bmp" is kept as the user's choice.
Uninstaller::IniDecision Uninstaller::Decide(const IniChange& change) const {
  if (!machine_.LinkNotFollowed(platform::profile::ProfilePath(machine_, change.file)).empty())
    return {IniStep::kKeep, Reason::kLinkMet};
  const IniValueState now = ReadIniValue(machine_, change.file, change.section, change.key);
  // Comes before the comparison with the written value, so an item that changed nothing is not
  // written again. It also holds when the key was absent before and is absent now.
  if (now.value == change.previous) return {IniStep::kDone};
  if (origin_ == RecordOrigin::kApplicationDirectory) {
    // The recorded name may be a bare one such as WIN.INI, so it is turned into a full path before
    // it is compared with the application directory.
    const std::string file = machine_.FullPath(platform::profile::ProfilePath(machine_, change.file));
    if (!Inside(file, record_.directory)) return {IniStep::kKeep, Reason::kUntrusted};
  }
  // When the installation deleted the key and it is there again with another value, somebody has
  // set it since, and that gets its own reason.
  if (now.value != change.written) {
    return {IniStep::kKeep, !change.written ? Reason::kKeyPresent : Reason::kChanged};
  }
  // The value is now known to be the one the installation wrote, so a missing previous value means
  // that the key was not there before.
  return {change.previous ? IniStep::kRestoreValue : IniStep::kRemoveKey};
}

// The command line names something in the application directory (and not just a directory
// whose name begins the same way).
bool Uninstaller::StartsInDirectory(std::string_view commandLine) const {
  const std::string line = platform::dos::AnsiUpper(commandLine);
  const std::string dir = platform::dos::AnsiUpper(record_.directory);
  // Every occurrence is tried, not just the first. With C:\APPS\DEMO, the line
  // "C:\APPS\DEMO2\X.EXE C:\APPS\DEMO\A.TXT" fails at the first place, where "2" follows, and
  // matches at the second, where a backslash follows.
  for (std::size_t at = line.find(dir); at != std::string::npos; at = line.find(dir, at + 1)) {
    const std::size_t end = at + dir.size();
    if (end == line.size() || line[end] == '\\' || line[end] == ' ' || line[end] == '"' ||
        line[end] == '\'')
      return true;
  }
  return false;
}

// A record from the application directory cannot have a parent removed: for c:\apps\demo it may
// remove that directory and those below it, but not c:\apps, even if it lists it as created.
bool Uninstaller::MayRemoveDirectory(std::string_view directory) const {
  if (origin_ == RecordOrigin::kStore) return true;
  return SamePath(directory, record_.directory) || Inside(directory, record_.directory);
}

// True means that the link was met and already reported, so a caller must not report the same path
// again. Without a link it reports nothing.
bool Uninstaller::KeepIfLink(std::string_view what, std::string_view path) {
  const std::string link = machine_.LinkNotFollowed(path);
  if (link.empty()) return false;
  Keep(BecauseOfLink(what, link));
  return true;
}

// The first path with a link in the way is the one named, so callers put the item itself before
// its backup. If the link has gone since the decision was made, the general text for the reason is
// used.
std::string Uninstaller::KeptText(std::string_view what, Reason reason,
                                  std::initializer_list<std::string_view> paths) const {
  if (reason == Reason::kLinkMet) {
    for (std::string_view path : paths) {
      if (std::string link = machine_.LinkNotFollowed(path); !link.empty()) return BecauseOfLink(what, link);
    }
  }
  return Because(what, reason);
}

// Tells two negatives apart: asked stays false when there is no recorded group or no listing to go
// by, while asked without present means that the program manager answered and the group does not
// exist.
Uninstaller::GroupPlan Uninstaller::PlanGroup(std::optional<GroupListing> listing) const {
  GroupPlan plan;
  if (!record_.group || !listing) return plan;
  plan.asked = true;
  plan.present = listing->exists;
  if (!plan.present) return plan;
  // If the group lists Other, Demo and Remove Demo and the record has the last two, those two are
  // planned for removal and Other sets this flag, which keeps the group.
  bool othersLeft = false;
  for (const platform::dde::ListedItem& item : listing->items) {
    const auto recorded =
        std::find_if(record_.group->items.begin(), record_.group->items.end(),
                     [&](const GroupItemRecord& r) { return SamePath(r.name, item.name); });
    if (recorded == record_.group->items.end()) {
      othersLeft = true;
      continue;
    }
    // A matching name is not enough, as the user may have given the item another command. An item
    // recorded without a command line skips the comparison, but under a record from the
    // application directory its command must still point into that directory.
    std::optional<Reason> keep;
    if (recorded->commandLine && !AddedAs(*recorded->commandLine, item.commandLine)) {
      keep = Reason::kItemChanged;
    } else if (origin_ == RecordOrigin::kApplicationDirectory &&
               !StartsInDirectory(item.commandLine)) {
      keep = Reason::kItemElsewhere;
    }
    if (keep) {
      plan.kept.push_back(Because("Program item " + item.name, *keep));
      // An item that is kept counts like one of somebody else's: the group around it has to stay.
      othersLeft = true;
    } else {
      plan.items.push_back(item.name);
    }
  }
  // A record that is not trusted must have found one of its own items in the group.
  plan.removeGroup = !record_.group->existedBefore && !othersLeft &&
                     (origin_ == RecordOrigin::kStore || !plan.items.empty());
  return plan;
}

// Only looks and does not start the program manager. No recorded group, no shell and a program
// manager that is not running all give the same empty answer.
std::optional<GroupListing> Uninstaller::AskForGroup() {
  if (!record_.group || shell_ == nullptr || !shell_->FindWindow()) return std::nullopt;
  return shell_->ListGroup(record_.group->name);
}

// Describes what Run would do, from the state found now. Files already gone and settings already
// back to their old value are left out, since nothing would happen to them.
UninstallPlan Uninstaller::Plan() {
  UninstallPlan plan;
  plan.application = record_.application;
  plan.directory = record_.directory;
  for (const InstalledFile& file : record_.files) {
    const FileDecision decision = Decide(file);
    switch (decision.step) {
      case FileStep::kRemove: plan.removals.push_back("File " + file.path); break;
      case FileStep::kRestore:
        plan.removals.push_back("File " + file.path + " (the version before is put back)");
        break;
      // Both paths are passed on because the link may be at the file or at its backup.
      case FileStep::kKeep:
        plan.keeps.push_back(KeptText("File " + file.path, decision.reason,
                                      {file.path, decision.backup ? decision.backup->backup : ""}));
        break;
      case FileStep::kGone: break;
    }
  }
  for (const IniChange& change : record_.iniChanges) {
    const IniDecision decision = Decide(change);
    switch (decision.step) {
      case IniStep::kRemoveKey: plan.removals.push_back("Setting " + IniPlace(change)); break;
      case IniStep::kRestoreValue:
        plan.removals.push_back("Setting " + IniPlace(change) + " (its old value is put back)");
        break;
      case IniStep::kKeep:
        plan.keeps.push_back(KeptText("Setting " + IniPlace(change), decision.reason,
                                      {platform::profile::ProfilePath(machine_, change.file)}));
        break;
      case IniStep::kDone: break;
    }
  }
  if (record_.group && shell_ != nullptr) {
    const std::optional<GroupListing> listing = AskForGroup();
    if (listing) {
      const GroupPlan group = PlanGroup(listing);
      for (const std::string& item : group.items) plan.removals.push_back("Program item " + item);
      plan.keeps.insert(plan.keeps.end(), group.kept.begin(), group.kept.end());
      // A group that is no longer there needs no line, neither as a removal nor as something kept.
      if (group.present) {
        if (group.removeGroup)
          plan.removals.push_back("Program group " + record_.group->name);
        else
          plan.keeps.push_back(Because("Program group " + record_.group->name, Reason::kGroupNotOurs));
      }
    } else {
      // The program manager is started only for the removal itself.
      for (const GroupItemRecord& item : record_.group->items)
        plan.removals.push_back("Program item " + item.name + " (when it is as it was added)");
    }
  }
  PlanDirectories(plan);
  return plan;
}

// Plays the removal through on paper. The list of gone paths starts with the log and the record,
// which Run deletes before it tries the application directory, and grows by each file and
// directory that would go. Once c:\apps\demo\samples would be empty it joins the list, which can
// let c:\apps\demo empty, and then c:\apps.
void Uninstaller::PlanDirectories(UninstallPlan& plan) {
  std::vector<std::string> gone = {Joined(record_.directory, kInstallLog), Joined(record_.directory, kRecordName)};
  // A file to be put back is not counted as gone, because the earlier version will occupy the same
  // path.
  for (const InstalledFile& file : record_.files)
    if (Decide(file).step == FileStep::kRemove) gone.push_back(file.path);
  std::vector<std::string> dirs = record_.createdDirectories;
  // Deepest first, as the removal goes: a parent empties once its emptied children are gone.
  std::stable_sort(dirs.begin(), dirs.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& dir : dirs) {
    // A recorded directory that no longer exists gets no line in the plan.
    if (!IsDosDirectory(machine_, dir)) continue;
    std::vector<std::string> left;
    for (const std::string& name : DirectoryEntries(machine_, dir)) {
      const std::string path = Joined(dir, name);
      const bool removed = std::any_of(gone.begin(), gone.end(), [&](const std::string& g) { return SamePath(g, path); });
      if (!removed) left.push_back(name);
    }
    if (left.empty()) {
      plan.removals.push_back("Directory " + dir);
      // Has to be noted before the next, shorter path is looked at, or the parent would seem to
      // hold this directory still.
      gone.push_back(dir);
      continue;
    }
    // What the application or its user put there keeps the directory, as the removal will report.
    plan.keeps.push_back(Because("Directory " + dir, Reason::kNotEmpty) + HeldText(left));
  }
}

void Uninstaller::Step(std::string text) {
  ++stepsDone_;
  // Step 5 of 20 shows 25 percent. The total is an estimate that the steps can exceed, hence the
  // clamp, and the lower bound of 1 avoids a division by zero.
  const int percent = std::clamp(stepsDone_ * 100 / std::max(stepsTotal_, 1), 0, 100);
  ui_.Progress(text, percent);
}

// Keeping something is a normal result: it is reported and counted as a step, but does not hold
// back the removal of the record as a failure does.
void Uninstaller::Keep(std::string text) {
  outcome_.kept.push_back(text);
  Step("Kept " + text);
}

// Shows the text without advancing the bar. An entry in failed is what makes Run leave the record
// for another run. The text is moved away last, after it has been shown.
void Uninstaller::Fail(std::string text) {
  ui_.Progress(text, std::clamp(stepsDone_ * 100 / std::max(stepsTotal_, 1), 0, 100));
  outcome_.failed.push_back(std::move(text));
}

// Works from the last installed file back to the first and decides afresh for each, as files may
// have changed since the plan was shown.
void Uninstaller::RemoveFiles() {
  for (auto file = record_.files.rbegin(); file != record_.files.rend(); ++file) {
    const std::string& name = file->path;
    const FileDecision decision = Decide(*file);
    switch (decision.step) {
      case FileStep::kRemove: {
        // The file deleted is the one whose content is checked here, through the same folder.
        const bool removableChanged = !options_.keepChanged && decision.backup == nullptr && !file->replaced;
        // Clears the attributes first, as a read-only file could not be deleted otherwise.
        machine_.SetAttributes(name, 0);
        const auto removed = machine_.DeleteFileIf(name, [&](int fd) {
          // Without a digest the answer is no, even when changed files may go.
          const std::optional<FileDigest> digest = DigestOfOpenFile(fd);
          return digest && (removableChanged || Matches(digest, file->size, file->sha256));
        });
        // Success with a false value means that the check turned the file down, so it is kept as
        // changed. Only a real error goes on to the link test and then counts as a failure.
        if (removed.ok() && removed.value)
          Step("Removed " + name);
        else if (removed.ok())
          Keep(Because(name, Reason::kChanged));
        else if (!KeepIfLink(name, name))
          Fail("Could not remove " + name);
        break;
      }
      case FileStep::kRestore: {
        // Decide returns kRestore only with a backup whose size is recorded, so both dereferences
        // here rely on that.
        const FileBackup& backup = *decision.backup;
        machine_.SetAttributes(name, 0);
        switch (CopyVerified(machine_, backup.backup, name, {*backup.size, backup.sha256, {}})) {
          case VerifiedCopy::kCopied:
            // The backup is deleted only after its verified copy is in place; until then it is the
            // sole copy of the earlier file.
            machine_.SetAttributes(backup.backup, 0);
            machine_.DeleteFile(backup.backup);
            Step("Put back " + name + " from " + backup.backup);
            break;
          case VerifiedCopy::kNotAsRecorded: Keep(Because(name, Reason::kBackupNotAsMade)); break;
          case VerifiedCopy::kFailed:
            if (!KeepIfLink(name, name) && !KeepIfLink(name, backup.backup))
              Fail("Could not put back " + name + " from " + backup.backup);
            break;
        }
        break;
      }
      case FileStep::kKeep:
        Keep(KeptText(name, decision.reason, {name, decision.backup ? decision.backup->backup : ""}));
        break;
      case FileStep::kGone: Step("Already gone: " + name); break;
    }
  }
  RemovePendingFiles();
  RemoveUnusedBackups();
}

// A file the installation was putting in place when it was cut off: it goes when no file of its
// name was there before and it lies in the application directory; otherwise it may be the file
// that was there, and it is named instead.
void Uninstaller::RemovePendingFiles() {
  for (const PendingFile& file : record_.pending) {
    if (!Exists(machine_, file.path)) continue;
    // The content is not compared here, so the record must come from the store before the file is
    // deleted.
    const bool ours = !file.replaced && origin_ == RecordOrigin::kStore && Inside(file.path, record_.directory);
    if (ours) {
      machine_.SetAttributes(file.path, 0);
      if (machine_.DeleteFile(file.path) == platform::dos::kOk)
        Step("Removed " + file.path + " (its installation was cut off)");
      else
        Fail("Could not remove " + file.path);
      continue;
    }
    outcome_.leftovers.push_back(file.path + ": its installation was cut off; it may be the file that was there before");
    Step("Kept " + outcome_.leftovers.back());
  }
}

// A backup of a file that the installation did not get to install is a copy of a file that is
// still there: it goes when it still matches both its record and that file.
void Uninstaller::RemoveUnusedBackups() {
  for (const FileBackup& backup : record_.backups) {
    const bool installed =
        std::any_of(record_.files.begin(), record_.files.end(),
                    [&](const InstalledFile& f) { return SamePath(f.path, backup.original); });
    // Backups of files that were installed have been dealt with in RemoveFiles; only the others
    // are looked at here.
    if (installed || KeepIfLink(backup.backup, backup.backup) || !Exists(machine_, backup.backup)) continue;
    // Suppose KEEP.OLD was made and the installation stopped before KEEP.TXT was replaced. Both
    // then hold the same recorded bytes, and the copy can go without loss. If either differs, the
    // backup may be the only good one and stays.
    const bool redundant = origin_ == RecordOrigin::kStore && BackupHolds(backup, backup.backup) &&
                           BackupHolds(backup, backup.original);
    if (!redundant) {
      Keep(Because(backup.backup, Reason::kNotInstalled));
      continue;
    }
    machine_.SetAttributes(backup.backup, 0);
    if (machine_.DeleteFile(backup.backup) == platform::dos::kOk)
      Step("Removed " + backup.backup);
    else
      Fail("Could not remove " + backup.backup);
  }
}

void Uninstaller::UndoIniChanges() {
  // Latest change first, so that repeated changes to one key unwind. If A became B and then C, the
  // second entry finds its C and puts back B, which the first entry then recognises as its own and
  // turns into A. In the other order the first entry would find C and keep it.
  for (auto change = record_.iniChanges.rbegin(); change != record_.iniChanges.rend(); ++change) {
    const std::string place = IniPlace(*change);
    bool ok = true;
    const IniDecision decision = Decide(*change);
    switch (decision.step) {
      case IniStep::kRemoveKey:
        // Passing no value deletes the key, and passing no key, as further down, deletes the
        // section.
        ok = platform::profile::WritePrivateProfileString(machine_, change->section, change->key, std::nullopt,
                                                change->file);
        // The section is read again after the key is gone, and goes only if the installation made
        // it and no key is left. A key that the user added keeps it.
        if (ok && change->sectionCreated) {
          const IniValueState now = ReadIniValue(machine_, change->file, change->section, change->key);
          if (now.sectionExists && now.keys.empty()) {
            ok = platform::profile::WritePrivateProfileString(machine_, change->section, std::nullopt, std::nullopt,
                                                    change->file);
          }
        }
        if (ok && change->fileCreated) RemoveIfEmpty(machine_, platform::profile::ProfilePath(machine_, change->file));
        if (ok) Step("Removed " + place);
        break;
      case IniStep::kRestoreValue:
        ok = platform::profile::WritePrivateProfileString(machine_, change->section, change->key, *change->previous,
                                                change->file);
        if (ok) Step("Put back " + place);
        break;
      case IniStep::kKeep:
        Keep(KeptText(place, decision.reason, {platform::profile::ProfilePath(machine_, change->file)}));
        break;
      case IniStep::kDone: Step("Already as before: " + place); break;
    }
    if (!ok) {
      // Fetched before any other profile write; it may concern the key or the section, as both
      // writes share the same flag.
      const std::string problem = platform::profile::LastWriteProblem();
      Fail("Could not change " + place + (problem.empty() ? "" : ": " + problem));
    }
  }
}

// Needs a shell, which Run checks before it calls RemoveGroup. Unlike AskForGroup, this starts the
// program manager when it is not running.
bool Uninstaller::ReachShell() {
  if (shell_->FindWindow()) return true;
  // A result below 32 means that the start failed, the convention of WinExec.
  if (shell_->StartMinimized() < 32) return false;
  // 500 tries with 10 ms between them wait for about 5 seconds.
  for (int i = 0; i < kShellWaitSteps; ++i) {
    if (shell_->FindWindow()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Uninstaller::RemoveGroup() {
  const std::string& name = record_.group->name;
  // The group is listed again instead of relying on the plan shown earlier, which may have been
  // made while no program manager was running.
  const GroupPlan plan = ReachShell() ? PlanGroup(shell_->ListGroup(name)) : GroupPlan{};
  if (!plan.asked) {
    Fail("Could not ask the program manager about the group " + name + ": it stays");
    return;
  }
  if (!plan.present) return;
  for (const std::string& kept : plan.kept) Keep(kept);
  if (!plan.items.empty()) {
    shell_->Initiate();
    // For a group that exists, CreateGroup makes it the active one, and DeleteItem works on the
    // active group. Without this the items might be looked for in another group.
    shell_->Execute(progman::FormatCommand(progman::CreateGroupCommand{name}));
    for (const std::string& item : plan.items)
      shell_->Execute(progman::FormatCommand(progman::DeleteItemCommand{item}));
    shell_->Terminate();
  }
  // Success is judged by a second listing, so an item counts as removed only when it is really
  // absent.
  std::optional<GroupListing> after = shell_->ListGroup(name);
  if (!after) {
    Fail("Could not ask the program manager about the group " + name + ": it stays");
    return;
  }
  for (const std::string& item : plan.items) {
    const bool left = std::any_of(after->items.begin(), after->items.end(),
                                  [&](const platform::dde::ListedItem& i) { return SamePath(i.name, item); });
    if (left)
      Fail("Could not remove the program item " + item);
    else
      Step("Removed the program item " + item);
  }
  // Only a group that is empty now goes, whatever happened to it since the listing.
  if (plan.removeGroup && after->exists && after->items.empty()) {
    shell_->Initiate();
    shell_->Execute(progman::FormatCommand(progman::DeleteGroupCommand{name}));
    shell_->Terminate();
    // Only a listing that answers and says the group does not exist counts as success; no answer
    // is reported as a failure.
    const std::optional<GroupListing> gone = shell_->ListGroup(name);
    if (gone && !gone->exists)
      Step("Removed the program group " + name);
    else
      Fail("Could not remove the program group " + name);
  } else if (after->exists) {
    // Also reached when the group was to go but has gained an item since, or when one of its own
    // items could not be deleted.
    Keep(Because("Program group " + name, Reason::kGroupNotOurs));
  }
}

// Called twice. With false it takes directories such as c:\apps\demo\samples; with true it takes
// c:\apps\demo and its parent c:\apps, which cannot empty until the log and the record are
// deleted.
void Uninstaller::RemoveDirectories(bool includingApplicationDirectory) {
  // Length is enough to sort by, as a child's path is longer than its parent's:
  // c:\apps\demo\samples has 20 characters, c:\apps\demo 12 and c:\apps 7.
  std::vector<std::string> dirs = record_.createdDirectories;
  // Deepest first, so that a parent is tried once its children are gone.
  std::stable_sort(dirs.begin(), dirs.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& dir : dirs) {
    const bool onTheWay = SamePath(dir, record_.directory) || Inside(record_.directory, dir);
    if (onTheWay != includingApplicationDirectory) continue;
    if (KeepIfLink("Directory " + dir, dir) || !IsDosDirectory(machine_, dir)) continue;
    if (!MayRemoveDirectory(dir)) {
      Keep(Because("Directory " + dir, Reason::kUntrusted));
      continue;
    }
    // The half-written temporaries of an installation that was killed are its own.
    machine_.RemoveLeftoversIn(dir);
    // Removal fails while anything is left inside, so no content has to be checked beforehand.
    if (machine_.RemoveDirectory(dir) == platform::dos::kOk) {
      Step("Removed the directory " + dir);
    } else {
      Keep(Because("Directory " + dir, Reason::kNotEmpty) + Holding(machine_, dir));
      // Entries are named one by one only in the application directory and below it. A parent such
      // as c:\apps may hold other programs, which are none of this uninstall's concern.
      if (SamePath(dir, record_.directory) || Inside(dir, record_.directory)) NameLeftovers(dir);
    }
  }
}

// Answers whether the installation accounts for a path, so that a recorded file that had to stay
// is not called foreign. For backups it is the path of the copy that counts, not that of the
// original.
bool Uninstaller::Recorded(std::string_view path) const {
  const auto same = [path](std::string_view other) { return SamePath(other, path); };
  if (same(Joined(record_.directory, kInstallLog)) || same(Joined(record_.directory, kRecordName))) return true;
  return std::any_of(record_.files.begin(), record_.files.end(), [&](const InstalledFile& f) { return same(f.path); }) ||
         std::any_of(record_.pending.begin(), record_.pending.end(), [&](const PendingFile& f) { return same(f.path); }) ||
         std::any_of(record_.backups.begin(), record_.backups.end(),
                     [&](const FileBackup& b) { return same(b.backup); }) ||
         std::any_of(record_.createdDirectories.begin(), record_.createdDirectories.end(), same);
}

// Looks at one level only: an unknown subdirectory is named as a single entry and its content is
// not listed.
void Uninstaller::NameLeftovers(std::string_view directory) {
  for (const std::string& name : DirectoryEntries(machine_, directory)) {
    const std::string path = Joined(std::string(directory), name);
    if (Recorded(path)) continue;
    outcome_.leftovers.push_back(path + ": not made by the installation");
    Step("Kept " + outcome_.leftovers.back());
  }
}

// Called only when nothing has failed, since without the record no later run could go on. A log or
// record that is missing is passed over in silence.
void Uninstaller::RemoveRecordAndLog() {
  for (std::string_view name : {kInstallLog, kRecordName}) {
    const std::string path = Joined(record_.directory, name);
    if (KeepIfLink(path, path) || !Exists(machine_, path)) continue;
    machine_.SetAttributes(path, 0);
    if (machine_.DeleteFile(path) == platform::dos::kOk)
      Step("Removed " + path);
    else
      Fail("Could not remove " + path);
  }
  // The stored copy goes last, and only if it is the one this run worked from.
  if (origin_ == RecordOrigin::kStore &&
      RemoveStoredRecord(machine_.Prefix(), record_.directory) != StoreStatus::kOk) {
    Fail("Could not remove the uninstall record of " + record_.directory + " from " +
         RecordStoreDirectory(machine_.Prefix()).string());
  }
}

UninstallStatus Uninstaller::Run() {
  // For 4 files, 1 backup, 3 settings and 3 directories with nothing pending this gives 11 + 4 =
  // 15, and a group with 2 items adds 3 more, making 18.
  stepsTotal_ = static_cast<int>(record_.files.size() + record_.pending.size() + record_.backups.size() +
                                 record_.iniChanges.size() + record_.createdDirectories.size()) +
                4;
  if (record_.group) stepsTotal_ += static_cast<int>(record_.group->items.size()) + 1;
  // The temporaries a killed installation left where it writes (its directory, the Windows
  // directory for the INI files) are its own, marked as such.
  for (const std::string& folder : {record_.directory, machine_.WindowsDirectory()}) machine_.RemoveLeftoversIn(folder);
  RemoveFiles();
  UndoIniChanges();
  if (record_.group && shell_ != nullptr) RemoveGroup();
  // Leaves out the application directory and its parents, which still hold the log and the record
  // at this point.
  RemoveDirectories(false);
  // With something undone the record stays, so that another run can finish the work.
  if (outcome_.failed.empty()) {
    RemoveRecordAndLog();
    RemoveDirectories(true);
  }
  outcome_.complete = outcome_.failed.empty() && outcome_.leftovers.empty();
  ui_.Finished(outcome_);
  return outcome_.complete ? UninstallStatus::kRemoved : UninstallStatus::kIncomplete;
}

}  // namespace installer::uninstall
