#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <vector>

#include "platform/rc/resource_script.h"
#include "platform/ui/dialog_builder.h"

// A window or dialog built from a dialog template. Controls are found by
// their id; a click on a control becomes a command with that id, which goes
// to the handler bound to the id, or else to DefaultCommand.
namespace platform::ui {

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Notification codes that come with a command.
inline constexpr int kClicked = 0;
inline constexpr int kSelectionChanged = 1;
inline constexpr int kDoubleClicked = 2;
inline constexpr int kEditChanged = 0x300;

enum class WindowKind {
  Dialog,     // a dialog box of its owner
  TopLevel,   // a main window of the program, with a minimize box
};

class DialogWindow : public QDialog {
 public:
  DialogWindow(const rc::DialogTemplate& dialog, QWidget* owner, WindowKind kind = WindowKind::Dialog,
               const BuildOptions& options = {});
  ~DialogWindow() override;

  const rc::DialogTemplate& Template() const { return template_; }
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  const std::vector<BuiltControl>& Controls() const { return controls_; }

  void SetCommandHandler(int id, std::function<void()> handler);

  // Runs modally; the result is the id of the button that closed the window
  // (1 OK, 2 Cancel; Esc and the close box give 2).
  int Execute();
  // Shows the window and returns at once.
  void CreateModeless();
  // Closes the window with the given id as its result.
  void CloseWindow(int id);

  // Called before an OK closes the window; false keeps it open.
  void SetValidator(std::function<bool()> validator) { validator_ = std::move(validator); }
  // Copies the controls' data into the caller's record; called only when OK closes the window.
  void SetTransferOnOk(std::function<void()> transfer) { transfer_ = std::move(transfer); }

  // Called with every command from the window's controls; handlers first.
  void Command(int id, int notification);

 protected:
  // Commands that have no handler. 1 confirms, 2 cancels.
  virtual void DefaultCommand(int id, int notification);
  void Ok();
  void Cancel();

  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceWindow(QWidget* owner);
  void ConnectNotifications(const BuiltControl& control);

  rc::DialogTemplate template_;
  std::vector<BuiltControl> controls_;
  std::map<int, std::function<void()>> handlers_;
  std::function<bool()> validator_;
  std::function<void()> transfer_;
};

}  // namespace platform::ui
