/*
 * Gives installer dialogs their common look and placement, and offers small helpers for filling
 * them. SetUpInstallDialog sets the caption and help number, walks the built controls for colours
 * and fonts, hands out Alt shortcuts, and finally calls CentreDialog. CentreDialog measures the
 * dialog and passes its size, the owner's rectangle and the screen size to PlaceDialog, which
 * picks the spot. Nothing is remembered between calls: the work is done on the dialog passed in.
 */
#include "installer/ui/dialog_conventions.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <cctype>

#include "installer/core/ui_logic.h"
#include "installer/ui/controls.h"

namespace installer::ui {

using platform::ui::DialogWindow;

namespace {

// The letter after a single '&' of a control text, upper case; 0 when the text names none.
char MnemonicLetter(std::string_view text) {
  // Stopping one short of the end means a trailing '&' names nothing. A doubled "&&" is skipped as
  // a pair, so "R&&D &Files" gives 'F'.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&')
      return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    ++i;
  }
  return 0;
}

// A button whose text names no mnemonic ("OK", "Cancel") answers Alt and its first letter, unless
// another control of the dialog has that letter, so that every button can be pressed from any
// field.
void GiveButtonsFirstLetterMnemonics(DialogWindow& dialog) {
  // Letters named by '&' are collected from all controls first, so a button early in the list
  // cannot take one that a later control names. Controls without a mnemonic add a zero character,
  // which the isalnum test keeps from mattering.
  std::string taken;
  for (const platform::ui::BuiltControl& control : dialog.Controls())
    if (control.source != nullptr) taken += MnemonicLetter(control.source->text);
  for (const platform::ui::BuiltControl& control : dialog.Controls()) {
    auto* button = qobject_cast<QPushButton*>(control.widget);
    if (button == nullptr || control.source == nullptr) continue;
    const std::string& text = control.source->text;
    if (text.empty() || text.find('&') != std::string::npos) continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!std::isalnum(static_cast<unsigned char>(letter)) ||
        taken.find(letter) != std::string::npos)
      continue;
    // Of "Cancel" and "Continue", the one that comes first gets Alt+C and the other gets no
    // shortcut.
    taken += letter;
    // The cast works because Qt's key codes for A to Z and 0 to 9 equal their ASCII codes, hence
    // the upper-casing above.
    button->setShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(letter)));
  }
}

}  // namespace

QRect ScreenRect() {
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry();
  return QRect(0, 0, 640, 480);
}

void CentreDialog(QWidget& dialog, const QWidget* owner) {
  const QRect screen = ScreenRect();
  Rect ownerClient;
  const Rect* ownerPtr = nullptr;
  if (owner != nullptr && owner->isVisible()) {
    const QRect g = owner->geometry();
    // QRect::right() is the last column inside, so 1 is added for an exclusive edge: left 100 and
    // width 200 give 299, stored as 300.
    ownerClient = {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    ownerPtr = &ownerClient;
  }
  const QSize size = dialog.frameGeometry().size().expandedTo(dialog.size());
  const Point at =
      PlaceDialog(ownerPtr, size.width(), size.height(), screen.width(), screen.height());
  dialog.move(screen.left() + at.x, screen.top() + at.y);
}

void SetUpInstallDialog(DialogWindow& dialog, QWidget* owner, std::string_view caption,
                        int helpId) {
  if (!caption.empty()) dialog.setWindowTitle(FromAnsi(caption));
  dialog.setProperty("HelpID", helpId);
  QFont normal = dialog.font();
  normal.setWeight(QFont::Normal);
  for (const platform::ui::BuiltControl& control : dialog.Controls()) {
    if (control.source != nullptr && platform::ui::HasStyle(*control.source, "SS_BLACKRECT")) {
      QPalette palette = control.widget->palette();
      palette.setColor(QPalette::Window, Qt::black);
      control.widget->setPalette(palette);
      control.widget->setAutoFillBackground(true);
    }
    if (qobject_cast<QComboBox*>(control.widget) || qobject_cast<QListWidget*>(control.widget) ||
        qobject_cast<QPlainTextEdit*>(control.widget) ||
        (qobject_cast<QLabel*>(control.widget) && control.id > 0))
      control.widget->setFont(normal);
  }
  GiveButtonsFirstLetterMnemonics(dialog);
  CentreDialog(dialog, owner);
}

void SetLabelText(DialogWindow& dialog, int id, std::string_view text) {
  if (QLabel* label = dialog.ControlAs<QLabel>(id)) label->setText(FromAnsi(text));
}

std::string TemplateText(DialogWindow& dialog, int id) {
  // Reads the template and not the widget, so a format text is still available after SetLabelText
  // has replaced what the label shows.
  const platform::rc::ControlTemplate* control = dialog.Template().FindControl(id);
  return control != nullptr ? control->text : std::string();
}

}  // namespace installer::ui
