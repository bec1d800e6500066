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
bool Newer(std::string_view source, std::string_view found) {
  return static_cast<std::int32_t>(FileDateTime(source)) > static_cast<std::int32_t>(FileDateTime(found));
}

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

// Copies a file to a backup name that nothing holds yet: written aside, then renamed into place
// without replacing anything that appeared there meanwhile.
std::uint16_t BackUpOnce(platform::dos::Machine& machine, const std::string& original, const std::string& backup) {
  std::string temp;
  auto created = machine.CreateTempBeside(backup, temp);
  if (!created.ok()) return created.error;
  machine.CloseFile(created.value);
  std::uint16_t code = CopyDiskFile(original, temp);
  if (code == 0) code = machine.RenameFile(temp, backup);
  if (code != 0) machine.DeleteFile(temp);
  return code;
}

}  // namespace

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
    std::string value = script_.GetIndexedValue(kFiles, i, "");
    if (CountFields(value) != 9) {
      SyntaxError(kFiles, key);
      return false;
    }
    auto fields = SplitFields(value);
    if (ComponentSelected(LimitComponent(TextToLong((*fields)[4])))) {
      if (InstallLine(key, *fields, batch) == LineResult::Fail) return false;
    }
    ui_.PumpMessages();
  }
  return true;
}

