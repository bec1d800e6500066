#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "installer/engine/installer.h"
#include "installer/engine/installer_ui.h"
#include "platform/ui/dialog_window.h"

// The installer's full-screen background window: it owns the run and shows the dialogs of the
// install sequence (install_dialogs.cpp) and the progress dialog (progress_window.cpp).
namespace installer::ui {

class MeterBar;

// Background modes as the script names them: 0 none, 1 centred bitmap, 2 ramp, 3 tiled.
void PaintBackground(QPainter& painter, const QRect& update, int mode, const QImage& bitmap, QSize window,
                     QSize screen, bool fewColours);
// The bitmap of a Windows bitmap file named by a DOS path; a null image when it cannot be used.
QImage LoadBitmapFile(platform::dos::Machine& machine, const std::string& dosPath);

class InstallWindow : public QWidget, public installer::engine::InstallerUi {
 public:
  // The run installs onto the machine; it and the group port are not owned.
  explicit InstallWindow(platform::dos::Machine& machine, installer::engine::ProgramGroupPort* groups = nullptr);
  ~InstallWindow() override;

  // Loads the script and its settings; false after a fatal message (the program then ends).
  bool Start(std::string_view commandLine);
  // Posts the start message; the sequence runs once the event loop runs.
  void PostStart();
  installer::engine::Installer& Engine() { return *engine_; }

  void SetBusy(bool busy);
  bool Busy() const { return busy_; }

  // InstallerUi.
  void ShowErrorBox(std::string_view text, std::string_view caption, int icon) override;
  bool PumpMessages() override;
  int DiskDialog(bool withOwner, std::string_view caption, std::string_view label, std::string& path) override;
  installer::engine::DirectoryAnswer DirectoryDialog(const installer::engine::DirectoryRequest& request,
                                                     const installer::engine::DirectoryValidator& validate) override;
  installer::engine::ComponentsAnswer ComponentsDialog(const installer::engine::ComponentsRequest& request,
                                                       const installer::engine::SpaceCheck& check) override;
  int GroupDialog(std::string_view caption, const std::vector<std::string>& existingGroups,
                  std::string& groupName) override;
  void ShowReadme(std::string_view caption, bool sizeable, installer::engine::ReadmeFont font,
                  std::string_view text) override;
  void ShowCompletion(std::string_view caption) override;
  void ShowFailure(std::string_view caption) override;
  int ReplacePrompt(std::string_view caption, std::string_view description, std::string_view foundInfo,
                    std::string_view newInfo) override;
  bool RetryDialog(std::string_view text, std::string_view caption) override;
  void OpenProgress(std::string_view caption) override;
  void ShowProgress(const std::optional<std::string>& text1, const std::optional<std::string>& text2,
                    int percent) override;
  bool ProgressCancelled() const override { return cancelled_; }
  void CloseProgress() override;
  void SetHourglass(bool on) override;
  void RepaintMain() override;
  bool LoadBackdrop(std::string_view path) override;
  // The X11 id of the background window (also while it stays hidden); 0 on other platforms.
  std::uint32_t MainWindowId() const override;

  // Tests drive the dialogs through this hook: it sees each dialog right after it is shown.
  using DialogHook = std::function<void(platform::ui::DialogWindow& dialog, int number)>;
  void SetDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }
  platform::ui::DialogWindow* ProgressWindow() const { return progress_.get(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* Owner();
  int Run(platform::ui::DialogWindow& dialog, int number);
  std::unique_ptr<platform::ui::DialogWindow> Make(int number, QWidget* owner, std::string_view caption);
  void RunSequence();

  platform::dos::Machine& machine_;
  std::unique_ptr<installer::engine::Installer> engine_;
  QImage backdrop_;
  bool busy_ = false;
  int hourglass_ = 0;
  bool cancelled_ = false;
  bool quitRequested_ = false;
  std::unique_ptr<platform::ui::DialogWindow> progress_;
  MeterBar* meter_ = nullptr;
  DialogHook dialogHook_;
};

// The private start message.
inline constexpr int kStartMessage = 1024 + 100;

// The window id a hook is given for a native window id on a Qt platform: the X11 window id
// under "xcb", 0 where the platform has no id that another program could use.
std::uint32_t HookWindowId(std::string_view platformName, unsigned long long nativeId);

// Brings the installer's topmost window forward.
void RaiseRunningWindows(QWidget* main);

// Texts of the fatal errors by code; nothing for codes that end the program silently.
std::optional<std::string> FatalErrorText(int code);

}  // namespace installer::ui
