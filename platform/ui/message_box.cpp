/*
 * Shows a message box and translates the button Qt reports into a command id. ShowMessageBox hands
 * the request to the hook if one is set; otherwise it builds a QMessageBox from ChoicesFor, runs
 * it modally and searches the same choices for the clicked button. The hook is a single function
 * shared by the whole process.
 */
#include "platform/ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "platform/ui/dialog_window.h"

namespace platform::ui {
namespace {

MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

struct ButtonChoice {
  QMessageBox::StandardButton button;
  int id;
};

// The order matters: the first choice becomes the default button.
std::vector<ButtonChoice> ChoicesFor(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return {{QMessageBox::Ok, kIdOk}};
    case MessageButtons::OkCancel:
      return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
    case MessageButtons::YesNo:
      return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
    case MessageButtons::YesNoCancel:
      return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
    case MessageButtons::RetryCancel:
      return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
    case MessageButtons::AbortRetryIgnore:
      return {{QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry}, {QMessageBox::Ignore, kIdIgnore}};
  }
  // Reached only by a value outside the enumeration.
  return {{QMessageBox::Ok, kIdOk}};
}

QMessageBox::Icon IconFor(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return QMessageBox::NoIcon;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// What closing the box without a button means: Cancel where there is one, else the only answer.
int EscapeAnswer(MessageButtons buttons) {
  // Two sets without Cancel count as No and Abort; the default case covers the three sets that
  // have a Cancel button.
  switch (buttons) {
    case MessageButtons::Ok:
      return kIdOk;
    case MessageButtons::YesNo:
      return kIdNo;
    case MessageButtons::AbortRetryIgnore:
      return kIdAbort;
    default:
      return kIdCancel;
  }
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  // A moved-from std::function has an unspecified state, so the slot is assigned anew right after.
  MessageBoxHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view caption, MessageButtons buttons,
                   MessageIcon icon) {
  // The request owns copies of both strings, so a hook may keep it after the views have gone. Its
  // answer is returned unchecked.
  if (Hook()) return Hook()(MessageBoxRequest{owner, std::string(text), std::string(caption), buttons, icon});
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // Without this Qt would guess the format and could read text with angle brackets as markup.
  box.setTextFormat(Qt::PlainText);
  box.setIcon(IconFor(icon));
  const std::vector<ButtonChoice> choices = ChoicesFor(buttons);
  QMessageBox::StandardButtons standard;
  // The flags lose the order of the choices, so Qt arranges the buttons in the platform's way.
  for (const ButtonChoice& choice : choices) standard |= choice.button;
  box.setStandardButtons(standard);
  box.setDefaultButton(choices.front().button);
  box.exec();
  // Null when the box ended without a button; the loop then matches nothing and EscapeAnswer
  // decides.
  QAbstractButton* clicked = box.clickedButton();
  for (const ButtonChoice& choice : choices)
    if (clicked != nullptr && clicked == box.button(choice.button)) return choice.id;
  return EscapeAnswer(buttons);
}

}  // namespace platform::ui
