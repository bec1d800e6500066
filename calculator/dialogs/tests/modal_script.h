#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/dialog_window.h"

namespace calculator::dialogs {

// Answers the modal dialogs that a command opens, one step for each new
// modal window, in order. Steps act through queued calls so that a dialog
// opened from a step is answered by the next step.
class ModalScript {
 public:
  using Step = std::function<void(QWidget*)>;

  // The newest script answers; an older one in the same test stops.
  explicit ModalScript(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
    current_ = this;
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (current_ == this) Poll();
    });
    timer_.start(5);
  }
  ~ModalScript() {
    timer_.stop();
    if (current_ == this) current_ = nullptr;
  }

  int Unexpected() const { return unexpected_; }
  bool Finished() const { return steps_.empty(); }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_) return;
    last_ = modal;
    if (steps_.empty()) {
      ++unexpected_;
      QTimer::singleShot(0, modal, [modal] { static_cast<QDialog*>(modal)->reject(); });
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
  }

  static inline ModalScript* current_ = nullptr;
  std::deque<Step> steps_;
  QTimer timer_;
  QPointer<QWidget> last_;
  int unexpected_ = 0;
};

inline void Later(QWidget* widget, std::function<void()> action) { QTimer::singleShot(0, widget, std::move(action)); }

inline void ClickLater(platform::ui::DialogWindow* dialog, int id) {
  auto* button = dialog->ControlAs<QAbstractButton>(id);
  ASSERT_NE(button, nullptr) << id;
  Later(dialog, [button] { button->click(); });
}

inline platform::ui::DialogWindow* AsDialogWindow(QWidget* widget) { return dynamic_cast<platform::ui::DialogWindow*>(widget); }

}  // namespace calculator::dialogs
