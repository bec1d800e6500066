/*
 * Gives screen readers what the installer's widgets do not tell by themselves: a progress bar
 * interface for the meter, value and alert events, names, and check states that mirror a list's
 * selection. The meter part works through a factory that Qt asks for an object's interface, while
 * the dialog and list helpers work directly on a widget that already has its content. Events go
 * out through platform::ui::Announce.
 */
#include "installer/ui/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include "installer/ui/controls.h"
#include "installer/ui/dialog_numbers.h"
#include "platform/ui/painted_views.h"

namespace installer::ui {
namespace {

// Holds no copy of the position but asks the widget on each query, so a reader gets the current
// value.
class MeterAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit MeterAccessible(MeterBar* meter) : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return QString::number(Meter()->Position()) + QLatin1Char('%');
    // A name set on the widget wins over the default one.
    if (kind == QAccessible::Name && Meter()->accessibleName().isEmpty()) return QString::fromLatin1(kMeterName);
    return QAccessibleWidget::text(kind);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The class has two bases at different addresses, so the pointer is cast to the value
    // interface before it becomes void*; a plain this would point to the wrong base.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return Meter()->Position(); }
  void setCurrentValue(const QVariant&) override {}  // the installer moves it, not the reader
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 0; }

 private:
  // The cast holds because the constructor takes nothing but a MeterBar.
  MeterBar* Meter() const { return static_cast<MeterBar*>(widget()); }
};

QAccessibleInterface* MakeMeterAccessible(const QString&, QObject* object) {
  // Qt offers objects of other classes here too, and null leaves them to the other factories.
  if (auto* meter = dynamic_cast<MeterBar*>(object)) return new MeterAccessible(meter);
  return nullptr;
}

// The dialogs that carry a message in a label: the error box and the retry question.
bool IsMessageDialog(int number) { return number == kMessageDialog || number == kRetryDialog; }

}  // namespace

void MakeMetersReadable() {
  // The initializer of a local static runs once, so every meter's constructor can call this
  // without adding the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(MakeMeterAccessible);
    return true;
  }();
  (void)installed;
}

void AnnounceMeterPosition(MeterBar& meter) {
  // The event carries the position as it is now, so this has to be called after the change.
  QAccessibleValueChangeEvent event(&meter, meter.Position());
  platform::ui::Announce(event);
}

QString ComponentSpokenText(const QString& itemText) {
  const QStringList parts = itemText.split(QLatin1Char('\t'));
  // Text without a tab is spoken as it is; with three parts, the last one is left out.
  if (parts.size() < 2) return parts.value(0);
  return parts[0] + QStringLiteral(", ") + parts[1] + QStringLiteral(" Kb");
}

// The list has to be filled first, since items added later get no spoken text. Call it once per
// list, because each call connects both handlers again.
void MakeComponentListReadable(QListWidget& list, const QString& name) {
  list.setAccessibleName(name);
  for (int i = 0; i < list.count(); ++i) {
    QListWidgetItem* item = list.item(i);
    item->setData(Qt::AccessibleTextRole, ComponentSpokenText(item->text()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(item->isSelected() ? Qt::Checked : Qt::Unchecked);
  }
  // A selected item is a chosen component: readers hear it as checked, and checking it through
  // the reader's action selects it.
  QObject::connect(&list, &QListWidget::itemSelectionChanged, &list, [&list] {
    // Setting a check state would emit itemChanged and run the handler below in the middle of this
    // loop. The model's own signals are not blocked, so the view still repaints.
    const QSignalBlocker quiet(&list);
    for (int i = 0; i < list.count(); ++i) {
      QListWidgetItem* item = list.item(i);
      const Qt::CheckState state = item->isSelected() ? Qt::Checked : Qt::Unchecked;
      if (item->checkState() != state) item->setCheckState(state);
    }
  });
  QObject::connect(&list, &QListWidget::itemChanged, &list, [](QListWidgetItem* item) {
    const bool checked = item->checkState() == Qt::Checked;
    // The comparison ends the round trip: selecting the item runs the handler above, which then
    // finds its check state already right.
    if (item->isSelected() != checked) item->setSelected(checked);
  });
}

void PrepareDialogForReaders(platform::ui::DialogWindow& dialog, int number) {
  // The about button lies off the dialog and answers only its mnemonic: Tab never lands on it.
  if (number == kDirectoryDialog || number == kDirectoryWithComponentsDialog) {
    if (QWidget* about = dialog.Control(directory_controls::kAboutButton)) {
      about->setFocusPolicy(Qt::NoFocus);
      about->setAccessibleName(QStringLiteral("About"));
    }
  }
  if (IsMessageDialog(number)) {
    // The text is copied now, so the label must have its final text before this call.
    if (auto* message = dialog.ControlAs<QLabel>(message_controls::kText))
      dialog.setAccessibleDescription(message->text());
    // Announced like a message box once the dialog shows.
    QTimer::singleShot(0, &dialog, [&dialog] {
      // The dialog is the timer's context object, so the call is dropped if the dialog is
      // destroyed first and the captured reference is not used.
      QAccessibleEvent alert(&dialog, QAccessible::Alert);
      platform::ui::Announce(alert);
    });
  }
  // The dialog is not on screen yet, so isVisible would be false for every view; isVisibleTo tells
  // whether a view will show along with it.
  for (auto* view : dialog.findChildren<QPlainTextEdit*>())
    if (view->isVisibleTo(&dialog) && view->accessibleName().isEmpty()) view->setAccessibleName(dialog.windowTitle());
}

void KeepBackgroundFromFocus(QWidget& background) {
  background.setFocusPolicy(Qt::NoFocus);
  background.setAttribute(Qt::WA_ShowWithoutActivating);
  // Changing a window flag hides a window that is already showing, so this belongs before the
  // first show.
  background.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
}

}  // namespace installer::ui
