/*
 * Tests the installer's dialogs, widgets and single-instance check, and at the end whole
 * installations. Most dialog calls return only when their dialog is closed, so a test first sets a
 * hook; the window calls it with the open dialog and its number, and the hook checks, clicks or
 * types and closes the dialog. The test then compares the returned result and the values the hook
 * stored. Each InstallWindow works on the machine of a temporary prefix, so DOS paths lead into a
 * folder of the test's own. The WholeRun tests let the engine drive the same window from a script.
 */
#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/ui/about_box.h"
#include "installer/ui/controls.h"
#include "installer/ui/dialog_conventions.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "installer/engine/installer.h"
#include "installer/ui/install_resources.h"
#include "installer/ui/install_window.h"
#include "installer/ui/single_instance.h"
#include "installer/ui/tests/dialog_test_support.h"

namespace installer::ui {
namespace {

using testing::CloseIfStillOpen;
using testing::DemoDirectory;
using testing::FocusDialog;
using testing::PressKey;

TEST(Resources, EveryDialogAndMessage) {
  for (int n : {100, 110, 120, 130, 140, 160, 170, 180, 190, 200, 210, 220, 230, 500})
    EXPECT_NO_FATAL_FAILURE(InstallDialog(n));
  EXPECT_NE(InstallResources().FindString(18), nullptr);
  // \xA0 is a no-break space of one byte, which keeps the number and its unit on one line. The
  // offset 12 is where the %ld placeholder begins.
  EXPECT_EQ(InstallDialog(100).FindControl(120)->text.find("%ld\xA0Kb"), 12u);
}

// Every button of every installer dialog can be pressed with Alt and a letter of its own.
TEST(Resources, EveryButtonHasItsOwnMnemonic) {
  for (int n : {100, 110, 120, 130, 140, 160, 180, 190, 200, 210, 220, 230, 500}) {
    SCOPED_TRACE(n);
    platform::ui::DialogWindow dialog(InstallDialog(n), nullptr, platform::ui::WindowKind::Dialog,
                                      InstallBuildOptions());
    // Runs before the buttons are read, so that they are checked as the user gets them.
    SetUpInstallDialog(dialog, nullptr, {}, n);
    // Starts empty for each dialog, because two dialogs may well use the same letter.
    QStringList keys;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
      // Qt makes this shortcut from the & in the button's text: "&Help" gives "Alt+H". A button
      // without one has an empty shortcut and fails the next check.
      const QString key = button->shortcut().toString();
      EXPECT_TRUE(key.startsWith("Alt+")) << button->text().toStdString();
      EXPECT_FALSE(keys.contains(key)) << key.toStdString();
      keys << key;
    }
  }
}

TEST(MeterBarWidget, ClampsAndPaints) {
  MeterBar bar(nullptr);
  bar.resize(103, 22);  // a client area of 101 pixels inside the border
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(250);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(50);
  QImage shot = bar.grab().toImage();
  const QColor highlight = bar.palette().color(QPalette::Highlight);
  // In each coordinate the first number is the border of one pixel and the second the place in the
  // client area. At 50 percent the fill is tested at its two ends, offsets 1 and 49, and must be
  // gone at offset 50.
  EXPECT_EQ(QColor(shot.pixel(1 + 1, 1 + 1)), highlight);
  EXPECT_EQ(QColor(shot.pixel(1 + 49, 1 + 2)), highlight);
  EXPECT_NE(QColor(shot.pixel(1 + 50, 1 + 2)), highlight);
  EXPECT_NE(QColor(shot.pixel(1 + 0, 1 + 2)), highlight);  // the unpainted margin
}

TEST(PathEntryWidget, RefusesCharactersAndLowerCases) {
  PathEntry entry(nullptr);
  // Sent as key events, so the filter for typed input is what is tested: the star and the space
  // are dropped and the capitals lowered.
  QTest::keyClicks(&entry, "C:\\Ab*c d");
  EXPECT_EQ(entry.text(), "c:\\abcd");
}

TEST(PictureStrip, RecolouredToWindowColour) {
  QImage strip = PictureStrip();
  EXPECT_EQ(strip.size(), QSize(82, 48));
  QImage coloured = RecolorImages(strip, QColor(10, 20, 30));
  // Both top corners belong to the strip's background, which must take on the given colour.
  EXPECT_EQ(QColor(coloured.pixel(0, 0)), QColor(10, 20, 30));
  EXPECT_EQ(QColor(coloured.pixel(81, 0)), QColor(10, 20, 30));
}

TEST(Placement, DialogWithoutOwnerCentredOnScreen) {
  platform::ui::DialogWindow dialog(InstallDialog(190), nullptr, platform::ui::WindowKind::Dialog,
                                    InstallBuildOptions());
  SetUpInstallDialog(dialog, nullptr, "Caption", 190);
  EXPECT_EQ(dialog.windowTitle(), "Caption");
  // The dialog carries its own number in this property.
  EXPECT_EQ(dialog.property("HelpID").toInt(), 190);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Compares centres and not edges, so the dialog's size does not matter. Halving whole numbers
  // can lose a pixel on either side, hence the tolerance of 2.
  EXPECT_NEAR(dialog.x() + dialog.width() / 2, screen.width() / 2, 2);
}

TEST(AboutBox, Filled) {
  platform::ui::DialogWindow dialog(InstallDialog(500), nullptr, platform::ui::WindowKind::Dialog,
                                    InstallBuildOptions());
  FillAboutBox(dialog, "About Varnholt", "Varnholt - v2.5");
  EXPECT_EQ(dialog.windowTitle(), "About Varnholt");
  EXPECT_EQ(dialog.ControlAs<QLabel>(100)->text(), "Varnholt - v2.5");
  // The figures depend on the computer the test runs on, so only the endings of these two lines
  // are compared.
  EXPECT_TRUE(dialog.ControlAs<QLabel>(120)->text().endsWith(" Kb Free"));
  EXPECT_TRUE(dialog.ControlAs<QLabel>(130)->text().endsWith("% Free"));
}

TEST(ComponentsDialog, ContinueFollowsSelectionAndTotals) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  installer::engine::ComponentsRequest request;
  request.caption = "Setup";
  request.baseKB = 100;
  request.freeKB = 5000;
  request.items = {{"Help", 20, 1, "Help\t20\t1"}, {"Samples", 40, 2, "Samples\t40\t2"}};
  // Collects the totals that the dialog hands to the space check.
  std::vector<std::int32_t> checked;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    ASSERT_EQ(number, 120);
    auto* list = dialog.ControlAs<QListWidget>(100);
    QWidget* cont = dialog.Control(1);
    EXPECT_FALSE(cont->isEnabled());
    list->item(1)->setSelected(true);
    EXPECT_TRUE(cont->isEnabled());
    // The base of 100 plus 40 for Samples. Taking the choice back must bring the label down to 100
    // and disable the button again.
    EXPECT_EQ(dialog.ControlAs<QLabel>(110)->text(), "140");
    list->item(1)->setSelected(false);
    EXPECT_FALSE(cont->isEnabled());
    EXPECT_EQ(dialog.ControlAs<QLabel>(110)->text(), "100");
    list->item(0)->setSelected(true);
    // With both items chosen the total is 100 + 20 + 40 = 160.
    list->item(1)->setSelected(true);
    static_cast<QPushButton*>(cont)->click();
  });
  auto answer = window.ComponentsDialog(request, [&](std::int32_t total) {
    checked.push_back(total);
    return true;
  });
  EXPECT_EQ(answer.result, 1);
  // Rows counted from 0, and not the third field of the items, which is 1 and 2 here.
  EXPECT_EQ(answer.selected, (std::vector<int>{0, 1}));
  // One entry only: the space check ran on the click and not at each change of the selection, or
  // 140 would be here too.
  EXPECT_EQ(checked, (std::vector<std::int32_t>{160}));
}

