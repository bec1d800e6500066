/*
 * Leads from an application directory to a run of the Uninstaller. Uninstall takes the record's
 * bytes from FindRecord, parses them, folds in the stored journal, checks the result against the
 * machine, shows the plan and runs it once the user agrees. Each stage before the plan ends in
 * ui.Refused when it fails, so the Uninstaller is built only from a record that passed them all.
 */
#include "installer/uninstall/uninstaller.h"

#include "installer/support/path_ops.h"
#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/record_checks.h"
#include "installer/uninstall/record_store.h"
#include "installer/uninstall/uninstall_plan.h"
#include "platform/dos/dos_machine.h"

namespace installer::uninstall {

std::string RemoveItemName(std::string_view application) {
  return "Remove " + std::string(application);
}

std::optional<FoundRecord> FindRecord(platform::dos::Machine& machine, std::string_view directory,
                                      std::string& problem, bool* missing) {
  // Cleared first, so that a store that cannot be read reports a refusal and not an absent record.
  if (missing != nullptr) *missing = false;
  const std::string dir = machine.FullPath(directory);
  const StoreRead stored = ReadStoredRecord(machine.Prefix(), dir);
  // A failed read ends the search here: going on to the application directory would put a less
  // trusted record in place of the stored one.
  if (stored.status == StoreStatus::kFailed) {
    problem = "cannot read the uninstall record of " + dir + " (" + stored.error + ")";
    return std::nullopt;
  }
  if (stored.status == StoreStatus::kOk) {
    return FoundRecord{stored.bytes, RecordOrigin::kStore,
                       "the uninstall record of " + dir + " in " +
                           RecordStoreDirectory(machine.Prefix()).string()};
  }
  std::string recordPath = dir;
  AppendPath(recordPath, kRecordName);
  if (std::optional<std::string> bytes = ReadDosFile(machine, recordPath, kMaxRecordBytes))
    return FoundRecord{*bytes, RecordOrigin::kApplicationDirectory, "the uninstall record " + recordPath};
  // Getting no bytes does not tell an absent file from an unreadable one, so the path is resolved
  // to choose the message and `missing`. A path that does not resolve counts as absent.
  auto where = machine.Resolve(recordPath);
  const bool none = !(where.ok() && where.value.exists);
  if (missing != nullptr) *missing = none;
  problem = none ? dir + " holds no uninstall record: nothing to remove" : "cannot read " + recordPath;
  return std::nullopt;
}

UninstallStatus Uninstall(platform::dos::Machine& machine, std::string_view directory, const UninstallOptions& options,
                          ProgramManagerPort* shell, UninstallUi& ui) {
  const std::string dir = machine.FullPath(directory);
  std::string problem;
  bool missing = false;
  const std::optional<FoundRecord> found = FindRecord(machine, dir, problem, &missing);
  if (!found) {
    ui.Refused(problem);
    return missing ? UninstallStatus::kNothingToRemove : UninstallStatus::kRefused;
  }
  UninstallRecord record;
  const ParseOutcome parsed = ParseRecord(found->bytes, record);
  if (!parsed.ok()) {
    ui.Refused(found->description + " is damaged (" + DescribeError(parsed) +
               "): nothing was changed");
    return UninstallStatus::kRefused;
  }
  // What an installation journalled after last writing the record belongs to it, and is
  // checked with it.
  if (found->origin == RecordOrigin::kStore) {
    const StoreRead journal = ReadStoredJournal(machine.Prefix(), dir);
    if (journal.status == StoreStatus::kFailed) {
      ui.Refused("cannot read the uninstall journal of " + dir + " (" + journal.error +
                 "): nothing was changed");
      return UninstallStatus::kRefused;
    }
    // A journal cut off in mid-line still adds the entries before the cut, and the run goes on
    // with those.
    if (journal.status == StoreStatus::kOk) FoldJournal(journal.bytes, record);
  }
  // Must follow the fold, or journalled paths would reach the Uninstaller unchecked.
  if (std::optional<std::string> reason = CheckRecord(machine, record, dir)) {
    ui.Refused(found->description + " is refused: " + *reason + "; nothing was changed");
    return UninstallStatus::kRefused;
  }
  Uninstaller uninstaller(machine, std::move(record), found->origin, options, shell, ui);
  if (!ui.Confirm(uninstaller.Plan())) return UninstallStatus::kCancelled;
  return uninstaller.Run();
}

}  // namespace installer::uninstall
