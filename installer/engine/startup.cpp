/*
 * Prepares an Installer up to the point where the sequence can run, and holds the call into the
 * custom hook library. Start finds the script's folder, loads the script, reads its settings,
 * loads the backdrop, sums the component sizes and loads the library, in that order, because the
 * later steps need sourcePath_ and script_. A failing step leaves through Fail. CallHook then
 * lends the paths and the component set to the hook and takes back what it changed.
 */
#include <algorithm>
#include <cstring>

#include "installer/engine/installer.h"
#include "installer/support/file_ops.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_path_rules.h"

namespace installer::engine {
namespace {

constexpr std::string_view kApplication = "APPLICATION";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && platform::dos::AnsiUpper(a) == platform::dos::AnsiUpper(b);
}

// The full, lower-case form of a directory without a trailing backslash (a drive root keeps it).
std::string NormalDirectory(platform::dos::Machine& machine, std::string_view path) {
  std::string full = ExpandPath(machine, path);
  StripBackslash(full);
  return AnsiLower(full);
}

}  // namespace

// Built-in strings are used only if no text 1 is present, so strings set earlier stay. The UI
// becomes the message port and must outlive this object.
Installer::Installer(platform::dos::Machine& machine, InstallerUi& ui, ProgramGroupPort* groups)
    : machine_(machine), ui_(ui), groups_(groups), library_(machine), record_(machine) {
  if (ResourceText(1).empty()) UseInstallerStrings();
  SetMessagePort(&ui_);
}

Installer::~Installer() {
  library_.Release();
  // Another installer may have set its own port since; that one is left in place.
  if (CurrentMessagePort() == &ui_) SetMessagePort(nullptr);
}

// Keeps a script's number usable as an index into 32 sizes and as a bit of componentSet_: -1
// becomes 0 and 40 becomes 31.
int Installer::LimitComponent(std::int32_t number) { return std::clamp<std::int32_t>(number, 0, 31); }

// The hook pointer leads into the library, so it is cleared along with it. The constant false lets
// callers return the call itself.
bool Installer::Fail(std::uint16_t message) {
  ui_.ShowErrorBox(MessageText(message), caption_, kIconStartup);
  library_.Release();
  hook_ = nullptr;
  return false;
}

bool Installer::Start(std::string_view commandLine) {
  canClose_ = true;
  caption_ = "Install";
  std::string scriptName = commandLine.empty() ? std::string("INSTALL.INF") : std::string(commandLine);

  // Borrowed for one check, that the Windows directory starts with a drive letter and colon; the
  // current directory replaces it below.
  sourcePath_ = machine_.WindowsDirectory().substr(0, 255);
  if (sourcePath_.size() < 2 || sourcePath_[1] != ':') return Fail(3);

  char drive = machine_.CurrentDrive();
  sourcePath_ = std::string{drive, ':', '\\'} + machine_.CurrentDirectory(drive);
  // Repeats until the script is found or the disk dialog is left without OK. In the latter case
  // the script's loading below decides the outcome.
  for (;;) {
    sourcePath_ = NormalDirectory(machine_, sourcePath_);
    // A script name without a folder is looked up in the current directory, so drive and directory
    // are changed before the test.
    machine_.SetCurrentDrive(sourcePath_[0]);
    machine_.ChangeDirectory(sourcePath_);
    if (FileState(machine_, scriptName) == 0) break;
    std::string entered = sourcePath_;
    if (ui_.DiskDialog(false, "Varnholt", ResourceText(1), entered) != kButtonOk) break;
    sourcePath_ = entered.substr(0, 255);
  }

  if (script_.Load(machine_, scriptName, true) != 0) return Fail(5);
  if (!EqualsIgnoringCase(script_.GetValue(kApplication, "VERSION", ""), "2.0")) return Fail(4);

  ReadSettings();

  if (!backdropPath_.empty()) {
    ui_.SetHourglass(true);
    std::string path = sourcePath_;
    AppendPath(path, backdropPath_);
    bool loaded = ui_.LoadBackdrop(path);
    // Switched off before the result is examined, so the error box does not appear under an
    // hourglass.
    ui_.SetHourglass(false);
    if (!loaded) return Fail(7);
  } else if (background_ != BackgroundMode::Dithered) {
    // Without a picture file, only the dithered background keeps the main window shown.
    mainWindowShown_ = false;
  }

  SumComponentSizes();

  hook_ = nullptr;
  std::string dll = script_.GetValue(kApplication, "INSTALL DLL", "");
  // Without a library hook_ stays null, and each CallHook then returns 0 and changes nothing.
  if (!dll.empty()) {
    if (!LoadCustomLibrary(dll)) return Fail(6);
    hook_ = library_.Hook();
    if (hook_ == nullptr) return Fail(6);
  }
  log_ = ScriptStore();
  return true;
}