TEST(GroupDialog, CreateNeedsText) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    auto* combo = dialog.ControlAs<QComboBox>(100);
    QWidget* create = dialog.Control(1);
    // Enabled from the start, because the field opens with the proposed name.
    EXPECT_TRUE(create->isEnabled());
    combo->setEditText("");
    EXPECT_FALSE(create->isEnabled());
    combo->setEditText("Tools");
    EXPECT_TRUE(create->isEnabled());
    static_cast<QPushButton*>(create)->click();
  });
  // Goes in as the proposal and comes back as the text in the field when the button with number 1
  // is pressed.
  std::string name = "Varnholt";
  EXPECT_EQ(window.GroupDialog("Setup", {"Main", "Games"}, name), 1);
  EXPECT_EQ(name, "Tools");
}

// The existing groups are listed in alphabetical order whatever their case.
TEST(GroupDialog, ListSortedWithoutRegardToCase) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  QStringList listed;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    auto* combo = dialog.ControlAs<QComboBox>(100);
    for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
    dialog.CloseWindow(2);
  });
  std::string name = "Demo";
  window.GroupDialog("Setup", {"main", "Games", "accessories", "StartUp"}, name);
  // Comparing plain character codes would put the capitals first: Games, StartUp, accessories,
  // main.
  EXPECT_EQ(listed, (QStringList{"accessories", "Games", "main", "StartUp"}));
}

// Without TITLE the run's caption is empty, and every dialog shows it so instead of the
// template's "Install".
TEST(Captions, AnEmptyCaptionReplacesTheTemplates) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  // Keyed by dialog number, so that the four dialogs opened below leave four entries.
  std::map<int, QString> titles;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    titles[number] = dialog.windowTitle();
    dialog.CloseWindow(2);
  });
  installer::engine::DirectoryRequest directory = DemoDirectory(110, "C:\\");
  // DemoDirectory fills in "Setup", so the caption has to be emptied; a fresh ComponentsRequest
  // gets none at all.
  directory.caption.clear();
  window.DirectoryDialog(directory, [](std::string_view) { return true; });
  installer::engine::ComponentsRequest components;
  components.items = {{"Help", 20, 1, "Help\t20\t1"}};
  window.ComponentsDialog(components, [](std::int32_t) { return true; });
  std::string group = "Demo";
  window.GroupDialog("", {}, group);
  window.ShowErrorBox("Message.", "", 1002);
  // The loop below looks only at titles that were recorded. Without this count, a dialog that
  // never reached the hook would go unnoticed.
  ASSERT_EQ(titles.size(), 4u);
  for (const auto& [number, title] : titles) EXPECT_EQ(title, "") << number;
}

// The file's two information lines, parted by a carriage return, show as two lines.
TEST(ReplacePrompt, InformationOnTwoLines) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  QString found, fresh;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    found = dialog.ControlAs<QLabel>(100)->text();
    fresh = dialog.ControlAs<QLabel>(110)->text();
    dialog.CloseWindow(7);
  });
  // The first text has a lone carriage return and the second a carriage return with a line feed.
  // Each must become a single \n, so the second gets no empty line in between. The 7 given to
  // CloseWindow is what the call returns.
  EXPECT_EQ(window.ReplacePrompt("Setup", "Base", "c:\\app\\a.txt\r9 Bytes, 1/2/93, 10:00, A",
                                 "a.txt\r\n12 Bytes, 2/2/93, 11:00, A"),
            7);
  EXPECT_EQ(found, "c:\\app\\a.txt\n9 Bytes, 1/2/93, 10:00, A");
  EXPECT_EQ(fresh, "a.txt\n12 Bytes, 2/2/93, 11:00, A");
}

