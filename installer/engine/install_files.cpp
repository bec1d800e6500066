#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>

#include "installer/engine/dist_files.h"
#include "installer/engine/installer.h"
#include "installer/support/drives.h"
#include "installer/support/file_ops.h"
#include "installer/support/path_ops.h"
#include "installer/uninstall/record_checks.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/runnable.h"
#include "platform/files/temporaries.h"

namespace installer::engine {
namespace {

constexpr std::string_view kFiles = "FILES";

std::string Joined(std::string path, std::string_view name) {
  if (!name.empty()) AppendPath(path, name);
  return path;
}

// The source is newer than the file found: packed DOS date and time, signed comparison.
bool Newer(platform::dos::Machine& machine, std::string_view source, std::string_view found) {
  return static_cast<std::int32_t>(FileDateTime(machine, source)) >
         static_cast<std::int32_t>(FileDateTime(machine, found));
}

// Copies a file to a backup name that nothing holds yet: written aside, then renamed into place
// without replacing anything that appeared there meanwhile.
std::uint16_t BackUpOnce(platform::dos::Machine& machine, const std::string& original, const std::string& backup) {
  std::string temp;
  auto created = machine.CreateTempBeside(backup, temp);
  if (!created.ok()) return created.error;
  machine.CloseFile(created.value);
  std::uint16_t code = CopyDiskFile(machine, original, temp);
  if (code == 0) code = machine.RenameFile(temp, backup);
  if (code != 0) machine.DeleteFile(temp);
  return code;
}

}  // namespace

// A private directory in the destination directory where a split file is joined (and, for a
// compressed one, kept until it is expanded), so that the file it is to replace stays untouched
// while the line's action is decided. Made under a fresh name (never one that exists), contained
// (no link at or below it is followed), and removed through the descriptors held from its
// making: only the names the installation made in it are deleted, and the folder itself only
// while it is still the one made.
class StagingDirectory {
 public:
  StagingDirectory(platform::dos::Machine& machine, const std::string& parent) : machine_(machine) {
    if (auto where = machine.Resolve(parent); where.ok() && where.value.isDirectory) {
      platform::files::RemoveLeftovers(where.value.host, "~");
    }
    std::random_device random;
    std::string made;
    for (int attempt = 0; attempt < 64 && made.empty(); ++attempt) {
      char name[16];
      std::snprintf(name, sizeof name, "~vj%05x", static_cast<unsigned>(random() & 0xFFFFF));
      std::string candidate = Joined(parent, name);
      if (machine.MakeDirectory(candidate) == platform::dos::kOk) made = candidate;
    }
    if (made.empty()) return;
    machine.ContainFolder(made);
    auto where = machine.Resolve(made);
    auto held = machine.HoldName(made);
    if (where.ok() && held.ok() && held.value.exists) {
      parent_ = std::move(held.value.directory);
      name_ = held.value.name;
      folder_ = platform::dos::UniqueFd(
          ::openat(parent_.get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder_.valid() || ::fstat(folder_.get(), &made_) != 0) {
      machine.RemoveDirectory(made);
      return;
    }
    path_ = made;
    host_ = where.value.host;
    platform::files::AddTemporary(host_, folder_.get());
  }
  ~StagingDirectory() {
    if (path_.empty()) return;
    for (const std::string& name : created_) {
      const std::string file = Joined(path_, name);
      machine_.SetAttributes(file, 0);
      machine_.DeleteFile(file);
    }
    // Only the folder that was made goes, and only when empty; a folder put in its place stays.
    struct stat now {};
    const bool same = ::fstatat(parent_.get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISDIR(now.st_mode) && now.st_dev == made_.st_dev && now.st_ino == made_.st_ino;
    const bool removed = same && ::unlinkat(parent_.get(), name_.c_str(), AT_REMOVEDIR) == 0;
    if (removed) {
      platform::files::ForgetTemporary(host_);
    } else if (same) {
      platform::files::DropTemporary(host_, "/proc/self/fd/" + std::to_string(parent_.get()) + "/" + name_);
    } else {
      platform::files::ForgetTemporary(host_);
    }
  }
  StagingDirectory(const StagingDirectory&) = delete;
  StagingDirectory& operator=(const StagingDirectory&) = delete;
  const std::string& path() const { return path_; }
  // A name the installation has made in the folder, to be deleted with it.
  void NoteMade(std::string name) { created_.push_back(std::move(name)); }

 private:
  platform::dos::Machine& machine_;
  std::string path_;
  std::filesystem::path host_;
  platform::dos::UniqueFd parent_;
  platform::dos::UniqueFd folder_;
  std::string name_;
  struct stat made_ {};
  std::vector<std::string> created_;
};

// The drive that is read-only, the disk that is full, else the error's own text.
std::string Installer::WriteFailureCause(const std::string& dosPath, std::uint16_t code, std::uint32_t bytesNeeded) const {
  if (code == platform::dos::kAccessDenied) {
    if (std::string link = machine_.LinkNotFollowed(dosPath); !link.empty()) return link + " is a link; not followed";
  }
  const char letter = dosPath.empty() ? machine_.CurrentDrive() : platform::dos::AnsiUpperChar(dosPath[0]);
  const platform::dos::DriveConfig* drive = machine_.Drive(letter);
  if (code == platform::dos::kWriteProtected || (drive != nullptr && drive->readOnly)) {
    return std::string("drive ") + letter + ": is read-only";
  }
  // A write error with this little room left is a full disk: writes go out in larger pieces.
  constexpr std::uint32_t kNearlyFull = 64 * 1024;
  const std::optional<std::uint32_t> free = machine_.BytesFree(letter);
  if (free && (*free < bytesNeeded || (code == platform::dos::kWriteError && *free < kNearlyFull))) {
    return std::string("disk full (") + std::to_string(*free) + " bytes free on drive " + letter + ":)";
  }
  return DosErrorText(code);
}

bool StaysInside(std::string_view relative) {
  if (relative.find(':') != std::string_view::npos) return false;
  if (!relative.empty() && (relative[0] == '\\' || relative[0] == '/')) return false;
  while (!relative.empty()) {
    std::size_t sep = relative.find_first_of("\\/");
    std::string_view part = relative.substr(0, sep);
    if (part == "..") return false;
    relative = sep == std::string_view::npos ? std::string_view{} : relative.substr(sep + 1);
  }
  return true;
}

void Installer::Progress(const std::optional<std::string>& text1, const std::optional<std::string>& text2) {
  std::int64_t percent = totalKB_ > 0 ? copiedKB_ * 100 / totalKB_ : 0;
  ui_.ShowProgress(text1, text2, static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100)));
}

bool Installer::InstallFiles() {
  bool ok = true;
  int r = CallHook(50);
  if (r == 0) {
    copiedKB_ = 0;
    yesToAll_ = false;
    ui_.OpenProgress(caption_);
    windowsDir_ = machine_.WindowsDirectory().substr(0, 255);
    // What the installation owns is never reached through a link.
    machine_.ContainFolder(destDir_);
    systemDir_ = machine_.SystemDirectory().substr(0, 255);
    if (script_.EntryCount(kFiles) > 0) ok = InstallLines();
    // The files' journal goes into the record, whether or not every line was installed.
    if (!SaveRecord()) ok = false;
    ui_.ShowProgress(ResourceText(39), std::string(), 100);
    ui_.CloseProgress();
  }
  if (r == kHookEnd) {
    ok = false;
  } else if (CallHook(70) == kHookEnd) {
    ok = false;
  }
  return ok;
}

bool Installer::InstallLines() {
  // What the DOS layer knows is kept over lines, and renewed after this many, so that other
  // processes' changes to the folders are seen now and then even while no line waits.
  constexpr int kLinesPerBatch = 64;
  FilesBatch batch(machine_);
  int count = script_.EntryCount(kFiles);
  for (int i = 0; i < count; ++i) {
    if (i % kLinesPerBatch == 0) batch.Release();
    if (ui_.ProgressCancelled()) return false;
    std::string key = script_.GetIndexedKey(kFiles, i);
    std::optional<FilesLine> line = ParseFilesLine(script_.GetIndexedValue(kFiles, i, ""));
    if (!line) {
      SyntaxError(kFiles, key);
      return false;
    }
    if (ComponentSelected(line->Component())) {
      if (InstallLine(key, *line, batch) == LineResult::Fail) return false;
    }
    ui_.PumpMessages();
  }
  return true;
}

Installer::LineResult Installer::InstallLine(std::string_view key, const FilesLine& line, FilesBatch& batch) {
  LineFile file;
  // A split file is joined aside; only the line's own action touches the destination.
  std::optional<StagingDirectory> staging;
  if (StageLine(key, line, file, staging, batch) == LineResult::Fail) return LineResult::Fail;
  const LineDecision decision = DecideLine(key, line, file, batch);
  if (decision == LineDecision::Cancel) return LineResult::Fail;
  std::optional<uninstall::FileDigest> installed;
  if (decision == LineDecision::Install && !debugMode_) {
    if (CopyLine(line, file, batch) == LineResult::Fail) return LineResult::Fail;
    installed = RecordLine(key, file);
  }
  copiedKB_ += static_cast<std::int64_t>((installed ? installed->size : DiskFileSize(machine_, file.dest)) / 1024);
  Progress(ResourceText(39), std::string(key));
  return LineResult::Next;
}

// A path longer than the path buffers would be cut to another file's name: refused, not cut.
bool Installer::PathTooLong(std::string_view key, std::string_view path) {
  if (FitsPathBuffer(machine_, path)) return false;
  SyntaxError(kFiles, key);
  return true;
}

Installer::LineResult Installer::StageLine(std::string_view key, const FilesLine& line, LineFile& file,
                                           std::optional<StagingDirectory>& staging, FilesBatch& batch) {
  batch.Hold();
  if (line.HasDirectory()) file.subdirectory = script_.GetValue("DIRECTORIES", line.directory, "");
  // The script chooses the destination directory, nothing more: names stay below their base.
  if (!StaysInside(line.file) || !StaysInside(file.subdirectory)) {
    SyntaxError(kFiles, key);
    return LineResult::Fail;
  }
  Progress(ResourceText(39), std::string(key));
  if (FindSource(key, line, file, batch) == LineResult::Fail) return LineResult::Fail;
  batch.Hold();
  if (MakeDestinationDirectory(key, line, file, batch) == LineResult::Fail) return LineResult::Fail;

  const FileStorage storage = line.Storage();
  if (IsSplit(storage)) {
    staging.emplace(machine_, file.directory);
    if (JoinSplitSource(key, line, file, *staging, batch) == LineResult::Fail) return LineResult::Fail;
  }
  batch.Hold();
  switch (storage) {
    case FileStorage::Compressed:
    case FileStorage::SplitCompressed: file.name = ReadCompressedDosName(machine_, file.source); break;
    case FileStorage::Split: file.name = NamePart(file.source); break;
    case FileStorage::Plain: file.name = line.file; break;
  }
  if (PathTooLong(key, Joined(file.directory, file.name))) return LineResult::Fail;
  file.dest = AnsiLower(ExpandPath(machine_, Joined(file.directory, file.name)));
  return LineResult::Next;
}

// The source as the line names it, asking for its disk while it is missing.
Installer::LineResult Installer::FindSource(std::string_view key, const FilesLine& line, LineFile& file,
                                            FilesBatch& batch) {
  file.source = Joined(Joined(sourcePath_, file.subdirectory), line.file);
  if (PathTooLong(key, file.source)) return LineResult::Fail;
  bool askedForDisk = false;
  while (FileState(machine_, file.source) != 0) {
    // A missing source is looked for afresh, and the disk asked for with nothing kept.
    if (batch.held) {
      batch.Release();
      continue;
    }
    askedForDisk = true;
    std::string entered = sourcePath_;
    if (ui_.DiskDialog(true, caption_, script_.GetValue("DISKS", line.disk, ""), entered) != kButtonOk) break;
    sourcePath_ = entered.substr(0, 255);
    file.source = Joined(Joined(sourcePath_, file.subdirectory), line.file);
    if (PathTooLong(key, file.source)) return LineResult::Fail;
  }
  ui_.PumpMessages();
  file.source = AnsiLower(ExpandPath(machine_, file.source));
  if (askedForDisk && FileState(machine_, file.source) != 0) {
    ShowMessage(40, {ShortenPath(file.source, 34), DosErrorText(2)});
    return LineResult::Fail;
  }
  return LineResult::Next;
}

// The line's destination directory, made with every missing level, which the record then knows.
Installer::LineResult Installer::MakeDestinationDirectory(std::string_view key, const FilesLine& line, LineFile& file,
                                                          FilesBatch& batch) {
  const std::optional<FileDestination> destination = line.Destination();
  if (!destination) {
    SyntaxError(kFiles, key);
    return LineResult::Fail;
  }
  std::string base;
  switch (*destination) {
    case FileDestination::Application: base = destDir_; break;
    case FileDestination::Windows: base = windowsDir_; break;
    case FileDestination::System: base = systemDir_; break;
  }
  if (PathTooLong(key, Joined(base, file.subdirectory))) return LineResult::Fail;
  file.directory = AnsiLower(ExpandPath(machine_, Joined(base, file.subdirectory)));
  // Every level of the path found to be a directory (now, or by an earlier line of the batch):
  // nothing to build.
  const std::vector<std::string> missingDirectories =
      batch.directoryFound == file.directory ? std::vector<std::string>{}
                                             : uninstall::MissingDirectories(machine_, file.directory);
  const std::uint16_t built = missingDirectories.empty() ? 0 : BuildDirPath(machine_, file.directory);
  if (built != 0) {
    ShowMessage(33, {ShortenPath(file.directory, 34)});
    ui_.ExplainFailure("cannot create " + file.directory + ": " + WriteFailureCause(file.directory, built, 0));
    return LineResult::Fail;
  }
  record_.NoteCreatedDirectories(missingDirectories);
  if (!missingDirectories.empty() && !SaveRecord()) return LineResult::Fail;
  batch.directoryFound = file.directory;
  return LineResult::Next;
}

// Joins the pieces of a split file into the staging directory; the source is then the joined file.
Installer::LineResult Installer::JoinSplitSource(std::string_view key, const FilesLine& line, LineFile& file,
                                                 StagingDirectory& staging, FilesBatch& batch) {
  if (staging.path().empty()) {
    ShowMessage(33, {ShortenPath(file.directory, 34)});
    return LineResult::Fail;
  }
  if (PathTooLong(key, Joined(staging.path(), "FILENAME.EXT"))) return LineResult::Fail;
  batch.Release();
  JoinRequest request{sourcePath_, file.subdirectory, TextToLong(line.disk),
                      [this](const std::string& disk) { return script_.GetValue("DISKS", disk, ""); },
                      caption_, ui_, machine_};
  const std::string firstPiece = file.source;
  const std::uint16_t code = JoinSplitDosFile(file.source, staging.path(), request);
  file.source = AnsiLower(file.source);
  staging.NoteMade(NamePart(code == 0 ? file.source : firstPiece));
  if (code != 0) {
    ShowMessage(41, {ShortenPath(file.source, 34), DosErrorText(code)});
    ui_.ExplainFailure("cannot copy " + file.source + " to " + file.directory + ": " +
                       WriteFailureCause(Joined(staging.path(), NamePart(firstPiece)), code, 0));
    return LineResult::Fail;
  }
  return LineResult::Next;
}

// What the line's action makes of a file of the installed name: install, keep it, or end the step.
Installer::LineDecision Installer::DecideLine(std::string_view key, const FilesLine& line, LineFile& file,
                                              FilesBatch& batch) {
  const bool exists = FileState(machine_, file.dest) == 0;
  switch (line.Action()) {
    case FileAction::Always:
      return LineDecision::Install;
    case FileAction::BackUp:
      if (exists) BackUpExisting(key, file.dest);
      return LineDecision::Install;
    case FileAction::OnlyIfPresent:
      return exists ? LineDecision::Install : LineDecision::Keep;
    case FileAction::Newer:
      return exists && !Newer(machine_, file.source, file.dest) ? LineDecision::Keep : LineDecision::Install;
    case FileAction::Ask:
      return exists && !yesToAll_ ? AskToReplace(key, file, batch) : LineDecision::Install;
    case FileAction::Shared:
      file.shared = true;
      return DecideShared(file, exists);
  }
  return LineDecision::Install;
}

void Installer::BackUpExisting(std::string_view key, const std::string& dest) {
  std::string backup = dest;
  ChangeExt(backup, ".OLD");
  // The first backup holds the user's own file: a repair never replaces it.
  const auto& backups = record_.Record().backups;
  const bool recorded = std::any_of(backups.begin(), backups.end(), [&](const uninstall::FileBackup& b) {
    return uninstall::SamePath(b.backup, backup);
  });
  if (!recorded && FileState(machine_, backup) != 0 && BackUpOnce(machine_, dest, backup) == 0) {
    log_.AddEntry("BACKED UP FILES", key, backup);
    record_.NoteBackup(backup, dest);
  }
}

Installer::LineDecision Installer::AskToReplace(std::string_view key, const LineFile& file, FilesBatch& batch) {
  batch.Release();
  const int answer = ui_.ReplacePrompt(caption_, key, DosFileInfoText(machine_, file.dest),
                                       DosFileInfoText(machine_, file.source));
  if (answer == kButtonNo) return LineDecision::Keep;
  if (answer == kButtonCancel) return LineDecision::Cancel;
  if (answer == kButtonYesToAll) yesToAll_ = true;
  return LineDecision::Install;
}

// A shared file replaces only an older one, where it is found: in the destination, else in the
// Windows and system directories and along PATH.
Installer::LineDecision Installer::DecideShared(LineFile& file, bool exists) {
  if (exists) return Newer(machine_, file.source, file.dest) ? LineDecision::Install : LineDecision::Keep;
  std::string found;
  if (LocateFile(machine_, found, file.name, kLocateWindowsDir | kLocateSystemDir | kLocatePath) &&
      !SameFile(machine_, found, file.source)) {
    if (!Newer(machine_, file.source, found)) return LineDecision::Keep;
    file.dest = AnsiLower(ExpandPath(machine_, found));
  }
  return LineDecision::Install;
}

// Puts the file in place (or lets the hook do it), its record entry written ahead of its name.
Installer::LineResult Installer::CopyLine(const FilesLine& line, LineFile& file, FilesBatch& batch) {
  file.replacing = FileState(machine_, file.dest) == 0;
  // A link where the file goes is refused at once: it is not a file in use.
  if (std::string link = machine_.LinkNotFollowed(file.dest); !link.empty()) {
    ShowMessage(41, {ShortenPath(file.source, 34), DosErrorText(platform::dos::kAccessDenied)});
    ui_.ExplainFailure("cannot copy " + file.source + " to " + file.dest + ": " + link + " is a link; not followed");
    return LineResult::Fail;
  }
  while (FileInUse(machine_, file.dest)) {
    batch.Release();
    if (!ui_.RetryDialog(MessageText(42, {ShortenPath(file.dest, 34)}), caption_)) return LineResult::Fail;
  }
  if (IsReadOnly(machine_, file.dest)) {
    ChangeAttributes(machine_, file.dest, AttributesOf(machine_, file.dest) ^ platform::dos::kAttrReadOnly);
  }
  std::uint16_t code = 0;
  const int hooked = CallHook(60, file.source, file.dest);
  if (hooked == 0) {
    // Write-ahead: the record knows the file before its name appears.
    record_.NoteFileStarting(file.dest, file.replacing);
    ui_.SetHourglass(true);
    code = PutInPlace(line.Storage(), file.source, file.dest);
    ui_.SetHourglass(false);
  }
  if (hooked == kHookEnd) return LineResult::Fail;
  if (code != 0) {
    ShowMessage(41, {ShortenPath(file.source, 34), DosErrorText(code)});
    const auto needed = static_cast<std::uint32_t>(std::max<std::int32_t>(0, line.Bytes()));
    ui_.ExplainFailure("cannot copy " + file.source + " to " + file.dest + ": " +
                       WriteFailureCause(file.dest, code, needed));
    return LineResult::Fail;
  }
  return LineResult::Next;
}

// 0, or the error of expanding, copying or moving the staged file into place.
std::uint16_t Installer::PutInPlace(FileStorage storage, const std::string& source, const std::string& dest) {
  switch (storage) {
    case FileStorage::Compressed:
    case FileStorage::SplitCompressed:
      return ExpandDosFile(machine_, source, dest);
    case FileStorage::Plain:
      return CopyDiskFile(machine_, source, dest);
    case FileStorage::Split:
      // The joined file is moved in when it can be; else it is copied.
      if (machine_.ReplaceFile(source, dest) == 0) return 0;
      return CopyDiskFile(machine_, source, dest);
  }
  return 0;
}

// The installed file in the record and the log. Noting it reads it whole: what it saw tells
// whether the file can be a program, and its size.
std::optional<uninstall::FileDigest> Installer::RecordLine(std::string_view key, const LineFile& file) {
  std::optional<uninstall::FileDigest> installed = record_.NoteFile(file.dest, file.shared, file.replacing);
  if (!installed || platform::dos::StartsLikeProgram(installed->head)) {
    platform::dos::MakeRunnableIfProgram(machine_, file.dest);
  }
  if (IsReadOnly(machine_, file.source) && !DriveIsCdRom(machine_, file.source.empty() ? '\0' : file.source[0])) {
    ChangeAttributes(machine_, file.dest, AttributesOf(machine_, file.dest) | platform::dos::kAttrReadOnly);
  }
  log_.AddEntry("INSTALLED FILES", key, file.dest);
  return installed;
}

}  // namespace installer::engine
