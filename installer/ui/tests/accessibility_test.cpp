/*
 * Opens the installer's dialogs and asks Qt's accessibility interfaces what they would tell a
 * reader. The progress dialog is modeless and is examined directly. The other dialog calls return
 * only once their dialog is closed, so their tests work in a dialog hook, which runs while the
 * dialog is open, stores what it reads and closes the dialog; the stored values are compared
 * afterwards. The Readers fixture sends announcements to one shared list that is emptied before
 * each test.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>

#include "installer/ui/accessibility.h"
#include "installer/ui/controls.h"
#include "installer/ui/install_window.h"
#include "installer/ui/tests/dialog_test_support.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "platform/ui/painted_views.h"

// The installer's windows as a screen reader sees them, through the accessibility interfaces
// and the change events that the platform bridge would pass on.
namespace installer::ui {
namespace {

// The object pointer is only compared and not followed, so an entry may outlive its widget.
struct SeenEvent {
  QObject* object;
  QAccessible::Event type;
  QVariant value;
};

// Kept outside the fixture because RecordEvent is a free function and has no fixture to reach.
std::vector<SeenEvent>& SeenEvents() {
  static std::vector<SeenEvent> events;
  return events;
}

void RecordEvent(QAccessibleEvent& event) {
  QVariant value;
  // Only a value change carries a value, and the type check makes the cast valid. Other events are
  // stored with an invalid QVariant.
  if (event.type() == QAccessible::ValueChanged) value = static_cast<QAccessibleValueChangeEvent&>(event).value();
  SeenEvents().push_back({event.object(), event.type(), value});
}

class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list lives as long as the process, and a new widget may get the address of an old one,
    // so events left from an earlier test could be taken for its own.
    SeenEvents().clear();
    platform::ui::SetAnnouncementObserver(RecordEvent);
  }
  void TearDown() override {
    platform::ui::SetAnnouncementObserver(nullptr);
  }

  // Keeps the order of arrival, so back() on the result is the latest announcement.
  static std::vector<SeenEvent> EventsOf(QObject* object, QAccessible::Event type) {
    std::vector<SeenEvent> found;
    for (const SeenEvent& event : SeenEvents())
      if (event.object == object && event.type == type) found.push_back(event);
    return found;
  }

};

TEST_F(Readers, TheMeterIsAProgressBarWhoseValueIsReadAndAnnounced) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  window.show();
  window.OpenProgress("Setup");
  platform::ui::DialogWindow* progress = window.ProgressWindow();
  ASSERT_NE(progress, nullptr);
  QWidget* meter = progress->Control(120);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(meter);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
  EXPECT_EQ(iface->text(QAccessible::Name), "Progress");
  QAccessibleValueInterface* value = iface->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  EXPECT_EQ(value->maximumValue().toInt(), 100);

  struct Step {
    int percent;
    int shown;
    // The repeated 40 announces nothing new. 250 is cut to 100 and -3 raised to 0, each a change
    // of value, so the count ends at 3.
    std::size_t events;  // value changes announced so far
  } steps[] = {{40, 40, 1}, {40, 40, 1}, {250, 100, 2}, {-3, 0, 3}};
  for (const Step& step : steps) {
    window.ShowProgress(std::nullopt, std::nullopt, step.percent);
    EXPECT_EQ(value->currentValue().toInt(), step.shown) << step.percent;
    EXPECT_EQ(iface->text(QAccessible::Value), QString::number(step.shown) + "%") << step.percent;
    const auto changes = EventsOf(meter, QAccessible::ValueChanged);
    // An assertion that stops the test, because back() must not be called on an empty list.
    ASSERT_EQ(changes.size(), step.events) << step.percent;
    EXPECT_EQ(changes.back().value.toInt(), step.shown) << step.percent;
  }
  window.CloseProgress();
}

TEST_F(Readers, TheDirectoryFieldIsNamedByItsLabel) {
  platform::dos::testing::TempPrefix prefix;
  std::filesystem::create_directories(prefix.c() / "APPS");
  // Both directory templates must give the field the same name and role.
  for (const int form : {100, 110}) {
    SCOPED_TRACE(form);
    InstallWindow window(prefix.machine());
    QString entryName, comboLabel;
    QAccessible::Role entryRole = QAccessible::NoRole;
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      auto* combo = dialog.ControlAs<QComboBox>(100);
      ASSERT_NE(combo, nullptr);
      ASSERT_NE(combo->lineEdit(), nullptr);
      QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(combo->lineEdit());
      entryName = entry->text(QAccessible::Name);
      entryRole = entry->role();
      // relations() pairs each related interface with the kind of relation. Control 110 is the
      // introduction label; comboLabel stays empty, and the check below fails, if the combo box is
      // not tied to it.
      for (const auto& [other, relation] :
           QAccessible::queryAccessibleInterface(combo)->relations(QAccessible::AllRelations))
        if (other->object() == dialog.Control(110)) comboLabel = other->text(QAccessible::Name);
      // 2 is the result of cancelling; closing lets DirectoryDialog return.
      dialog.CloseWindow(2);
    });
    window.DirectoryDialog(testing::DemoDirectory(form), [](std::string_view) { return true; });
    const QString label =
        "This program will attempt to create the following directory on your drive and set up Demo.";
    EXPECT_EQ(entryName, label);
    EXPECT_EQ(entryRole, QAccessible::EditableText);
    EXPECT_EQ(comboLabel, label);
  }
}

// Tab goes round the visible controls only: the about button off the dialog answers Alt+I but
// never takes the focus.
TEST_F(Readers, TabNeverLandsOnTheHiddenAboutButton) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  QStringList visited;
  bool hiddenFocused = false;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    testing::FocusDialog(dialog, 100);
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* focus = QApplication::focusWidget();
      // The flag adds up over the steps, so a single wrong stop fails the test. Focus that has
      // left the dialog's window counts as wrong too.
      hiddenFocused = hiddenFocused || focus == dialog.Control(999) || focus->window() != &dialog;
      visited << QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
    }
    dialog.CloseWindow(2);
  });
  window.DirectoryDialog(testing::DemoDirectory(110, "C:\\"), [](std::string_view) { return true; });
  EXPECT_FALSE(hiddenFocused) << visited.join('|').toStdString();
  EXPECT_FALSE(visited.contains("I")) << visited.join('|').toStdString();
}

// The components list is named by its question; each item reads its description and size and
// is checked while it is chosen.
TEST_F(Readers, ComponentItemsReadTheirTextAndCheckedState) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  QString listName;
  QStringList itemNames;
  std::vector<bool> checkedBefore, checkedAfter, checkable;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    auto* list = dialog.ControlAs<QListWidget>(100);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    listName = iface->text(QAccessible::Name);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);
    // Fetches the cell anew at each call, so the state is read as it is at that moment.
    auto cell = [table](int row) { return table->cellAt(row, 0); };
    for (int row = 0; row < 2; ++row) {
      itemNames << cell(row)->text(QAccessible::Name);
      checkable.push_back(cell(row)->state().checkable);
      checkedBefore.push_back(cell(row)->state().checked);
    }
    // Choosing an item is what checks it. Only row 1 is chosen, so row 0 must stay unchecked.
    list->item(1)->setSelected(true);
    for (int row = 0; row < 2; ++row) checkedAfter.push_back(cell(row)->state().checked);
    dialog.CloseWindow(2);
  });
  installer::engine::ComponentsRequest request;
  // The last field is the item's tab-separated text. A reader must get "Help file, 12 Kb" and
  // neither the tabs nor the number at the end.
  request.items = {{"Help file", 12, 1, "Help file\t12\t1"}, {"Samples", 40, 2, "Samples\t40\t2"}};
  window.ComponentsDialog(request, [](std::int32_t) { return true; });
  EXPECT_EQ(listName, "Select the components to install");
  EXPECT_EQ(itemNames, (QStringList{"Help file, 12 Kb", "Samples, 40 Kb"}));
  EXPECT_EQ(checkable, (std::vector<bool>{true, true}));
  EXPECT_EQ(checkedBefore, (std::vector<bool>{false, false}));
  EXPECT_EQ(checkedAfter, (std::vector<bool>{false, true}));
}

TEST_F(Readers, MessageDialogsAnnounceTheirText) {
  platform::dos::testing::TempPrefix prefix;
  // 220 is the error box and 230 the retry prompt.
  for (const int number : {220, 230}) {
    SCOPED_TRACE(number);
    InstallWindow window(prefix.machine());
    QString description;
    bool alerted = false;
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      description = dialog.accessibleDescription();
      // The alert may come only after the hook has begun, so events are processed until it is
      // recorded, for two seconds at most.
      alerted = QTest::qWaitFor([&dialog] { return !EventsOf(&dialog, QAccessible::Alert).empty(); }, 2000);
      dialog.CloseWindow(2);
    });
    if (number == 220)
      window.ShowErrorBox("The disk is full.", "Setup", 1002);
    else
      window.RetryDialog("The disk is full.", "Setup");
    EXPECT_EQ(description, "The disk is full.");
    EXPECT_TRUE(alerted);
  }
}

TEST_F(Readers, TheReadmeIsNamedTextAndTheBackgroundTakesNoFocus) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  // The main window is only the background to the dialogs and must not draw the keyboard away from
  // them.
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_EQ(window.focusPolicy(), Qt::NoFocus);
  QString name, text;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    // Found by its object name. If there is no such view, name and text stay empty and the checks
    // after the call fail.
    if (auto* view = dialog.findChild<QPlainTextEdit*>("ReadOnlyView")) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
      name = iface->text(QAccessible::Name);
      if (QAccessibleTextInterface* readable = iface->textInterface())
        text = readable->text(0, readable->characterCount());
    }
    dialog.CloseWindow(1);
  });
  window.ShowReadme("Read me first", false, installer::engine::ReadmeFont::Dialog, "Line one\r\nLine two");
  EXPECT_EQ(name, "Read me first");
  // Only the beginning is compared, so the test does not depend on how the view returns the line
  // break.
  EXPECT_TRUE(text.startsWith("Line one")) << text.toStdString();
}

}  // namespace
}  // namespace installer::ui