// The readme's fonts: the dialog's own, or one of three different fixed fonts; the OEM one shows
// the file in the OEM character set (box drawing of DOS-made files).
TEST(Readme, FontsByChoice) {
  using installer::engine::ReadmeFont;
  const QFont dialogFont("Liberation Sans", 8);
  EXPECT_EQ(ReadmeViewFont(ReadmeFont::Dialog, dialogFont), dialogFont);
  const QFont ansi = ReadmeViewFont(ReadmeFont::AnsiFixed, dialogFont);
  const QFont oem = ReadmeViewFont(ReadmeFont::OemFixed, dialogFont);
  const QFont system = ReadmeViewFont(ReadmeFont::SystemFixed, dialogFont);
  EXPECT_NE(ansi, dialogFont);
  EXPECT_NE(system, ansi);
  EXPECT_NE(oem, system);
  // The same bytes mean different characters in the two sets: \x82 is an accented e in the DOS
  // code pages 437 and 850 but a low quotation mark in Windows-1252. The first three bytes form
  // the top edge of a double-lined box only in the DOS set.
  const std::string box = "\xC9\xCD\xBB caf\x82";
  EXPECT_EQ(ReadmeViewText(ReadmeFont::OemFixed, box), QString::fromUtf8("\u2554\u2550\u2557 caf\u00E9"));
  EXPECT_EQ(ReadmeViewText(ReadmeFont::AnsiFixed, box), QString::fromUtf8("\u00C9\u00CD\u00BB caf\u201A"));

  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  QString shown;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    shown = dialog.findChild<QPlainTextEdit*>("ReadOnlyView")->toPlainText();
    dialog.CloseWindow(1);
  });
  // The checks above call the font and text functions directly; this one shows that the dialog
  // itself uses the OEM conversion for the chosen font.
  window.ShowReadme("Setup", false, ReadmeFont::OemFixed, box);
  EXPECT_EQ(shown, QString::fromUtf8("\u2554\u2550\u2557 caf\u00E9"));
}

// Hooks get the X11 id of the main window, and 0 on platforms without one.
TEST(HookWindowIdTest, X11IdsOnly) {
  EXPECT_EQ(HookWindowId("xcb", 0x3a00007), 0x3a00007u);
  EXPECT_EQ(HookWindowId("offscreen", 0x3a00007), 0u);
  EXPECT_EQ(HookWindowId("wayland", 0x55aa1234), 0u);
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  EXPECT_EQ(window.MainWindowId(), 0u);  // the tests run offscreen
}

TEST(ProgressDialog, TextsMeterAndCancel) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  window.show();
  // Returns at once, because this dialog is modeless. The test can therefore work on it without a
  // hook, and has to close it itself.
  window.OpenProgress("Setup");
  EXPECT_FALSE(window.isEnabled());
  platform::ui::DialogWindow* progress = window.ProgressWindow();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->windowTitle(), "Setup");
  // 250 is out of range and must be shown as 100.
  window.ShowProgress(std::string("Copying files:"), std::string("c:\\demo\\base.txt"), 250);
  EXPECT_EQ(progress->ControlAs<QLabel>(100)->text(), "Copying files:");
  EXPECT_EQ(static_cast<MeterBar*>(progress->Control(120))->Position(), 100);
  // Absent texts leave the lines as they are, so only the meter moves.
  window.ShowProgress(std::nullopt, std::nullopt, 50);
  EXPECT_EQ(progress->ControlAs<QLabel>(100)->text(), "Copying files:");
  EXPECT_EQ(static_cast<MeterBar*>(progress->Control(120))->Position(), 50);
  // Saves a picture of the dialog when the environment variable holds a path; otherwise nothing is
  // written.
  if (const char* shot = std::getenv("VARNHOLT_PROGRESS_SHOT")) progress->grab().save(shot);
  EXPECT_FALSE(window.ProgressCancelled());
  static_cast<QPushButton*>(progress->Control(2))->click();
  EXPECT_TRUE(window.ProgressCancelled());
  // Cancelling is only a request that can be read from ProgressCancelled. The dialog goes away
  // with CloseProgress, which also enables the main window again.
  EXPECT_TRUE(progress->isVisible());
  window.CloseProgress();
  EXPECT_TRUE(window.isEnabled());
}

TEST(DiskDialog, OkFollowsTextAndCancelKeepsPath) {
  platform::dos::testing::TempPrefix prefix;
  InstallWindow window(prefix.machine());
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    EXPECT_EQ(number, 210);
    EXPECT_EQ(dialog.ControlAs<QLabel>(100)->text(), "Disk 2");
    auto* combo = dialog.ControlAs<QComboBox>(110);
    QWidget* ok = dialog.Control(1);
    // The field opens with the path passed in, so there is text to accept. Clearing it disables
    // the button, and a single letter is enough to enable it.
    EXPECT_TRUE(ok->isEnabled());
    combo->lineEdit()->clear();
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(combo->lineEdit(), "a");
    EXPECT_TRUE(ok->isEnabled());
    static_cast<QPushButton*>(dialog.Control(2))->click();
  });
  std::string path = "Z:\\";
  EXPECT_EQ(window.DiskDialog(false, "Setup", "Disk 2", path), 2);
  // The field held "a" when Cancel was clicked, and that must not reach the caller's path.
  EXPECT_EQ(path, "Z:\\");
}

