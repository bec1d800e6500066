/*
 * Drives the uninstall dialog without a user, against files on a temporary C drive. Each test sets
 * a hook that the dialog calls with its window and a stage name; the hook reads controls by number
 * and clicks a button as the answer. The hook must be set before Uninstall or OfferRemoval is
 * called, because the stages run inside those calls. The outcome is then judged by the returned
 * value, the stages seen and the files left on disk.
 */
#include "installer/ui/uninstall_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "installer/engine/installer.h"
#include "installer/ui/install_resources.h"
#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/uninstaller.h"
#include "platform/dos/tests/dos_test_prefix.h"

namespace installer::ui {
namespace {

namespace un = installer::uninstall;

// Copies the texts, so they remain after the dialog refills the list. A missing control gives an
// empty result, so a check that a line is absent proves little unless another check finds a line
// in the same list.
QStringList Lines(platform::ui::DialogWindow& dialog, int id) {
  QStringList lines;
  if (QListWidget* list = dialog.ControlAs<QListWidget>(id)) {
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  }
  return lines;
}

void Click(platform::ui::DialogWindow& dialog, int id) {
  QPushButton* button = dialog.ControlAs<QPushButton>(id);
  // A failed ASSERT leaves this helper but not the hook that called it; it keeps a null button
  // from reaching mouseClick.
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

// An installation of one file into C:\APP, with its record, on a temporary machine.
class UninstallDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::UseInstallerStrings();
    prefix_.Write("drive_c/APP/A.TXT", "installed");
    prefix_.Write("drive_c/APP/B.TXT", "installed too");
    un::UninstallRecord record;
    record.application = "Demo";
    record.directory = "c:\\app";
    record.createdDirectories = {"c:\\app"};
    // The first entry matches the disk in size and hash. The second has the right size, 13, but
    // the hash of another text, so only the hash can show that B.TXT differs.
    record.files = {{"c:\\app\\a.txt", 9, un::Sha256Hex("installed"), false, false},
                    {"c:\\app\\b.txt", 13, un::Sha256Hex("installed, then changed"), false, false}};
    // The record lies in the directory it describes, where Uninstall looks for it when given
    // C:\APP.
    prefix_.Write("drive_c/APP/UNINSTAL.DAT", un::SerializeRecord(record));
  }

  bool Exists(const char* relative) const {
    return std::filesystem::exists(prefix_.c() / relative);
  }