Installer::LineResult Installer::InstallLine(std::string_view key, const FieldList& f, FilesBatch& batch) {
  batch.Hold();
  std::string subdir;
  if (TextToLong(f[6]) != 0) subdir = script_.GetValue("DIRECTORIES", f[6], "");
  // The script chooses the destination directory, nothing more: names stay below their base.
  if (!StaysInside(f[0]) || !StaysInside(subdir)) {
    SyntaxError(kFiles, key);
    return LineResult::Fail;
  }
  const std::string copying = ResourceText(39);
  Progress(copying, std::string(key));

  std::string source = Joined(Joined(sourcePath_, subdir), f[0]);
  // A path longer than the path buffers would be cut to another file's name: refused, not cut.
  auto tooLong = [&](std::string_view path) {
    if (FitsPathBuffer(path)) return false;
    SyntaxError(kFiles, key);
    return true;
  };
  if (tooLong(source)) return LineResult::Fail;
  bool askedForDisk = false;
  while (FileState(source) != 0) {
    // A missing source is looked for afresh, and the disk asked for with nothing kept.
    if (batch.held) {
      batch.Release();
      continue;
    }
    askedForDisk = true;
    std::string entered = sourcePath_;
    if (ui_.DiskDialog(true, caption_, script_.GetValue("DISKS", f[5], ""), entered) != kButtonOk) break;
    sourcePath_ = entered.substr(0, 255);
    source = Joined(Joined(sourcePath_, subdir), f[0]);
    if (tooLong(source)) return LineResult::Fail;
  }
  ui_.PumpMessages();
  source = AnsiLower(ExpandPath(source));
  if (askedForDisk && FileState(source) != 0) {
    ShowMessage(40, {ShortenPath(source, 34), DosErrorText(2)});
    return LineResult::Fail;
  }
  batch.Hold();

  std::string base;
  switch (platform::dos::AnsiUpperChar(f[3].empty() ? '\0' : f[3][0])) {
    case 'A': base = destDir_; break;
    case 'W': base = windowsDir_; break;
    case 'S': base = systemDir_; break;
    default:
      SyntaxError(kFiles, key);
      return LineResult::Fail;
  }
  if (tooLong(Joined(base, subdir))) return LineResult::Fail;
  std::string destDirectory = AnsiLower(ExpandPath(Joined(base, subdir)));
  // Every level of the path found to be a directory (now, or by an earlier line of the batch):
  // nothing to build.
  const std::vector<std::string> missingDirectories =
      batch.directoryFound == destDirectory ? std::vector<std::string>{} : uninstall::MissingDirectories(machine_, destDirectory);
  const std::uint16_t built = missingDirectories.empty() ? 0 : BuildDirPath(destDirectory);
  if (built != 0) {
    ShowMessage(33, {ShortenPath(destDirectory, 34)});
    ui_.ExplainFailure("cannot create " + destDirectory + ": " + WriteFailureCause(destDirectory, built, 0));
    return LineResult::Fail;
  }
  record_.NoteCreatedDirectories(missingDirectories);
  if (!missingDirectories.empty() && !SaveRecord()) return LineResult::Fail;
  batch.directoryFound = destDirectory;

  const std::string storage = platform::dos::AnsiUpper(f[7]);
  const bool split = storage == "S" || storage == "SC";
  const bool compressed = storage == "C" || storage == "SC";
  // A split file is joined aside; only the line's own action touches the destination.
  std::optional<StagingDirectory> staging;
  if (split) {
    staging.emplace(machine_, destDirectory);
    if (staging->path().empty()) {
      ShowMessage(33, {ShortenPath(destDirectory, 34)});
      return LineResult::Fail;
    }
    if (tooLong(Joined(staging->path(), "FILENAME.EXT"))) return LineResult::Fail;
  }
  if (split) {
    batch.Release();
    JoinRequest request{sourcePath_, subdir, TextToLong(f[5]),
                        [this](const std::string& disk) { return script_.GetValue("DISKS", disk, ""); },
                        caption_, ui_, machine_};
    const std::string firstPiece = source;
    std::uint16_t code = JoinSplitDosFile(source, staging->path(), request);
    source = AnsiLower(source);
    staging->NoteMade(NamePart(code == 0 ? source : firstPiece));
    if (code != 0) {
      LastDosError = code;
      ShowMessage(41, {ShortenPath(source, 34), DosErrorText(code)});
      ui_.ExplainFailure("cannot copy " + source + " to " + destDirectory + ": " +
                         WriteFailureCause(Joined(staging->path(), NamePart(firstPiece)), code, 0));
      return LineResult::Fail;
    }
  }

  batch.Hold();
  std::string name = compressed ? ReadCompressedDosName(source) : split ? NamePart(source) : f[0];
  if (tooLong(Joined(destDirectory, name))) return LineResult::Fail;
  std::string dest = AnsiLower(ExpandPath(Joined(destDirectory, name)));

  bool install = true;
  const bool exists = FileState(dest) == 0;
  switch (platform::dos::AnsiUpperChar(f[8].empty() ? '\0' : f[8][0])) {
    case 'B':
      if (exists) {
        std::string backup = dest;
        ChangeExt(backup, ".OLD");
        // The first backup holds the user's own file: a repair never replaces it.
        const auto& backups = record_.Record().backups;
        const bool recorded = std::any_of(backups.begin(), backups.end(), [&](const uninstall::FileBackup& b) {
          return uninstall::SamePath(b.backup, backup);
        });
        if (!recorded && FileState(backup) != 0 && BackUpOnce(machine_, dest, backup) == 0) {
          log_.AddEntry("BACKED UP FILES", key, backup);
          record_.NoteBackup(backup, dest);
        }
      }
      break;
    case 'X':
      if (!exists) install = false;
      break;
    case 'N':
      if (exists && !Newer(source, dest)) install = false;
      break;
    case 'C':
      if (!yesToAll_ && exists) {
        batch.Release();
        int answer = ui_.ReplacePrompt(caption_, key, DosFileInfoText(dest), DosFileInfoText(source));
        if (answer == kButtonNo) {
          install = false;
        } else if (answer == kButtonYesToAll) {
          yesToAll_ = true;
        } else if (answer == kButtonCancel) {
          return LineResult::Fail;
        }
      }
      break;
    case 'S':
      if (exists) {
        if (!Newer(source, dest)) install = false;
      } else {
        std::string found;
        if (LocateFile(found, name, kLocateWindowsDir | kLocateSystemDir | kLocatePath) && !SameFile(found, source)) {
          if (!Newer(source, found)) {
            install = false;
          } else {
            dest = AnsiLower(ExpandPath(found));
          }
        }
      }
      break;
    default:
      break;
  }

  std::optional<uninstall::FileDigest> installed;
  if (install && !debugMode_) {
    const bool shared = platform::dos::AnsiUpperChar(f[8].empty() ? '\0' : f[8][0]) == 'S';
    const bool replacing = FileState(dest) == 0;
    // A link where the file goes is refused at once: it is not a file in use.
    if (std::string link = machine_.LinkNotFollowed(dest); !link.empty()) {
      ShowMessage(41, {ShortenPath(source, 34), DosErrorText(platform::dos::kAccessDenied)});
      ui_.ExplainFailure("cannot copy " + source + " to " + dest + ": " + link + " is a link; not followed");
      return LineResult::Fail;
    }
    while (FileInUse(dest)) {
      batch.Release();
      if (!ui_.RetryDialog(MessageText(42, {ShortenPath(dest, 34)}), caption_)) return LineResult::Fail;
    }
    if (IsReadOnly(dest)) ChangeAttributes(dest, AttributesOf(dest) ^ platform::dos::kAttrReadOnly);
    LastDosError = 0;
    int u = CallHook(60, source, dest);
    if (u == 0) {
      // Write-ahead: the record knows the file before its name appears.
      record_.NoteFileStarting(dest, replacing);
      ui_.SetHourglass(true);
      if (compressed) {
        LastDosError = ExpandDosFile(source, dest);
      } else if (!split) {
        LastDosError = CopyDiskFile(source, dest);
      } else if (storage == "S") {
        LastDosError = machine_.ReplaceFile(source, dest);
        if (LastDosError != 0) LastDosError = CopyDiskFile(source, dest);
      }
      ui_.SetHourglass(false);
    }
    if (u == kHookEnd) return LineResult::Fail;
    if (LastDosError != 0) {
      const std::uint16_t code = LastDosError;
      ShowMessage(41, {ShortenPath(source, 34), DosErrorText(code)});
      ui_.ExplainFailure("cannot copy " + source + " to " + dest + ": " +
                         WriteFailureCause(dest, code, static_cast<std::uint32_t>(std::max<std::int32_t>(0, TextToLong(f[1])))));
      return LineResult::Fail;
    }
    // Noting the file for the record reads it whole: what it saw tells whether the file can be
    // a program, and its size.
    installed = record_.NoteFile(dest, shared, replacing);
    if (!installed || platform::dos::StartsLikeProgram(installed->head)) platform::dos::MakeRunnableIfProgram(machine_, dest);
    if (IsReadOnly(source) && !DriveIsCdRom(source.empty() ? '\0' : source[0])) {
      ChangeAttributes(dest, AttributesOf(dest) | platform::dos::kAttrReadOnly);
    }
    log_.AddEntry("INSTALLED FILES", key, dest);
  }
  copiedKB_ += static_cast<std::int64_t>((installed ? installed->size : DiskFileSize(dest)) / 1024);
  Progress(copying, std::string(key));
  return LineResult::Next;
}

}  // namespace installer::engine