// One row of the keyboard tests for the directory, disk and group dialogs: give the control the
// focus, press the key, compare the result. The name is only used to tell the rows apart in a
// failure.
struct KeyCase {
  const char* name;
  int focusId;  // the control that has the focus when the key comes
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  int result;  // the button that closes the dialog
};

// Enter presses the default button and Escape cancels while the path field has the focus; every
// mnemonic presses its button from any field.
TEST(KeyboardDirectoryDialog, EnterEscapeAndMnemonics) {
  platform::dos::testing::TempPrefix prefix;
  // The folder that DemoDirectory browses from when no other is given.
  std::filesystem::create_directories(prefix.c() / "APPS");
  const std::vector<KeyCase> cases = {
      {"Enter in the path field", 100, Qt::Key_Return, Qt::NoModifier, 10},
      {"keypad Enter", 100, Qt::Key_Enter, Qt::KeypadModifier, 10},
      {"Escape", 100, Qt::Key_Escape, Qt::NoModifier, 2},
      {"Alt+F", 100, Qt::Key_F, Qt::AltModifier, 10},
      {"Alt+C", 100, Qt::Key_C, Qt::AltModifier, 11},
      {"Alt+X", 100, Qt::Key_X, Qt::AltModifier, 2},
      {"Alt+F on Exit", 2, Qt::Key_F, Qt::AltModifier, 10},
      {"Alt+X on Custom", 11, Qt::Key_X, Qt::AltModifier, 2},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each row, so that nothing is carried over from the dialog before.
    InstallWindow window(prefix.machine());
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      FocusDialog(dialog, c.focusId);
      PressKey(c.key, c.modifiers);
      // A key without effect ends in kStillOpen, which is -1 and in no row's result. The row then
      // fails instead of waiting for ever in DirectoryDialog.
      CloseIfStillOpen(dialog);
    });
    const auto answer = window.DirectoryDialog(DemoDirectory(110), [](std::string_view) { return true; });
    EXPECT_EQ(answer.result, c.result);
    // The directory counts only if the user went on. The proposal C:\APPS\DEMO comes back in lower
    // case, as the path field shows it.
    if (c.result != 2) {
      EXPECT_EQ(answer.directory, "c:\\apps\\demo");
    }
  }
}

// With Ctrl held, Enter fills the list from the typed path instead of closing the dialog.
TEST(KeyboardDirectoryDialog, CtrlEnterBrowses) {
  platform::dos::testing::TempPrefix prefix;
  std::filesystem::create_directories(prefix.c() / "APPS" / "ONE");
  InstallWindow window(prefix.machine());
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    FocusDialog(dialog, 100);
    auto* combo = dialog.ControlAs<QComboBox>(100);
    combo->lineEdit()->setText("c:\\apps\\one");
    PressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(dialog.isVisible());
    // The browser has moved to the typed folder and added the request's default name, "demo", so
    // the plain Enter that follows accepts c:\apps\one\demo.
    EXPECT_EQ(combo->currentText(), "c:\\apps\\one\\demo");
    PressKey(Qt::Key_Return);
    CloseIfStillOpen(dialog);
  });
  const auto answer = window.DirectoryDialog(DemoDirectory(110), [](std::string_view) { return true; });
  EXPECT_EQ(answer.result, 10);
  EXPECT_EQ(answer.directory, "c:\\apps\\one\\demo");
}

// Up, Down, Page Up and Page Down leave the browser where it is while the list is closed.
TEST(KeyboardDirectoryDialog, ArrowsDoNothingWithTheListClosed) {
  platform::dos::testing::TempPrefix prefix;
  std::filesystem::create_directories(prefix.c() / "APPS" / "ONE");
  // Two subfolders give the keys entries to move to; with an empty list an unchanged text would
  // prove little.
  std::filesystem::create_directories(prefix.c() / "APPS" / "TWO");
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_PageUp}) {
    SCOPED_TRACE(key);
    InstallWindow window(prefix.machine());
    QString text;
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      FocusDialog(dialog, 100);
      PressKey(key);
      QCoreApplication::processEvents();  // runs a browser step that the key would have queued
      text = dialog.ControlAs<QComboBox>(100)->lineEdit()->text();
      dialog.CloseWindow(2);
    });
    window.DirectoryDialog(DemoDirectory(100), [](std::string_view) { return true; });
    // Still the proposal, in the field's lower case.
    EXPECT_EQ(text, "c:\\apps\\demo");
  }
}