  // GoogleTest builds a new fixture for each test, so files, dialog and stages start fresh.
  platform::dos::testing::TempPrefix prefix_;
  UninstallDialog dialog_;
  std::vector<std::string> stages_;
};

TEST_F(UninstallDialogTest, RemoveListsTheWorkAndEndsWithTheFinalMessage) {
  QStringList removals, keeps, kept;
  QString message;
  // The hook refers to locals of this test while dialog_ outlives them, so it must not run after
  // the test body ends.
  dialog_.SetHook([&](platform::ui::DialogWindow& dialog, const std::string& stage) {
    stages_.push_back(stage);
    if (stage == "confirm") {
      // Both lists are read before the click, since the dialog uses the same controls again for
      // the final report.
      removals = Lines(dialog, 110);
      keeps = Lines(dialog, 120);
      Click(dialog, 1);
    } else {
      message = dialog.ControlAs<QLabel>(100)->text();
      kept = Lines(dialog, 120);
      EXPECT_FALSE(dialog.ControlAs<QPushButton>(2)->isVisible());
      Click(dialog, 1);
    }
  });
  EXPECT_EQ(un::Uninstall(prefix_.machine(), "C:\\APP", {}, nullptr, dialog_), un::UninstallStatus::kRemoved);
  EXPECT_EQ(stages_, (std::vector<std::string>{"confirm", "finished"}));
  EXPECT_TRUE(removals.contains("File c:\\app\\a.txt")) << removals.join('|').toStdString();
  EXPECT_TRUE(keeps.contains("File c:\\app\\b.txt: changed since the installation"));
  // The changed file keeps the directory: the preview says so, as the final report does.
  EXPECT_TRUE(keeps.contains("Directory c:\\app: not empty, it holds B.TXT")) << keeps.join('|').toStdString();
  // QStringList::contains compares whole lines; joining them first turns this into a search for
  // the word anywhere in the list.
  EXPECT_FALSE(removals.join('|').contains("Directory")) << removals.join('|').toStdString();
  EXPECT_TRUE(message.startsWith("Demo has been removed.")) << message.toStdString();
  EXPECT_TRUE(kept.contains("c:\\app\\b.txt: changed since the installation"));
  EXPECT_TRUE(kept.contains("Directory c:\\app: not empty, it holds B.TXT")) << kept.join('|').toStdString();
  // The window and its list can still be read after Uninstall has returned; by then list 110
  // reports what was done instead of what is planned.
  EXPECT_TRUE(Lines(*dialog_.Window(), 110).contains("Removed c:\\app\\a.txt"));
  EXPECT_FALSE(Exists("APP/A.TXT"));
  EXPECT_TRUE(Exists("APP/B.TXT"));
  // The record goes even though its directory stays, which is why the directory is said to hold
  // B.TXT alone.
  EXPECT_FALSE(Exists("APP/UNINSTAL.DAT"));
}

// After a failed installation the same dialog asks, and Remove takes it back; nothing is asked
// when the installation wrote nothing.
TEST_F(UninstallDialogTest, AFailedInstallationIsOfferedForRemoval) {
  QString question;
  dialog_.SetHook([&](platform::ui::DialogWindow& dialog, const std::string& stage) {
    stages_.push_back(stage);
    // Label 100 later carries the final message, so the question is taken only in the confirm
    // stage.
    if (stage == "confirm") question = dialog.ControlAs<QLabel>(100)->text();
    Click(dialog, 1);
  });
  // This call has to come first: it must leave the files in place for the second call to remove.
  EXPECT_FALSE(OfferRemoval(prefix_.machine(), false, "C:\\APP", nullptr, dialog_));
  EXPECT_TRUE(stages_.empty());
  EXPECT_TRUE(Exists("APP/A.TXT"));
  EXPECT_TRUE(OfferRemoval(prefix_.machine(), true, "C:\\APP", nullptr, dialog_));
  EXPECT_EQ(stages_, (std::vector<std::string>{"confirm", "finished"}));
  EXPECT_TRUE(question.startsWith("The installation was not completed. Remove Demo from c:\\app?"))
      << question.toStdString();
  EXPECT_FALSE(Exists("APP/A.TXT"));
}

TEST_F(UninstallDialogTest, CancelLeavesEverything) {
  dialog_.SetHook([&](platform::ui::DialogWindow& dialog, const std::string& stage) {
    stages_.push_back(stage);
    Click(dialog, 2);
  });
  EXPECT_EQ(un::Uninstall(prefix_.machine(), "C:\\APP", {}, nullptr, dialog_), un::UninstallStatus::kCancelled);
  // Cancelling ends the run at the question, before a file is touched, and no final report is
  // shown.
  EXPECT_EQ(stages_, std::vector<std::string>{"confirm"});
  EXPECT_TRUE(Exists("APP/A.TXT"));
  EXPECT_TRUE(Exists("APP/UNINSTAL.DAT"));
}

TEST_F(UninstallDialogTest, ADamagedRecordIsReportedInAMessageBox) {
  // The record keeps its heading and directory but has no application or files, so it is refused
  // before the confirm stage.
  prefix_.Write("drive_c/APP/UNINSTAL.DAT",
                "VARNHOLT UNINSTALL RECORD 1\r\nDIRECTORY\tc:\\app\r\n");
  QString text;
  dialog_.SetHook([&](platform::ui::DialogWindow& dialog, const std::string& stage) {
    stages_.push_back(stage);
    // The message box uses the same numbers as the dialog: 100 for its text and 1 for the button
    // that closes it.
    text = dialog.ControlAs<QLabel>(100)->text();
    Click(dialog, 1);
  });
  EXPECT_EQ(un::Uninstall(prefix_.machine(), "C:\\APP", {}, nullptr, dialog_), un::UninstallStatus::kRefused);
  EXPECT_EQ(stages_, std::vector<std::string>{"refused"});
  EXPECT_TRUE(text.contains("is damaged")) << text.toStdString();
  EXPECT_TRUE(Exists("APP/A.TXT"));
}

}  // namespace
}  // namespace installer::ui
