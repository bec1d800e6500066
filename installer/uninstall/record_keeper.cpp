#include "installer/uninstall/record_keeper.h"

#include <algorithm>

#include "installer/uninstall/record_store.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"

namespace installer::uninstall {
namespace {

bool SamePath(std::string_view a, std::string_view b) {
  return platform::dos::AnsiUpper(a) == platform::dos::AnsiUpper(b);
}

}  // namespace

void RecordKeeper::Begin(std::string application, std::string directory) {
  journal_.Close();
  record_ = UninstallRecord{};
  record_.directory = std::move(directory);
  changed_ = false;
  stored_ = false;
  // An installation over an earlier one adds to its record, so that what the first one
  // replaced is still known.
  const std::filesystem::path& prefix = machine_.Prefix();
  const StoreRead stored = ReadStoredRecord(prefix, record_.directory);
  bool journalled = false;
  if (stored.status == StoreStatus::kOk) {
    UninstallRecord earlier;
    if (ParseRecord(stored.bytes, earlier).ok() && SamePath(earlier.directory, record_.directory)) {
      record_ = std::move(earlier);
      stored_ = true;
      const StoreRead journal = ReadStoredJournal(prefix, record_.directory);
      if (journal.status == StoreStatus::kOk)
        journalled = FoldJournal(journal.bytes, record_).entries > 0;
    }
  }
  knownFiles_ = KnownFilePaths(record_);
  record_.application = std::move(application);
  active_ = true;
  // What a cut-off run journalled goes into the record before this run adds its own. When that
  // fails the journal stays and is folded in again; the installation's next Save tells.
  if (journalled) (void)Save();
}

void RecordKeeper::NoteCreatedDirectories(const std::vector<std::string>& missingBefore) {
  if (!active_) return;
  for (const std::string& dir : missingBefore) {
    const bool known =
        std::any_of(record_.createdDirectories.begin(), record_.createdDirectories.end(),
                    [&](const std::string& d) { return SamePath(d, dir); });
    if (!known && IsDosDirectory(machine_, dir)) {
      record_.createdDirectories.push_back(dir);
      changed_ = true;
    }
  }
}

std::optional<FileDigest> RecordKeeper::NoteFile(std::string_view path, bool shared, bool replaced) {
  if (!active_) return std::nullopt;
  std::optional<FileDigest> digest = DigestOfDosFile(machine_, path);
  if (!digest) return std::nullopt;
  AddInstalledFile(record_, {std::string(path), digest->size, digest->sha256, shared, replaced},
                   knownFiles_);
  changed_ = true;
  Journal(JournalLine(record_.files.back()));
  return digest;
}

void RecordKeeper::NoteFileStarting(std::string_view path, bool replaced) {
  if (!active_) return;
  const std::size_t before = record_.pending.size();
  AddPendingFile(record_, {std::string(path), replaced});
  if (record_.pending.size() == before) return;
  changed_ = true;
  Journal(JournalLine(record_.pending.back()));
}

void RecordKeeper::NoteBackup(std::string_view backup, std::string_view original) {
  if (!active_) return;
  for (const FileBackup& b : record_.backups) {
    if (SamePath(b.backup, backup)) return;
  }
  // What the backup holds, so that only these bytes are ever put back.
  const std::optional<FileDigest> digest = DigestOfDosFile(machine_, backup);
  if (!digest) return;
  record_.backups.push_back({std::string(backup), std::string(original), digest->size, digest->sha256});
  changed_ = true;
  Journal(JournalLine(record_.backups.back()));
}

RecordKeeper::IniBefore RecordKeeper::BeforeIniChange(std::string_view file, std::string_view section,
                                                      std::string_view key) const {
  return {std::string(file), std::string(section), std::string(key), ReadIniValue(machine_, file, section, key)};
}

std::vector<RecordKeeper::IniBefore> RecordKeeper::BeforeSectionRemoval(std::string_view file,
                                                                        std::string_view section) const {
  std::vector<IniBefore> keys;
  for (const std::string& key : ReadIniValue(machine_, file, section, "").keys)
    keys.push_back(BeforeIniChange(file, section, key));
  return keys;
}

void RecordKeeper::AfterIniChange(const IniBefore& before) {
  if (!active_) return;
  const IniValueState after = ReadIniValue(machine_, before.file, before.section, before.key);
  if (after.value == before.state.value) return;
  changed_ = true;
  // A key changed twice keeps the value found first.
  for (IniChange& change : record_.iniChanges) {
    if (SamePath(change.file, before.file) && SamePath(change.section, before.section) &&
        SamePath(change.key, before.key)) {
      change.written = after.value;
      return;
    }
  }
  record_.iniChanges.push_back({before.file, before.section, before.key, after.value,
                                before.state.value, !before.state.sectionExists,
       !before.state.fileExists});
}

void RecordKeeper::NoteGroup(GroupRecord group) {
  if (!active_) return;
  // The program manager keeps a name without the blanks around it.
  const std::size_t first = group.name.find_first_not_of(" \t");
  group.name = first == std::string::npos
                   ? std::string()
                   : group.name.substr(first, group.name.find_last_not_of(" \t") - first + 1);
  // Installed again into a group of its own making: the group stays the installation's.
  if (record_.group && SamePath(record_.group->name, group.name)) {
    group.existedBefore = record_.group->existedBefore;
    for (const GroupItemRecord& item : record_.group->items) {
      const bool listed =
          std::any_of(group.items.begin(), group.items.end(),
                      [&](const GroupItemRecord& i) { return SamePath(i.name, item.name); });
      if (!listed) group.items.push_back(item);
    }
  }
  record_.group = std::move(group);
  changed_ = true;
}

void RecordKeeper::Journal(const std::string& line) {
  if (stored_) {
    if (!journal_.IsOpen()) journal_.Open(machine_.Prefix(), record_.directory);
    if (journal_.Append(line)) return;
  }
  // Without a journal to add to, the record is written whole; the caller's next Save tells when
  // that fails too.
  (void)Save();
}

std::optional<std::string> RecordKeeper::Save() {
  if (!active_) return std::nullopt;
  // Writing the record drops the journal file: later entries go to a new one.
  journal_.Close();
  std::optional<std::string> problem =
      WriteStoredRecord(machine_.Prefix(), record_.directory, SerializeRecord(record_));
  if (!problem) stored_ = true;
  return problem;
}

}  // namespace installer::uninstall