// With the list open, typing goes to the path field (the list never searches) and Space moves
// the browser to the highlighted entry.
TEST(KeyboardDirectoryDialog, TypingAndSpaceWithTheListOpen) {
  platform::dos::testing::TempPrefix prefix;
  std::filesystem::create_directories(prefix.c() / "APPS" / "ONE");
  std::filesystem::create_directories(prefix.c() / "APPS" / "TWO");
  InstallWindow window(prefix.machine());
  QString typed, chosen;
  // Neither a row nor Qt's -1 for "no row", so a value that the hook never set cannot pass for a
  // real one.
  int highlightedAfterTyping = -2;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
    FocusDialog(dialog, 100);
    auto* combo = dialog.ControlAs<QComboBox>(100);
    combo->showPopup();
    // The popup may take a moment to appear, and the keys below are sent to its view.
    ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, 2000));
    // Row 0 is "..", the way up, so the first subfolder is in row 1.
    combo->view()->setCurrentIndex(combo->model()->index(1, 0));  // "one"
    // Sent to the list and not to the field. An ordinary list would search and jump to "two"; here
    // the letter must be added to the path, giving "demot", and the highlight must stay on row 1.
    QTest::keyClicks(combo->view(), "t");
    typed = combo->lineEdit()->text();
    highlightedAfterTyping = combo->view()->currentIndex().row();
    QTest::keyClick(combo->view(), Qt::Key_Space);
    chosen = combo->lineEdit()->text();
    dialog.CloseWindow(2);
  });
  window.DirectoryDialog(DemoDirectory(100), [](std::string_view) { return true; });
  EXPECT_EQ(typed, "c:\\apps\\demot");
  EXPECT_EQ(highlightedAfterTyping, 1);
  // Moving into the folder writes the path anew with the default name after it, so the typed
  // "demot" is gone.
  EXPECT_EQ(chosen, "c:\\apps\\one\\demo");
}

// A host folder typed with real key events or pasted from the clipboard into the disk prompt
// is taken whole and answered with the DOS path that reaches it; the tooltip names the host
// folder of whatever the field holds. Text that is no host path keeps to DOS names.
TEST(DiskDialog, HostPathsTypedOrPastedBecomeDosPaths) {
  platform::dos::testing::TempPrefix prefix;
  const std::filesystem::path disk = prefix.c() / "DISKS" / "DISK2";
  std::filesystem::create_directories(disk);
  const QString host = QString::fromStdString(disk.string());
  // For a host path the shown text and the answer differ; for DOS text they are the same.
  struct Case {
    const char* name;
    bool paste;
    QString input;
    QString shown;      // the field's text after the input
    std::string path;   // the answer after OK
  };
  std::filesystem::create_directories(prefix.c() / "DISKS" / "My Disk");
  const QString spaced = QString::fromStdString((prefix.c() / "DISKS" / "My Disk").string());
  // Host paths keep their case and spaces in the field and are answered in DOS form with capitals,
  // and the line break pasted after one is dropped. Other text goes through the filter for DOS
  // names: C:\Disks/Disk 2 loses its slash and its space and becomes c:\disksdisk2.
  const std::vector<Case> cases = {
      {"typed host path", false, host, host, "C:\\DISKS\\DISK2"},
      {"typed host path with a space", false, spaced, spaced, "C:\\DISKS\\MY DISK"},
      {"pasted host path with a line break", true, host + "\n", host, "C:\\DISKS\\DISK2"},
      {"pasted DOS text", true, "C:\\Disks/Disk 2", "c:\\disksdisk2", "c:\\disksdisk2"},
      {"typed DOS text", false, "C:\\DISKS\\DISK2", "c:\\disks\\disk2", "c:\\disks\\disk2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWindow window(prefix.machine());
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      FocusDialog(dialog, 110);
      QLineEdit* entry = dialog.ControlAs<QComboBox>(110)->lineEdit();
      // The field already holds the path passed in, so the input has to replace it and not follow
      // it.
      entry->selectAll();
      if (c.paste) {
        QApplication::clipboard()->setText(c.input);
        PressKey(Qt::Key_V, Qt::ControlModifier);
      } else {
        QTest::keyClicks(entry, c.input);
      }
      EXPECT_EQ(entry->text(), c.shown);
      // In this table only the host rows have an answer with a capital C:, so this picks out the
      // rows whose tooltip must repeat the host folder.
      if (c.path.starts_with("C:")) {
        EXPECT_EQ(entry->toolTip(), "Host folder: " + c.shown);
      }
      static_cast<QPushButton*>(dialog.Control(1))->click();
      CloseIfStillOpen(dialog);
    });
    std::string path = "C:\\";
    EXPECT_EQ(window.DiskDialog(false, "Setup", "Disk 2", path), 1);
    EXPECT_EQ(path, c.path);
  }
}

// The destination must be writable: a host folder that only the read-only host-root drive
// reaches is refused with a message that names that drive, and the dialog stays open.
TEST(DirectoryDialog, AHostFolderOnTheReadOnlyDriveIsRefused) {
  platform::dos::testing::TempPrefix prefix;
  std::filesystem::create_directories(prefix.c() / "APPS");
  InstallWindow window(prefix.machine());
  std::string message;
  bool stillOpen = false;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    // The refusal opens a message box while the directory dialog is still open, and the hook is
    // called again for it. It is recognised by its number, read and dismissed here.
    if (number == 220) {
      message = dialog.ControlAs<QLabel>(100)->text().toStdString();
      static_cast<QPushButton*>(dialog.Control(1))->click();
      return;
    }
    FocusDialog(dialog, 100);
    QLineEdit* entry = dialog.ControlAs<QComboBox>(100)->lineEdit();
    entry->selectAll();
    // Lies outside the prefix, so no writable drive leads to it.
    QTest::keyClicks(entry, "/varnholt-no-such-folder/demo");
    // Comes back only after the nested call of the hook has dismissed the message, so stillOpen is
    // read after the refusal.
    static_cast<QPushButton*>(dialog.Control(10))->click();
    stillOpen = dialog.isVisible();
    entry->selectAll();
    // NEW does not exist yet, but it lies below the prefix's drive C, which can be written to. It
    // is therefore accepted and answered as C:\APPS\NEW.
    QTest::keyClicks(entry, QString::fromStdString((prefix.c() / "APPS" / "NEW").string()));
    static_cast<QPushButton*>(dialog.Control(10))->click();
    CloseIfStillOpen(dialog);
  });
  const auto answer = window.DirectoryDialog(DemoDirectory(100), [](std::string_view) { return true; });
  EXPECT_TRUE(stillOpen);
  EXPECT_NE(message.find("Only drive Z: reaches /varnholt-no-such-folder/demo, and it is read-only"), std::string::npos)
      << message;
  EXPECT_EQ(answer.result, 10);
  EXPECT_EQ(answer.directory, "C:\\APPS\\NEW");
}

