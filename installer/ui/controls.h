#pragma once

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "installer/ui/ui_logic.h"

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

// The path entry field. With its drop list closed and Ctrl up it leaves Enter, Escape and Alt
// with a letter to the dialog (default button, Cancel, mnemonics); with the list showing, or Ctrl
// held, Enter fills the list from the typed path.
class PathEntry : public QLineEdit {
 public:
  explicit PathEntry(QWidget* parent);
  bool TakesAllKeys(const QKeyEvent& event) const;
  std::function<void()> onEnter;
  std::function<bool()> onSpace;  // true when an entry was taken
  std::function<bool()> dropShowing;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Attaches to a dialog's combo box: an entry field that refuses characters outside DOS file
// names, a list of subdirectories, ".." and drives with their pictures.
class PathComboBox : public QObject {
 public:
  PathComboBox(QComboBox* combo, int maxLength);

  bool Fill(const std::string& path);
  std::string GetDirectory() const;
  bool SelectItem(int index);
  virtual void SetEntryText(const std::string& text);
  void RecolorImages();
  std::string Text() const;  // ANSI
  QComboBox* Combo() const { return combo_; }
  PathEntry* Entry() const { return entry_; }

  // Notifications to the dialog: 1 selection change, 2 double click, 5 text change.
  std::function<void(int code)> notify;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QComboBox* combo_;
  PathEntry* entry_;
  std::string currentDirectory_;
  QImage strip_;
  bool filling_ = false;
};

// A variant that shows every browsed directory with the default name appended.
class DefaultNamePathComboBox : public PathComboBox {
 public:
  DefaultNamePathComboBox(QComboBox* combo, int maxLength, std::string defaultName)
      : PathComboBox(combo, maxLength), defaultName_(std::move(defaultName)) {}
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

// The directory listing and drive list that the browser shows, from the DOS machine.
std::vector<BrowserItem> ListDirectory(const std::string& directory);

QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);

}  // namespace installer::ui