void Installer::ReadSettings() {
  caption_ = script_.GetValue(kApplication, "TITLE", "");
  productName_ = script_.GetValue(kApplication, "NAME", "");
  destDir_ = AnsiLower(platform::dos::ProposedDirectory(script_.GetValue(kApplication, "DIRECTORY", "")));
  debugMode_ = ParseBool(script_.GetValue(kApplication, "DEBUG MODE", ""), false);
  readmeFile_ = script_.GetValue(kApplication, "README FILE", "");
  std::string font = platform::dos::AnsiUpper(script_.GetValue(kApplication, "README FONT", "DEFAULT"));
  // Unknown words fall through to the dialog font. The word was put in upper case, so "ansi"
  // matches too.
  readmeFont_ = font == "OEM" ? ReadmeFont::OemFixed
                : font == "ANSI" ? ReadmeFont::AnsiFixed
                : font == "SYSTEM" ? ReadmeFont::SystemFixed
                : ReadmeFont::Dialog;
  resizeReadme_ = ParseBool(script_.GetValue(kApplication, "RESIZE README", ""), true);
  groupName_ = script_.GetValue(kApplication, "PM GROUP", "");
  // A group without items is dropped here, and the sequence then skips its group step on the empty
  // name.
  if (script_.EntryCount("PM ITEMS") == 0) groupName_.clear();
  runProgman_ = ParseBool(script_.GetValue(kApplication, "RUN PM", ""), true);
  std::string background = platform::dos::AnsiUpper(script_.GetValue(kApplication, "BACKGROUND", "DITHERED"));
  background_ = background == "NONE" ? BackgroundMode::None
                : background == "BITMAP" ? BackgroundMode::Bitmap
                : background == "TILED" ? BackgroundMode::Tiled
                : BackgroundMode::Dithered;
  backdropPath_ = script_.GetValue(kApplication, "BITMAP FILE", "");
}

void Installer::SumComponentSizes() {
  componentBytes_.fill(0);
  // Every component counts as chosen until the component dialog or a hook narrows the set.
  componentSet_ = 0xFFFFFFFFu;
  std::int64_t total = 0;
  int count = script_.EntryCount("FILES");
  for (int i = 0; i < count; ++i) {
    auto fields = SplitFields(script_.GetIndexedValue("FILES", i, ""));
    // Lines with fewer than five fields add nothing; fields[4] is read only after this test.
    if (!fields || fields->size() < 5) continue;
    int component = LimitComponent(TextToLong((*fields)[4]));
    // Each byte count is a 32-bit figure; their sums are kept whole, past 2 GiB too.
    const std::int64_t bytes = std::int64_t{static_cast<std::uint32_t>(TextToLong((*fields)[1]))} +
                               std::int64_t{static_cast<std::uint32_t>(TextToLong((*fields)[2]))};
    componentBytes_[static_cast<std::size_t>(component)] += bytes;
    total += bytes;
  }
  // Rounded down but at least 1: 2500000 bytes give 2441 and 500 bytes give 1.
  totalKB_ = std::max<std::int64_t>(total / 1024, 1);
}

bool Installer::LoadCustomLibrary(std::string_view installDllValue) {
  return library_.Load(installDllValue, sourcePath_);
}

int Installer::CallHook(int stage) { return CallHook(stage, sourcePath_, destDir_); }

// Both paths and componentSet_ are passed in and out: whatever the hook leaves in the buffers
// replaces the caller's values.
int Installer::CallHook(int stage, std::string& path1, std::string& path2) {
  if (hook_ == nullptr) return 0;
  char buffer1[INSTALL_HOOK_PATH_SIZE] = {};
  char buffer2[INSTALL_HOOK_PATH_SIZE] = {};
  // Copies at most one byte less than the buffer; the zeroed rest ends the string. Longer paths
  // are cut.
  std::memcpy(buffer1, path1.data(), std::min<std::size_t>(path1.size(), INSTALL_HOOK_PATH_SIZE - 1));
  std::memcpy(buffer2, path2.data(), std::min<std::size_t>(path2.size(), INSTALL_HOOK_PATH_SIZE - 1));
  std::uint8_t components[4];
  // Lowest byte first, whatever the host's byte order: component 9 is bit 1 of components[1].
  for (int i = 0; i < 4; ++i) components[i] = static_cast<std::uint8_t>(componentSet_ >> (8 * i));
  int result = hook_(ui_.MainWindowId(), static_cast<std::uint16_t>(stage), buffer1, buffer2, components);
  // The hook may have filled a buffer to its last byte, so an end is set before the strings are
  // read back.
  buffer1[INSTALL_HOOK_PATH_SIZE - 1] = '\0';
  buffer2[INSTALL_HOOK_PATH_SIZE - 1] = '\0';
  path1 = buffer1;
  path2 = buffer2;
  componentSet_ = 0;
  for (int i = 0; i < 4; ++i) componentSet_ |= std::uint32_t{components[i]} << (8 * i);
  return result;
}

}  // namespace installer::engine