TEST(KeyboardDiskDialog, EnterEscapeAndMnemonics) {
  platform::dos::testing::TempPrefix prefix;
  // The last row starts from the Cancel button, to show that a mnemonic works away from the text
  // field as well.
  const std::vector<KeyCase> cases = {
      {"Enter in the path field", 110, Qt::Key_Return, Qt::NoModifier, 1},
      {"Escape", 110, Qt::Key_Escape, Qt::NoModifier, 2},
      {"Alt+O", 110, Qt::Key_O, Qt::AltModifier, 1},
      {"Alt+C", 110, Qt::Key_C, Qt::AltModifier, 2},
      {"Alt+O on Cancel", 2, Qt::Key_O, Qt::AltModifier, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWindow window(prefix.machine());
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      FocusDialog(dialog, c.focusId);
      PressKey(c.key, c.modifiers);
      CloseIfStillOpen(dialog);
    });
    std::string path = "C:\\";
    EXPECT_EQ(window.DiskDialog(false, "Setup", "Disk 2", path), c.result);
    EXPECT_EQ(path, c.result == 1 ? "c:\\" : "C:\\");  // OK takes the field's text, Cancel keeps the path
  }
}

TEST(KeyboardGroupDialog, EnterEscapeAndMnemonics) {
  platform::dos::testing::TempPrefix prefix;
  const std::vector<KeyCase> cases = {
      {"Enter in the name field", 100, Qt::Key_Return, Qt::NoModifier, 1},
      {"Escape", 100, Qt::Key_Escape, Qt::NoModifier, 2},
      {"Alt+C", 100, Qt::Key_C, Qt::AltModifier, 1},
      {"Alt+S", 100, Qt::Key_S, Qt::AltModifier, 2},
      {"Alt+C on Skip", 2, Qt::Key_C, Qt::AltModifier, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstallWindow window(prefix.machine());
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      FocusDialog(dialog, c.focusId);
      PressKey(c.key, c.modifiers);
      CloseIfStillOpen(dialog);
    });
    std::string name = "Tabulon";
    EXPECT_EQ(window.GroupDialog("Setup", {"Main"}, name), c.result);
    // The field was not edited, so the name is the same after either button, and only the result
    // tells them apart.
    EXPECT_EQ(name, "Tabulon");
  }
}

// The readme's text view leaves Enter and Escape to the dialog.
TEST(KeyboardReadme, EnterAndEscapeCloseIt) {
  platform::dos::testing::TempPrefix prefix;
  const struct {
    bool sizeable;
    Qt::Key key;
  } cases[] = {{false, Qt::Key_Return}, {false, Qt::Key_Escape}, {true, Qt::Key_Escape}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizeable ? "sizeable" : "fixed");
    InstallWindow window(prefix.machine());
    bool closedByKey = false;
    window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int) {
      // 0 leaves the focus where the dialog put it by itself, since the key has to work from
      // there.
      FocusDialog(dialog, 0);
      PressKey(c.key);
      // Recorded before CloseIfStillOpen, which closes the dialog in any case and would hide a key
      // that did nothing.
      closedByKey = QTest::qWaitFor([&dialog] { return !dialog.isVisible(); }, 2000);
      CloseIfStillOpen(dialog);
    });
    window.ShowReadme("Setup", c.sizeable, installer::engine::ReadmeFont::Dialog, "Read me.\nSecond line.\n");
    EXPECT_TRUE(closedByKey);
  }
}

TEST(PathComboBoxTest, BrowsesDownAndUp) {
  platform::dos::testing::TempPrefix prefix;
  std::filesystem::create_directories(prefix.c() / "APPS" / "ONE");
  // Declared before the browser, so that it is destroyed after it. A combo box deletes a browser
  // it owns, which must not happen to one on the stack.
  QComboBox combo;
  PathComboBox browser(prefix.machine(), &combo, 255);
  std::vector<int> notes;
  browser.notify = [&](int code) { notes.push_back(code); };
  browser.Fill("C:\\");
  EXPECT_EQ(browser.GetDirectory(), "c:\\");
  EXPECT_EQ(combo.itemText(0), "apps");
  // The root has no folder above it, so ".." is missing and the first subfolder is item 0. Inside
  // c:\apps the entry ".." takes that place and "one" moves to item 1.
  EXPECT_EQ(combo.findText(".."), -1);
  EXPECT_NE(combo.findText("c: system", Qt::MatchStartsWith), -1);
  // Matches the whole text, so this only rules out a drive entry that has nothing behind its
  // letter.
  EXPECT_NE(combo.findText("a: "), -1);
  ASSERT_TRUE(browser.SelectItem(0));
  EXPECT_EQ(browser.GetDirectory(), "c:\\apps");
  EXPECT_EQ(browser.Text(), "c:\\apps");
  EXPECT_EQ(combo.itemText(0), "..");
  EXPECT_EQ(combo.itemText(1), "one");
  // Item 0 is ".." now, so choosing it leads back up to the root.
  ASSERT_TRUE(browser.SelectItem(0));
  EXPECT_EQ(browser.GetDirectory(), "c:\\");
  // For a folder that does not exist no folders are listed, and the list begins with the drives.
  browser.Fill("C:\\NOWHERE");
  EXPECT_EQ(combo.findText(".."), -1);
  EXPECT_EQ(combo.itemText(0).left(2), "a:");
  QTest::keyClicks(browser.Entry(), "x");
  EXPECT_FALSE(notes.empty());
  // Only the last code is compared, because the steps before may have sent notes of their own.
  EXPECT_EQ(notes.back(), kNotifyEditChange);

  QComboBox namedCombo;
  auto* named = new DefaultNamePathComboBox(prefix.machine(), &namedCombo, 241, "demo");  // owned by its combo box
  named->Fill("C:\\APPS");
  // This class adds its default name to the folder that it browses, while the plain browser above
  // shows the folder alone.
  EXPECT_EQ(named->Text(), "c:\\apps\\demo");
}

