#pragma once

#include <initializer_list>

#include "installer/core/program_group.h"
#include "installer/uninstall/record_checks.h"
#include "installer/uninstall/uninstall_reasons.h"
#include "installer/uninstall/uninstall_record.h"
#include "installer/uninstall/uninstall_ui.h"
#include "installer/uninstall/uninstaller.h"

// The removal of one installation from a record that passed CheckRecord, step by step. Each
// step looks at the present state right before it acts and leaves alone, and names, whatever is
// no longer as the installation left it:
//   - a file goes only while it has its recorded size and SHA-256; a backup is put back only over
//     such a file, and only with the bytes recorded when the backup was made;
//   - a setting is changed back only while it holds exactly what the installation wrote, and a
//     key the installation deleted is put back only while it is still absent;
//   - a program item goes only while its command line is the one the installation added (the
//     program manager is asked for the group's items), and the group only when the installation
//     made it and nothing else is left in it;
//   - a directory the installation made goes only when it is empty; otherwise what it holds is
//     named.
// A record found in the application directory rather than the private store may have been
// written by anyone who can write there, so it is trusted no further than that directory: its
// files, backups, settings and made directories are touched only inside it, and its program
// items only when they start something there.
// The application directory is contained (dos_machine.h): no path at or below it is followed
// through a link, so "inside" is where a path resolves, not only how it reads. What a link
// keeps from being reached stays, and the link is named. A file is checked and deleted through
// one held directory.
namespace installer::uninstall {

class Uninstaller {
 public:
  // The machine is not owned; the checks of the installed files read it too.
  Uninstaller(platform::dos::Machine& machine, UninstallRecord record, RecordOrigin origin, UninstallOptions options,
              ProgramManagerPort* shell, UninstallUi& ui);

  // What a run would do now; changes nothing.
  UninstallPlan Plan();
  UninstallStatus Run();

 private:
  // The directories the installation made: removed when the removal empties them, else kept
  // with what they hold.
  void PlanDirectories(UninstallPlan& plan);
  enum class FileStep { kRemove, kRestore, kKeep, kGone };
  struct FileDecision {
    FileStep step = FileStep::kGone;
    Reason reason = Reason::kChanged;
    const FileBackup* backup = nullptr;
  };
  enum class IniStep { kRemoveKey, kRestoreValue, kDone, kKeep };
  struct IniDecision {
    IniStep step = IniStep::kDone;
    Reason reason = Reason::kChanged;
  };
  struct GroupPlan {
    bool asked = false;    // the program manager answered
    bool present = false;  // the group exists
    std::vector<std::string> items;  // to delete, as the group names them
    std::vector<std::string> kept;   // "Program item X: reason"
    bool removeGroup = false;
  };

  FileDecision Decide(const InstalledFile& file) const;
  IniDecision Decide(const IniChange& change) const;
  const FileBackup* BackupOf(std::string_view path) const;
  bool BackupHolds(const FileBackup& backup, std::string_view path) const;
  bool StartsInDirectory(std::string_view commandLine) const;
  // The directory is one that this record may remove when it was made by the installation.
  bool MayRemoveDirectory(std::string_view directory) const;
  // Keeps what a link on its path protects; false when no link is met.
  bool KeepIfLink(std::string_view what, std::string_view path);
  // "<what>: <reason>", the reason kLinkMet naming the link met on one of the paths.
  std::string KeptText(std::string_view what, Reason reason, std::initializer_list<std::string_view> paths) const;
  GroupPlan PlanGroup(std::optional<GroupListing> listing) const;
  std::optional<GroupListing> AskForGroup();

  void RemoveFiles();
  void RemoveUnusedBackups();
  void UndoIniChanges();
  void RemoveGroup();
  void RemoveDirectories(bool includingApplicationDirectory);
  void RemovePendingFiles();
  // A file, backup or directory that the record names.
  bool Recorded(std::string_view path) const;
  // Names each entry of the directory that the record does not.
  void NameLeftovers(std::string_view directory);
  void RemoveRecordAndLog();
  void Step(std::string text);
  void Keep(std::string text);
  void Fail(std::string text);
  bool ReachShell();

  platform::dos::Machine& machine_;
  UninstallRecord record_;
  RecordOrigin origin_;
  UninstallOptions options_;
  ProgramManagerPort* shell_;
  UninstallUi& ui_;
  UninstallOutcome outcome_;
  int stepsDone_ = 0;
  int stepsTotal_ = 1;
};

}  // namespace installer::uninstall
