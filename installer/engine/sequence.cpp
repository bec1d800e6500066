/*
 * Carries an installation from the directory dialog through copying, INI items, program group and
 * readme to the closing report. RunSequence drives it: numbered hook stages between the steps can
 * skip dialogs or end the run, and the dialogs call back into the directory and space checks.
 * destDir_ and componentSet_ carry the choices from step to step. A step fails by returning false
 * or by setting stepFailed_, which is read once more after the log is saved.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <span>

#include <sys/statvfs.h>

#include "installer/engine/installer.h"
#include "installer/support/dos_file.h"
#include "installer/support/file_ops.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path_rules.h"
#include "platform/profile/file_lock.h"
#include "platform/progman/group_file.h"

namespace installer::engine {
namespace {

constexpr std::uint32_t kFreeBytesCap = 0x7FFFFFFF;

// Free kilobytes of the drive with that letter; 0 when the drive does not exist. The machine's
// figure stops at 2 GiB; past it, the drive's configured figure or its file system's counts.
std::int64_t FreeKB(char letter) {
  const platform::dos::Machine& machine = platform::dos::CurrentMachine();
  const std::optional<std::uint32_t> capped = machine.BytesFree(letter);
  if (!capped) return 0;
  const platform::dos::DriveConfig* drive = machine.Drive(letter);
  // For a mapped drive the target's configured figure and host root count. One mapping is
  // followed, and a missing target leaves drive null, which the next line handles.
  if (drive != nullptr && drive->kind == platform::dos::DriveKind::Mapped) drive = machine.Drive(drive->mapsTo);
  if (*capped < kFreeBytesCap || drive == nullptr) return *capped / 1024;
  if (drive->freeBytes) return static_cast<std::int64_t>(*drive->freeBytes / 1024);
  struct statvfs sv {};
  if (::statvfs(drive->hostRoot.c_str(), &sv) != 0) return *capped / 1024;
  // The block count is widened before the multiplication, so the product is formed in 64 bits.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize / 1024);
}

// A kilobyte figure for a dialog's text field.
std::int32_t ShownKB(std::int64_t kb) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(kb, 0, INT32_MAX)); }

}  // namespace

// Does not stop the sequence by itself: the flag makes RunSequence skip the readme and report
// failure at the end.
void Installer::TellStepFailure(std::string_view step, const platform::files::WriteStatus& failure) {
  stepFailed_ = true;
  ui_.ShowErrorBox(std::string(step) + ": " + failure.Describe(), caption_, kIconSequence);
}

bool Installer::SaveRecord() {
  const std::optional<std::string> problem = record_.Save();
  if (!problem) return true;
  stepFailed_ = true;
  ui_.ShowErrorBox("uninstall record: " + *problem, caption_, kIconSequence);
  return false;
}

void Installer::ShowMessage(std::uint16_t id, std::initializer_list<FormatArg> args) {
  ui_.ShowErrorBox(FormatText(ResourceText(id), args), caption_, kIconSequence);
}

// Exactly enough space passes. Otherwise the message names the product, the needed and the free
// kilobytes.
bool Installer::CheckSpace(std::int64_t totalKB, std::int64_t freeKB) {
  if (freeKB >= totalKB) return true;
  ShowMessage(18, {productName_, totalKB, freeKB});
  return false;
}

// Works on a trimmed copy of at most 255 characters, so the dialog's own text is unchanged.
// DirectoryAllowed turns an empty path away before path[0] is read as the drive letter.
bool Installer::ValidateDirectory(std::string_view text) {
  std::string path(text.substr(0, 255));
  TrimSpaces(path);
  if (!DirectoryAllowed(path) || !DirectoryFits(path)) return false;
  path = ExpandPath(path);
  return CheckSpace(totalKB_, FreeKB(path[0]));
}

// An empty result means that the directory can be used; otherwise it is a sentence without capital
// or full stop, which DirectoryAllowed adds.
std::string Installer::DirectoryProblem(std::string_view directory) const {
  if (directory.empty()) return "no directory given";
  return platform::dos::DirectoryToMakeProblem(machine_, ExpandPath(machine_, directory), directory);
}

bool Installer::DirectoryAllowed(std::string_view directory) {
  std::string problem = DirectoryProblem(directory);
  if (problem.empty()) return true;
  problem[0] = platform::dos::AnsiUpperChar(problem[0]);
  ui_.ShowErrorBox(problem + ".", caption_, kIconSequence);
  return false;
}

bool Installer::DirectoryFits(std::string_view directory) {
  // Room for the files' own names after the directory: a longer one would be cut elsewhere.
  std::string probe(directory);
  // An ordinary 8.3 name of full length stands in for the longest file name: C:\APP is tested as
  // C:\APP\FILENAME.EXT.
  AppendPath(probe, "FILENAME.EXT");
  if (FitsPathBuffer(probe)) return true;
  ShowMessage(33, {ShortenPath(AnsiLower(ExpandPath(directory)), 34)});
  return false;
}

// There is no early return: cancelling and failing both reach stage 130 and the lines that let the
// window close again.
void Installer::RunSequence() {
  canClose_ = false;
  succeeded_ = false;
  int result = kButtonContinue;
  int r = CallHook(10);
  // A nonzero result from stage 10 skips the directory dialog, and result then stays at Continue
  // with the script's directory.
  if (r == 0) {
    int lines = script_.EntryCount("COMPONENTS");
    DirectoryRequest request;
    // One to 32 component lines select form 110; none, or 33 and more, select form 100.
    request.form = lines >= 1 && lines <= 32 ? 110 : 100;
    request.caption = caption_;
    request.productName = productName_;
    request.totalKB = ShownKB(totalKB_);
    request.proposed = destDir_;
    std::string stripped = destDir_;
    StripBackslash(stripped);
    request.defaultName = NamePart(stripped);
    request.startDir = DirPart(stripped);
    DirectoryAnswer answer =
        ui_.DirectoryDialog(request, [this](std::string_view text) { return ValidateDirectory(text); });
    result = answer.result;
    // Only Continue and Custom take over the dialog's directory; after Cancel the earlier destDir_
    // stays.
    if (result == kButtonContinue || result == kButtonCustom) destDir_ = answer.directory.substr(0, 255);
    if (result != kButtonCancel) r = CallHook(20);
  }
  // The directory the dialog's validation did not see (Custom Install, a hook, the script's own).
  if (r != kHookEnd && result != kButtonCancel && (!DirectoryAllowed(destDir_) || !DirectoryFits(destDir_))) {
    // A refused directory counts as Cancel.
    result = kButtonCancel;
  }
  destDir_ = AnsiLower(ExpandPath(destDir_));

  if (r == 2 || (r != kHookEnd && result == kButtonCustom)) {
    // Any nonzero result from stage 30 skips the component dialog. Stage 40 is called only after a
    // dialog that was not cancelled.
    r = CallHook(30);
    if (r == 0) {
      RunComponentsStep(result);
      if (result != kButtonCancel) r = CallHook(40);
    }
  }
  ui_.RepaintMain();

  if (r != kHookEnd && result != kButtonCancel) {
    bool ok = false;
    // Cleared before the record is begun, so that only failures of this run decide the report.
    stepFailed_ = false;
    record_.Begin(productName_, destDir_);
    // The INI items are applied only after the files were installed, and a script without such
    // items passes this step.
    if (InstallFiles() && (script_.EntryCount("INI ITEMS") == 0 || ApplyIniItems())) {
      ok = true;
      if (!groupName_.empty() && ((groups_ != nullptr && groups_->ShellRunning()) || runProgman_)) {
        r = CallHook(80, groupName_, destDir_);
        if (r == 0) {
          std::string name = groupName_;
          // Skipping the group is no failure: ok stays true and stage 90 is not called.
          if (ui_.GroupDialog(caption_, ExistingProgramGroups(), name) == kButtonOk) {
            groupName_ = name.substr(0, 255);
            CreateProgramGroup();
            r = CallHook(90, groupName_, destDir_);
          }
        }
      }
      // r holds the result of stage 80 or 90 if the group step ran. An end request there makes the
      // run fail without calling stage 100.
      if (r == kHookEnd) {
        ok = false;
      } else if (CallHook(100) == kHookEnd) {
        ok = false;
      }
      if (ok && !stepFailed_ && !readmeFile_.empty()) ShowReadmeFile();
    }
    // The log is saved before the final report, so that a log that cannot be written makes the
    // installation fail like any other step.
    std::string logPath = destDir_;
    AppendPath(logPath, "INSTALL.LOG");
    {
      // One installation's log at a time, as with the profile files.
      platform::profile::FileLock lock(logPath);
      // Without an application directory (nothing was copied) there is no place for a log.
      const platform::files::WriteStatus saved = log_.SaveWithReason(logPath, false);
      if (!saved.ok() && saved.error != std::errc::no_such_file_or_directory) TellStepFailure("install log", saved);
    }
    // Read after the log was saved, since TellStepFailure may just have set the flag.
    ok = ok && !stepFailed_;
    succeeded_ = ok;
    if (ok) {
      // A nonzero result from the hook suppresses the report, not the outcome in succeeded_.
      if (CallHook(110) == 0) ui_.ShowCompletion(caption_);
    } else {
      if (CallHook(120) == 0) ui_.ShowFailure(caption_);
    }
  }
  CallHook(130);
  canClose_ = true;
  closed_ = true;
}

// Fills the dialog from the script and turns the answer into componentSet_ and totalKB_. The
// pressed button replaces the caller's result.
void Installer::RunComponentsStep(int& result) {
  ComponentsRequest request;
  request.caption = caption_;
  request.productName = productName_;
  int lines = std::min(script_.EntryCount("COMPONENTS"), 32);
  for (int i = 0; i < lines; ++i) {
    ComponentItem item;
    // Limited to 0 to 31, so the number can index componentBytes_ and serve as a shift count
    // below.
    item.number = LimitComponent(TextToLong(script_.GetIndexedKey("COMPONENTS", i)));
    item.description = script_.GetIndexedValue("COMPONENTS", i, "");
    item.sizeKB = ShownKB(componentBytes_[static_cast<std::size_t>(item.number)] / 1024);
    item.text = item.description + '\t' + std::to_string(item.sizeKB) + '\t' + std::to_string(item.number);
    request.items.push_back(std::move(item));
  }
  request.baseKB = ShownKB(componentBytes_[0] / 1024);
  request.freeKB = destDir_.empty() ? 0 : ShownKB(FreeKB(destDir_[0]));
  char letter = destDir_.empty() ? 'C' : destDir_[0];
  ComponentsAnswer answer = ui_.ComponentsDialog(
      request, [this, letter](std::int32_t total) { return CheckSpace(total, FreeKB(letter)); });
  result = answer.result;

  // Bit 0, the base files, is always set. Choosing components 1 and 3 gives 1 | 2 | 8 = 11.
  componentSet_ = 1;
  std::int64_t bytes = componentBytes_[0];
  for (int index : answer.selected) {
    // The answer holds positions in request.items, not component numbers; positions outside the
    // list are ignored.
    if (index < 0 || index >= static_cast<int>(request.items.size())) continue;
    int number = request.items[static_cast<std::size_t>(index)].number;
    componentSet_ |= 1u << number;
    bytes += componentBytes_[static_cast<std::size_t>(number)];
  }
  totalKB_ = std::max<std::int64_t>(bytes / 1024, 1);
}

void Installer::ShowReadmeFile() {
  std::string path = destDir_;
  AppendPath(path, readmeFile_);
  auto text = ReadReadme(path);
  if (!text) return;
  ui_.ShowReadme(caption_, resizeReadme_, readmeFont_, *text);
}

// Returns nothing when the file does not exist, and an empty text when it cannot be opened or read
// in full.
std::optional<std::string> ReadReadme(std::string_view path) {
  if (FileState(path) == -1) return std::nullopt;
  std::uint32_t size = DiskFileSize(path);
  // The buffer size counts a closing NUL: 100 bytes give 101 and a text of 100, while 20000 bytes
  // give 16000 and only the first 15999 are read.
  std::uint32_t bufferSize = size >= 15999 ? 16000 : size + 1;
  std::string text(bufferSize - 1, '\0');
  platform::dos::Machine& machine = platform::dos::CurrentMachine();
  auto opened = machine.OpenFile(path, platform::dos::kOpenRead);
  if (!opened.ok()) return std::string();
  auto got = text.empty() ? DosResult<std::uint32_t>::Of(0)
                          : machine.ReadFile(opened.value, std::as_writable_bytes(std::span(text)));
  // Closed before the result is looked at, so a failed read does not leave the handle open.
  machine.CloseFile(opened.value);
  if (!got.ok() || got.value != text.size()) return std::string();
  // The text control ends the text at its first NUL.
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

std::vector<std::string> ExistingProgramGroups() {
  return platform::progman::ListProgramGroupNames(platform::dos::CurrentMachine());
}

void Installer::CreateProgramGroup() {
  if (groups_ != nullptr) groups_->CreateProgramGroup(*this);
}

}  // namespace installer::engine
