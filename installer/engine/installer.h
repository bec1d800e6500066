#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/files_line.h"
#include "installer/core/script_fields.h"
#include "installer/core/script_store.h"
#include "installer/engine/custom_library.h"
#include "installer/engine/installer_ui.h"
#include "installer/engine/program_groups.h"
#include "installer/support/messages.h"
#include "installer/uninstall/record_keeper.h"
#include "platform/dos/dos_machine.h"
#include "platform/files/write_status.h"

// The setup program without its window: start-up from the script, the install sequence,
// the installation of files and the INI items.
namespace installer::engine {

enum class BackgroundMode { None = 0, Bitmap = 1, Dithered = 2, Tiled = 3 };

// Result of a hook stage: 0 goes on as usual, -1 ends or fails.
inline constexpr int kHookEnd = -1;

// The private folder in a destination directory where a split file is joined.
class StagingDirectory;

class Installer {
 public:
  // The machine, the UI and the group port are not owned and must outlive the installer.
  Installer(platform::dos::Machine& machine, InstallerUi& ui, ProgramGroupPort* groups = nullptr);
  virtual ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  // Start of the program: finds and loads the script (command line, else "INSTALL.INF"),
  // reads the settings and loads the custom library. False after a fatal message.
  bool Start(std::string_view commandLine);
  // The install sequence; returns when the main window would close.
  void RunSequence();

  virtual bool LoadCustomLibrary(std::string_view installDllValue);
  virtual bool InstallFiles();
  virtual bool ApplyIniItems();
  virtual void CreateProgramGroup();

  // Replaces the directory macros %d %s %w %y %r %% in a value (at most 255 characters).
  std::string ExpandMacros(std::string_view text) const;
  // Calls the hook; path1 and path2 are handed over as 256-byte buffers and read back.
  int CallHook(int stage, std::string& path1, std::string& path2);
  int CallHook(int stage);  // with SourcePath and DestDir

  // Why the installation cannot go into the directory as typed or proposed: a folder to be made
  // whose name holds a space or a character no DOS name holds, the drive root, a drive that is
  // missing or read-only. Empty when it can; long names are cut to 8.3 as everywhere else.
  std::string DirectoryProblem(std::string_view directory) const;

  bool ComponentSelected(int number) const { return (componentSet_ >> number) & 1u; }
  static int LimitComponent(std::int32_t number);

  // State, for the group step, the window and tests.
  InstallerUi& Ui() { return ui_; }
  platform::dos::Machine& DosMachine() { return machine_; }
  ScriptStore& Script() { return script_; }
  ScriptStore& Log() { return log_; }
  const ScriptStore& Log() const { return log_; }
  std::string& SourcePath() { return sourcePath_; }
  std::string& DestDir() { return destDir_; }
  std::string& GroupName() { return groupName_; }
  const std::string& Caption() const { return caption_; }
  const std::string& ProductName() const { return productName_; }
  const std::string& ReadmeFile() const { return readmeFile_; }
  ReadmeFont ReadmeFontChoice() const { return readmeFont_; }
  bool ResizeReadme() const { return resizeReadme_; }
  bool RunProgman() const { return runProgman_; }
  bool DebugMode() const { return debugMode_; }
  BackgroundMode Background() const { return background_; }
  bool MainWindowShown() const { return mainWindowShown_; }
  std::int64_t TotalKB() const { return totalKB_; }
  std::uint32_t& ComponentSet() { return componentSet_; }
  std::int64_t ComponentBytes(int n) const { return componentBytes_[static_cast<std::size_t>(n)]; }
  bool CanClose() const { return canClose_; }
  bool Closed() const { return closed_; }
  // The last sequence reached its successful end (whether or not the completion dialog was shown).
  bool Succeeded() const { return succeeded_; }
  // Tells that a step could not write a file ("<step>: cannot write <file>: <reason>") in the
  // message dialog; the installation then ends as failed, while the steps after it still run.
  void TellStepFailure(std::string_view step, const platform::files::WriteStatus& failure);
  // Writes the uninstall record; a failure is told as a failed step. True when it was written.
  bool SaveRecord();
  const CustomLibrary& Library() const { return library_; }
  // What this installation changed, kept in the application directory as it goes.
  uninstall::RecordKeeper& UninstallRecord() { return record_; }

 private:
  bool Fail(std::uint16_t message);
  std::string MacroText(char letter) const;
  // ExpandMacros without the cut to 255 characters.
  std::string ExpandMacrosWhole(std::string_view text) const;
  void ReadSettings();
  void SumComponentSizes();
  bool ValidateDirectory(std::string_view text);
  // False, after a message naming the cause, when DirectoryProblem finds one.
  bool DirectoryAllowed(std::string_view directory);
  // False, after message 33, when files in the directory would not fit the path buffers.
  bool DirectoryFits(std::string_view directory);
  bool CheckSpace(std::int64_t totalKB, std::int64_t freeKB);
  // Why writing at a DOS path failed, in words a user can act on.
  std::string WriteFailureCause(const std::string& dosPath, std::uint16_t code, std::uint32_t bytesNeeded) const;
  void RunComponentsStep(int& result);
  void ShowReadmeFile();
  void ShowMessage(std::uint16_t id, std::initializer_list<FormatArg> args);

