#pragma once

#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "installer/core/ui_logic.h"
#include "installer/engine/installer_ui.h"
#include "platform/dos/host_paths.h"

// The installer's own controls: the meter bar, the path combo box with its entry field and
// picture strip, and the read-only text view.
namespace installer::ui {

inline constexpr int kNotifySelChange = 1;
inline constexpr int kNotifyDoubleClick = 2;
inline constexpr int kNotifyEditChange = 5;

class MeterBar : public QWidget {
 public:
  explicit MeterBar(QWidget* parent);
  // Clamps to 0..100 and repaints at once.
  void SetPosition(int percent);
  int Position() const { return position_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int position_ = 0;
};

// Repaints the strip's background (the area of the colour at (0, 0)) in the given colour.
QImage RecolorImages(const QImage& strip, QColor windowColour);

// The path entry field. Text that begins with "/" or "~/" is a host path and is taken as
// typed or pasted; other text keeps to the characters of DOS file names. With its drop list
// closed and Ctrl up it leaves Enter, Escape and Alt with a letter to the dialog (default button,
// Cancel, mnemonics) and ignores Up, Down, Page Up and Page Down; with Ctrl held, Enter fills the
// list from the typed path. While the list shows, typing still goes to the field and Space moves
// the browser to the highlighted entry.
class PathEntry : public QLineEdit {
 public:
  explicit PathEntry(QWidget* parent);
  bool TakesAllKeys(const QKeyEvent& event) const;
  std::function<void()> onEnter;
  std::function<bool()> onSpace;  // true when an entry was taken
  std::function<bool()> dropShowing;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The field's text with the selection (or nothing at the cursor) replaced by `typed`.
  QString TextAfterInserting(const QString& typed) const;
  void PasteFromClipboard();
};

// Attaches to a dialog's combo box: an entry field that refuses characters outside DOS file
// names, a list of subdirectories, ".." and drives with their pictures.
class PathComboBox : public QObject {
 public:
  // The directories and drives listed are the machine's; it is not owned.
  PathComboBox(platform::dos::Machine& machine, QComboBox* combo, int maxLength);

  bool Fill(const std::string& path);
  std::string GetDirectory() const;
  bool SelectItem(int index);
  virtual void SetEntryText(const std::string& text);
  void RecolorImages();
  std::string Text() const;  // ANSI
  PathEntry* Entry() const { return entry_; }

  // Whether the entry's host path must reach a writable drive (the destination directory) or
  // only a readable one (a disk's folder).
  void SetHostAccess(platform::dos::HostAccess access) { hostAccess_ = access; }
  // Turns a host path in the entry field into the DOS path that reaches it; false, after
  // telling the user through `complain` why no drive does, when there is none. True for
  // other text, which stays as it is.
  bool ResolveHostText();
  // Tells the user why a host path cannot be used; a message box by default.
  std::function<void(const std::string& text)> complain;

  // Notifications to the dialog: 1 selection change, 2 double click, 5 text change.
  std::function<void(int code)> notify;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The entry's tooltip names the host folder that its path stands for.
  void UpdateHostToolTip();
  // Up, Down, Page Up and Page Down without Alt: with the list closed they do nothing.
  static bool IsListStep(const QKeyEvent& event);
  // A key that reached the open drop list; true when it was handled here.
  bool KeyWhileDropped(QKeyEvent& event);

  platform::dos::Machine& machine_;
  QComboBox* combo_;
  PathEntry* entry_;
  platform::dos::HostAccess hostAccess_ = platform::dos::HostAccess::Read;
  std::string currentDirectory_;
  QImage strip_;
  bool filling_ = false;
};

// A variant that shows every browsed directory with the default name appended.
class DefaultNamePathComboBox : public PathComboBox {
 public:
  DefaultNamePathComboBox(platform::dos::Machine& machine, QComboBox* combo, int maxLength, std::string defaultName)
      : PathComboBox(machine, combo, maxLength), defaultName_(std::move(defaultName)) {}
  void SetEntryText(const std::string& text) override;

 private:
  std::string defaultName_;
};

class ReadOnlyView : public QPlainTextEdit {
 public:
  explicit ReadOnlyView(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool hadFocus_ = false;
};

// The directory listing and drive list that the browser shows, from the DOS machine (the drives'
// types and labels through the drive queries of the current one).
std::vector<core::BrowserItem> ListDirectory(platform::dos::Machine& machine, const std::string& directory);

// A problem text ("no drive reaches ...") as a sentence of its own.
std::string Sentence(std::string text);

QString FromAnsi(std::string_view text);
// Text in the OEM character set (code page 437), as DOS programs write it.
QString FromOem(std::string_view text);

// The readme's font by README FONT: the dialog's own, or one of three fixed fonts (the ANSI
// one, the OEM one, the heavier system one).
QFont ReadmeViewFont(installer::engine::ReadmeFont choice, const QFont& dialogFont);
// The readme's bytes as the chosen font shows them: the OEM font in the OEM character set.
QString ReadmeViewText(installer::engine::ReadmeFont choice, std::string_view text);
std::string ToAnsi(const QString& text);

}  // namespace installer::ui