TEST(ReadOnlyViewTest, RefusesTypingAndPasteKeepsText) {
  QWidget parent;
  auto* view = new ReadOnlyView(&parent);
  auto* next = new QLineEdit(&parent);
  view->setPlainText("line one\nline two");
  parent.show();
  view->setFocus();
  QTest::keyClicks(view, "abc");
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ToAnsi(view->toPlainText()), "line one\nline two");
  // Tab moves on to the next control instead of being taken as input, so a keyboard user can leave
  // the view.
  EXPECT_TRUE(view->tabChangesFocus());
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
  (void)next;
}

TEST(SingleInstanceTest, SecondStartFindsFirst) {
  platform::dos::testing::TempPrefix prefix;
  const std::filesystem::path run = prefix.root() / "run";
  SingleInstance first(run);
  // Asked before anyone listens, which is the order of a real start.
  EXPECT_FALSE(first.OtherRunning());
  int raised = 0;
  ASSERT_TRUE(first.Listen([&] { ++raised; }));
  // Listen has made the folder: its owner has full access, and group and others have none.
  EXPECT_EQ(std::filesystem::status(run).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  SingleInstance second(run);
  EXPECT_TRUE(second.OtherRunning());
  // Both instances share this thread. The connection can succeed before the first one has accepted
  // it, so raise runs only when events are processed, which the wait does.
  EXPECT_TRUE(QTest::qWaitFor([&raised] { return raised != 0; }, 5000));
  EXPECT_EQ(raised, 1);
}

// Another user once ended every start of the installer by listening first on the fixed name
// in the shared temporary folder. That name means nothing now, and a run/ folder that is not
// the user's own is neither asked nor used.
TEST(SingleInstanceTest, AnotherUsersSocketIsNotARunningInstaller) {
  platform::dos::testing::TempPrefix prefix;
  QLocalServer squatter;
  // Removes a socket file that a crashed run may have left, since listen would fail on it.
  QLocalServer::removeServer(QString("Varnholt-install-%1").arg(::getuid()));
  ASSERT_TRUE(squatter.listen(QString("Varnholt-install-%1").arg(::getuid())));
  SingleInstance instance(prefix.root() / "run");
  EXPECT_FALSE(instance.OtherRunning());

  if (::geteuid() != 0) return;  // the rest needs a folder of another user
  const std::filesystem::path foreign = prefix.root() / "foreign-run";
  std::filesystem::create_directory(foreign);
  ::chmod(foreign.c_str(), 0777);
  QLocalServer planted;
  // This listener runs as the same user as the test, so a check of the peer alone would accept it.
  // Only the owner of the folder, changed on the next line, can make OtherRunning refuse.
  ASSERT_TRUE(planted.listen(QString::fromStdString((foreign / "install.sock").string())));
  ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
  SingleInstance victim(foreign);
  EXPECT_FALSE(victim.OtherRunning());
  // Listen must refuse as well, and not take over a folder that belongs to someone else.
  EXPECT_FALSE(victim.Listen([] {}));
}

TEST(Fatal, Texts) {
  EXPECT_EQ(FatalErrorText(-2), "Insufficient memory.");
  EXPECT_EQ(FatalErrorText(-4), "Internal data corruption.");
  // -1 and -3 share one text. An unknown code such as 5 gives no text at all, which is not the
  // same as an empty one.
  EXPECT_EQ(FatalErrorText(-1), "Unable to create window or access resource.");
  EXPECT_EQ(FatalErrorText(-3), "Unable to create window or access resource.");
  EXPECT_FALSE(FatalErrorText(5));
}

}  // namespace
}  // namespace installer::ui

#include "installer/engine/tests/engine_fixture.h"