  // InstallFiles' pieces.
  bool InstallLines();
  enum class LineResult { Next, Fail };
  // What the DOS layer knows, kept over [FILES] lines, and the destination directory found whole
  // meanwhile. A line lets it go before it waits on anything outside (a disk, a question).
  struct FilesBatch {
    explicit FilesBatch(platform::dos::Machine& of) : machine(of) {}
    platform::dos::Machine& machine;
    std::optional<platform::dos::Machine::Batch> held;
    std::string directoryFound;
    void Hold() {
      if (!held) held.emplace(machine);
    }
    void Release() {
      held.reset();
      directoryFound.clear();
    }
  };
  // A [FILES] line's file on its way: the source (as found, then as staged), the destination
  // directory and file, and what the steps learnt about it.
  struct LineFile {
    std::string subdirectory;
    std::string source;
    std::string directory;
    std::string name;  // the installed name
    std::string dest;
    bool shared = false;     // shared with other programs (the record keeps it at removal)
    bool replacing = false;  // a file was in place when the copy began
  };
  enum class LineDecision { Install, Keep, Cancel };
  // A line's steps: stage (find the source, make the directory, join a split file), decide (what
  // the action makes of a file in place), copy (put the file there) and record (record and log).
  LineResult InstallLine(std::string_view key, const FilesLine& line, FilesBatch& batch);
  LineResult StageLine(std::string_view key, const FilesLine& line, LineFile& file,
                       std::optional<StagingDirectory>& staging, FilesBatch& batch);
  LineResult FindSource(std::string_view key, const FilesLine& line, LineFile& file, FilesBatch& batch);
  LineResult MakeDestinationDirectory(std::string_view key, const FilesLine& line, LineFile& file, FilesBatch& batch);
  LineResult JoinSplitSource(std::string_view key, const FilesLine& line, LineFile& file, StagingDirectory& staging,
                             FilesBatch& batch);
  LineDecision DecideLine(std::string_view key, const FilesLine& line, LineFile& file, FilesBatch& batch);
  void BackUpExisting(std::string_view key, const std::string& dest);
  LineDecision AskToReplace(std::string_view key, const LineFile& file, FilesBatch& batch);
  LineDecision DecideShared(LineFile& file, bool exists);
  LineResult CopyLine(const FilesLine& line, LineFile& file, FilesBatch& batch);
  std::uint16_t PutInPlace(FileStorage storage, const std::string& source, const std::string& dest);
  std::optional<uninstall::FileDigest> RecordLine(std::string_view key, const LineFile& file);
  bool PathTooLong(std::string_view key, std::string_view path);
  void Progress(const std::optional<std::string>& text1, const std::optional<std::string>& text2);
  void SyntaxError(std::string_view section, std::string_view key);

  platform::dos::Machine& machine_;
  InstallerUi& ui_;
  ProgramGroupPort* groups_;
  ScriptStore script_;
  ScriptStore log_;
  CustomLibrary library_;
  InstallHookProc hook_ = nullptr;
  uninstall::RecordKeeper record_;

  bool canClose_ = true;
  bool closed_ = false;
  bool succeeded_ = false;
  bool stepFailed_ = false;  // a step told a failure that did not stop the sequence
  bool mainWindowShown_ = true;
  BackgroundMode background_ = BackgroundMode::Dithered;
  std::string backdropPath_;
  std::string sourcePath_;
  std::string destDir_;
  std::string groupName_;
  std::string productName_;
  std::string caption_ = "Install";
  std::string readmeFile_;
  ReadmeFont readmeFont_ = ReadmeFont::Dialog;
  bool resizeReadme_ = true;
  bool runProgman_ = true;
  bool debugMode_ = false;
  // Sums of sizes are kept in 64 bits: a distribution may pass 2 GiB.
  std::int64_t totalKB_ = 0;
  std::uint32_t componentSet_ = 0xFFFFFFFFu;
  std::array<std::int64_t, 32> componentBytes_{};

  // One run of InstallFiles.
  std::string windowsDir_;
  std::string systemDir_;
  std::int64_t copiedKB_ = 0;
  bool yesToAll_ = false;
};

// The text of a message by its string table number, formatted with the given arguments.
std::string MessageText(std::uint16_t id, std::initializer_list<FormatArg> args = {});
// Makes the string table of the installer's resource script the one that ResourceText reads.
void UseInstallerStrings();
// Lower-casing of the Windows ANSI character set.
std::string AnsiLower(std::string_view text);

// The NUL-terminated names of the existing Program Manager groups (PROGMAN.INI, GROUP0..63).
std::vector<std::string> ExistingProgramGroups(platform::dos::Machine& machine);

// The readme's text: at most 15999 bytes, empty when it cannot be read whole; nothing when
// the file does not exist.
std::optional<std::string> ReadReadme(platform::dos::Machine& machine, std::string_view path);

// True when a relative name stays inside the directory it is joined to.
bool StaysInside(std::string_view relative);

}  // namespace installer::engine
