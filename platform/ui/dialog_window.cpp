/*
 * Builds a window from a dialog template and turns what its controls signal into numbered
 * commands. The constructor creates the controls and connects them; a connected signal calls
 * Command, which runs the handler bound to the id or falls back to DefaultCommand, where OK and
 * Cancel end in CloseWindow. Handlers, validator and transfer are looked up when a command
 * arrives, so they may be set after construction.
 */
#include "platform/ui/dialog_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>

namespace platform::ui {

DialogWindow::DialogWindow(const rc::DialogTemplate& dialog, QWidget* owner, WindowKind kind,
                           const BuildOptions& options)
    : QDialog(owner), template_(dialog) {
  // CustomizeWindowHint switches off the default title bar buttons, so the window gets only those
  // that the template's styles ask for below.
  Qt::WindowFlags flags = (kind == WindowKind::TopLevel ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint;
  if (HasStyle(dialog.styles, "WS_SYSMENU")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (HasStyle(dialog.styles, "WS_MINIMIZEBOX")) flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);
  setWindowTitle(QString::fromStdString(dialog.caption));
  setFont(DialogFont(dialog));
  setModal(false);
  setSizeGripEnabled(false);
  const QRect client = DialogUnitsToPixels(dialog.x, dialog.y, dialog.width, dialog.height);
  setFixedSize(client.size());
  controls_ = BuildControls(template_, this, options);
  for (const BuiltControl& control : controls_) ConnectNotifications(control);
  PlaceWindow(owner);
}

DialogWindow::~DialogWindow() = default;

void DialogWindow::PlaceWindow(QWidget* owner) {
  // The template's position is an offset from the owner's corner, or from the usable screen area
  // without an owner. At two pixels per unit a template at 10, 20 lands 20 right of and 40 below
  // that corner.
  const QRect client = DialogUnitsToPixels(template_.x, template_.y, template_.width, template_.height);
  QPoint origin;
  if (owner != nullptr) {
    origin = owner->geometry().topLeft();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    origin = screen->availableGeometry().topLeft();
  }
  move(origin + client.topLeft());
}

void DialogWindow::ConnectNotifications(const BuiltControl& control) {
  // The lambdas keep a copy of the id, so they don't depend on the control record.
  const int id = control.id;
  if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) {
    connect(button, &QAbstractButton::clicked, this, [this, id] { Command(id, kClicked); });
  } else if (auto* list = qobject_cast<QListWidget*>(control.widget)) {
    connect(list, &QListWidget::currentRowChanged, this, [this, id] { Command(id, kSelectionChanged); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this, id] { Command(id, kDoubleClicked); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control.widget)) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, id] { Command(id, kSelectionChanged); });
    if (combo->isEditable())
      connect(combo, &QComboBox::editTextChanged, this, [this, id] { Command(id, kEditChanged); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) {
    // textEdited reports typing only, while textChanged and the combo box signals also fire when
    // the program changes the content.
    connect(edit, &QLineEdit::textEdited, this, [this, id] { Command(id, kEditChanged); });
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(control.widget)) {
    connect(text, &QPlainTextEdit::textChanged, this, [this, id] { Command(id, kEditChanged); });
  }
}

QWidget* DialogWindow::Control(int id) const {
  for (const BuiltControl& control : controls_)
    if (control.id == id) return control.widget;
  return nullptr;
}

void DialogWindow::SetCommandHandler(int id, std::function<void()> handler) { handlers_[id] = std::move(handler); }

int DialogWindow::Execute() {
  setModal(true);
  return exec();
}

void DialogWindow::CreateModeless() {
  setModal(false);
  show();
}

// done() stores the id as the result, hides the window and ends a running exec(), so ids other
// than OK and Cancel work too.
void DialogWindow::CloseWindow(int id) { done(id); }

void DialogWindow::Command(int id, int notification) {
  auto handler = handlers_.find(id);
  // A bound handler answers clicks only. Selection and edit notifications go on to DefaultCommand
  // even if the id has a handler, so a subclass sees them there.
  if (handler != handlers_.end() && notification == kClicked) {
    handler->second();
    return;
  }
  DefaultCommand(id, notification);
}

void DialogWindow::DefaultCommand(int id, int notification) {
  if (notification != kClicked) return;
  if (id == kIdOk) Ok();
  if (id == kIdCancel) Cancel();
}

void DialogWindow::Ok() {
  // A refusal must come before the transfer, so that rejected input never reaches the caller's
  // record. Without a validator OK is accepted.
  if (validator_ && !validator_()) return;
  if (transfer_) transfer_();
  CloseWindow(kIdOk);
}

void DialogWindow::Cancel() { CloseWindow(kIdCancel); }

void DialogWindow::showEvent(QShowEvent* event) {
  // Labels that the program filled in since the build name their controls now.
  NameLabelledControls(controls_);
  QDialog::showEvent(event);
}

// Esc and the close box arrive here; they act as the Cancel command.
void DialogWindow::reject() { Command(kIdCancel, kClicked); }

}  // namespace platform::ui