namespace installer::ui {
namespace {

// Takes the script and file helpers and the machine from the engine's own fixture, so these tests
// run the real engine behind the real window.
class WholeRun : public installer::engine::testing::EngineTest {};

TEST_F(WholeRun, SequenceThroughTheRealDialogs) {
  engine::UseInstallerStrings();
  // The fifth value of a file line ties the file to a component: BASE.TXT and README.TXT have 0
  // and belong to none, DOCS.TXT has 1 for Documentation and EXTRA.TXT has 2 for Extras.
  WriteScript(
      "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\nREADME FILE=README.TXT\n"
      "[COMPONENTS]\n1=Documentation\n2=Extras\n"
      "[FILES]\nBase=BASE.TXT 3000 0 A 0 1 0 - A\nDocs=DOCS.TXT 2500 0 A 1 1 0 - A\n"
      "Extra=EXTRA.TXT 100 0 A 2 1 0 - A\nReadme=README.TXT 6 0 A 0 1 0 - A\n");
  WriteDos("C:\\DISK1\\BASE.TXT", std::string(3000, 'b'));
  WriteDos("C:\\DISK1\\DOCS.TXT", std::string(2500, 'd'));
  WriteDos("C:\\DISK1\\EXTRA.TXT", std::string(100, 'e'));
  WriteDos("C:\\DISK1\\README.TXT", "hello\n");
  InstallWindow window(machine());
  std::vector<int> seen;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    seen.push_back(number);
    switch (number) {
      case 110:
        EXPECT_EQ(dialog.ControlAs<QComboBox>(100)->currentText(), "c:\\demo");
        EXPECT_EQ(dialog.ControlAs<QLabel>(120)->text(),
                  QString::fromLatin1("Demo requires 5\xA0Kb of free space on the drive."));
        // 11 is the Custom button, which leads to the components dialog, number 120.
        static_cast<QPushButton*>(dialog.Control(11))->click();
        break;
      case 120:
        // Chooses Documentation and leaves Extras out, which decides the two file checks at the
        // end.
        dialog.ControlAs<QListWidget>(100)->item(0)->setSelected(true);
        static_cast<QPushButton*>(dialog.Control(1))->click();
        break;
      case 130:
        // Nothing to press: the run closes the progress dialog itself.
        break;
      case 210:
        // A disk prompt is not expected here. Cancelling it keeps the test from hanging, and its
        // number in the list then fails the comparison.
        static_cast<QPushButton*>(dialog.Control(2))->click();
        break;
      case 170:
        EXPECT_EQ(ToAnsi(dialog.findChild<QPlainTextEdit*>("ReadOnlyView")->toPlainText()), "hello\n");
        dialog.Command(2, platform::ui::kClicked);
        break;
      default:
        static_cast<QPushButton*>(dialog.Control(1))->click();
        break;
    }
  });
  // The script is named without a folder below, so its folder has to be the current one.
  machine().ChangeDirectory("C:\\DISK1");
  ASSERT_TRUE(window.Start("INSTALL.INF"));
  EXPECT_TRUE(window.isVisible());
  window.PostStart();
  // Returns only when the application is told to quit, so the checks below are reached once the
  // run has ended.
  QApplication::exec();
  // The order matters: directory, components, progress, readme and then a last dialog, which the
  // default case closes with its button 1.
  EXPECT_EQ(seen, (std::vector<int>{110, 120, 130, 170, 190}));
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\DOCS.TXT"));
  EXPECT_FALSE(ExistsDos("C:\\DEMO\\EXTRA.TXT"));
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\INSTALL.LOG"));
}

// A script named by its host path is found, and the run starts in its folder (disk 1).
TEST_F(WholeRun, ScriptNamedByHostPath) {
  engine::UseInstallerStrings();
  WriteScript("[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nDIRECTORY=C:\\DEMO\n");
  InstallWindow window(machine());
  std::vector<int> seen;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    seen.push_back(number);
    // Closes whatever opens, so an unexpected prompt is recorded and does not block the test.
    dialog.CloseWindow(2);
  });
  ASSERT_TRUE(window.Start(Host("C:\\DISK1\\INSTALL.INF").string()));
  EXPECT_TRUE(seen.empty());  // no disk prompt
  // The host path has been turned into the DOS folder that holds the script.
  EXPECT_EQ(window.Engine().SourcePath(), "c:\\disk1");
  EXPECT_EQ(window.windowTitle(), "Demo Setup");
}

// A keyboard user: Enter on every dialog's default button, Escape to close the readme.
TEST_F(WholeRun, KeyboardAlone) {
  engine::UseInstallerStrings();
  WriteScript(
      "[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\nREADME FILE=README.TXT\n"
      "[COMPONENTS]\n1=Extras\n"
      "[FILES]\nBase=BASE.TXT 3000 0 A 0 1 0 - A\nExtra=EXTRA.TXT 100 0 A 1 1 0 - A\n"
      "Readme=README.TXT 6 0 A 0 1 0 - A\n");
  WriteDos("C:\\DISK1\\BASE.TXT", std::string(3000, 'b'));
  WriteDos("C:\\DISK1\\EXTRA.TXT", std::string(100, 'e'));
  WriteDos("C:\\DISK1\\README.TXT", "hello\n");
  InstallWindow window(machine());
  std::vector<int> seen;
  window.SetDialogHook([&](platform::ui::DialogWindow& dialog, int number) {
    seen.push_back(number);
    if (number == 130) return;  // the progress dialog closes itself
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Keys go to the widget that has the focus, so the dialog must be active first. If it is not,
    // the assertion above leaves the hook early.
    PressKey(number == 170 ? Qt::Key_Escape : Qt::Key_Return);
    CloseIfStillOpen(dialog, 2);  // as if cancelled, so that the run cannot succeed
  });
  machine().ChangeDirectory("C:\\DISK1");
  ASSERT_TRUE(window.Start("INSTALL.INF"));
  window.PostStart();
  QApplication::exec();
  // There is no 120 here: Enter on the directory dialog goes straight on to copying, without a
  // choice of components.
  EXPECT_EQ(seen, (std::vector<int>{110, 130, 170, 190}));
  EXPECT_TRUE(window.Engine().Succeeded());
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\BASE.TXT"));
  // Nothing was deselected, so the file of component 1 is installed as well.
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\EXTRA.TXT"));
  EXPECT_TRUE(ExistsDos("C:\\DEMO\\INSTALL.LOG"));
}

}  // namespace
}  // namespace installer::ui
