/*
 * Drives the calculator's dialogs through a real shell: tests click buttons or send keys to the
 * full or compact window, then check engine state, tally roll, files, tooltips or recorded
 * messages. The fixture builds shell and dialogs afresh for each test, with a scratch directory as
 * the program's own. A click that opens a modal dialog returns only once that dialog has closed,
 * so the ModalScript that answers it has to exist before the click. Message boxes are answered by
 * a hook that records their text.
 */
#include "calculator/app/shell_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calculator/dialogs/tests/modal_script.h"
#include "calculator/shell/calculator_shell.h"
#include "calculator/shell/calculator_windows.h"
#include "calculator/tally/listing_file.h"
#include "platform/ui/message_box.h"
#include "tests/support/scratch_dir.h"

namespace calculator::app {
namespace {

namespace fs = std::filesystem;

using dialogs::AsDialogWindow;
using dialogs::ClickLater;
using dialogs::Later;
using dialogs::ModalScript;

// The dialogs as the running program reaches them: buttons of the two windows.
class ShellDialogsTest : public ::testing::Test {
 protected:
  // The hook goes in before the shell is made, so messages raised during construction and start
  // are recorded too. The dialogs are installed before Start(), so their commands are in place
  // when the windows come up.
  void SetUp() override {
    directory_ = scratch_.WithSlash();
    platform::ui::SetMessageBoxHook([this](const platform::ui::MessageBoxRequest& request) {
      messages_.push_back(request.text);
      return platform::ui::kIdOk;
    });
    shell_ = std::make_unique<shell::CalculatorShell>(directory_);
    shell_->SetProgramEnd([] {});
    dialogs_ = InstallCalculatorDialogs(*shell_);
    shell_->Start();
    // Grabbing the window renders it and so carries out its first paint here; a test therefore
    // begins with FirstPaintPending() false.
    shell_->Full()->grab();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The dialogs were made from the shell, so they go first. The hook captures this fixture and
    // is taken out last, which keeps messages raised during the teardown recorded.
    dialogs_.reset();
    shell_.reset();
    platform::ui::SetMessageBoxHook(nullptr);
  }

  // The click runs the command before returning, including any modal dialog it opens. The
  // assertion leaves only this helper, so a missing button marks the test as failed but does not
  // stop it.
  void Click(platform::ui::DialogWindow& window, int id) {
    auto* button = window.ControlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  // Counts lines from 1: SettingsLine(17) reads 17 lines and returns the last one read. The file
  // is opened in binary mode, so a carriage return before the line feed is removed by hand. A file
  // that cannot be opened gives an empty string.
  std::string SettingsLine(int number) {
    std::ifstream file(directory_ + "Tabulon.ini", std::ios::binary);
    std::string line;
    for (int i = 0; i < number && std::getline(file, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  const TallyRoll& Roll() { return shell_->CalculatorEngine().Roll(); }

  // Declared first and so destroyed last, after the members that work with paths below it.
  test_support::ScratchDir scratch_{"tabulon-dialogs-"};
  std::string directory_;
  std::unique_ptr<shell::CalculatorShell> shell_;
  std::unique_ptr<ShellDialogs> dialogs_;
  // Texts of the message boxes in the order they were raised; each was answered with OK.
  std::vector<std::string> messages_;
};

// Saves the roll to slot 1 and loads it back, comparing line counts before and after.
TEST_F(ShellDialogsTest, ClearAndLoadFromTheFullWindow) {
  shell::FullWindow& full = *shell_->Full();
  for (char key : std::string("12+3=")) QTest::keyClick(&full, key);
  const int lines = Roll().LineCount();
  // More than three lines keeps the count clearly apart from the single line of a cleared roll, so
  // the last check can only pass if the load worked.
  ASSERT_GT(lines, 3);
  QWidget* owner = nullptr;
  {
    ModalScript script({[&owner](QWidget* modal) {
      owner = modal->parentWidget();
      // The input dialog is accepted untouched, so the listing is saved under the preset name.
      Later(modal, [modal] { static_cast<QInputDialog*>(modal)->accept(); });
    }});
    Click(full, cmd::kClearAndSave);
  }
  EXPECT_EQ(owner, &full);
  EXPECT_TRUE(fs::exists(directory_ + "Listing.1"));
  // Slot 1 has just been used, so the setting has moved on to 2 and has already reached the file.
  EXPECT_EQ(SettingsLine(17), "Next file slot=2");
  // Not 0: the roll is emptied first, and clearing the calculator afterwards leaves one line on
  // it.
  EXPECT_EQ(Roll().LineCount(), 1);
  {
    ModalScript script({[](QWidget* modal) {
      auto* dialog = AsDialogWindow(modal);
      Later(dialog, [dialog] {
        // 208 is the list of saved listings, and row 0 is the one saved above; button 1 is OK.
        dialog->ControlAs<QListWidget>(208)->setCurrentRow(0);
        dialog->ControlAs<QAbstractButton>(1)->click();
      });
    }});
    Click(full, cmd::kLoad);
  }
  EXPECT_EQ(Roll().LineCount(), lines);
}

// Keys a desktop user expects, added to the accelerator table's own: F1, Ctrl+C, Ctrl+V.
TEST_F(ShellDialogsTest, DesktopKeysBesideTheAcceleratorTable) {
  shell::FullWindow& full = *shell_->Full();
  for (char key : std::string("12*3=")) QTest::keyClick(&full, key);
  // Emptied first, so the 36 found below can only come from Ctrl+C.
  QApplication::clipboard()->clear();
  QTest::keyClick(&full, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "36");
  EXPECT_EQ(shell_->CalculatorEngine().State().DisplayText, "36");  // Ctrl+C is not the C key
  QTest::keyClick(&full, 'c');
  EXPECT_EQ(shell_->CalculatorEngine().State().DisplayText, "0");
  QApplication::clipboard()->setText("40 + 2 =");
  // Pasted text is fed to the engine character by character, so the sum is worked out as if typed:
  // 40 + 2 = shows 42.
  QTest::keyClick(&full, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(shell_->CalculatorEngine().State().DisplayText, "42");

  EXPECT_EQ(full.findChild<QWidget*>("TabulonHelpWindow"), nullptr);
  const std::size_t before = messages_.size();
  QTest::keyClick(&full, Qt::Key_F1);
  ASSERT_EQ(messages_.size(), before + 1);  // no help document beside the program yet
  EXPECT_EQ(messages_.back(), "Unable to open the help file tabulon.hlp");
  // Copying the document is enough, with no restart, because ShowHelp looks for the file again on
  // every call.
  fs::copy_file(TABULON_HELP_FILE, directory_ + "tabulon.hlp");
  QTest::keyClick(&full, Qt::Key_F1);
  EXPECT_NE(full.findChild<QWidget*>("TabulonHelpWindow"), nullptr);

  // In the compact layout too, with the help owned by the compact window.
  Click(full, cmd::kSmall);
  shell::CompactWindow* compact = shell_->Compact();
  ASSERT_NE(compact, nullptr);
  QTest::keyClick(compact, Qt::Key_F1);
  EXPECT_NE(compact->findChild<QWidget*>("TabulonHelpWindow"), nullptr);
  QApplication::clipboard()->setText("5");
  QTest::keyClick(compact, Qt::Key_V, Qt::ControlModifier);
  // The 42 was a finished result, so the pasted digit starts a new number instead of giving 425.
  EXPECT_EQ(shell_->CalculatorEngine().State().DisplayText, "5");
}

// The About and Help buttons of either window open the dialogs' About box and help window,
// owned by that window; without a help document the user is told which file is missing.
TEST_F(ShellDialogsTest, AboutAndHelpButtonsOfBothWindows) {
  // Expects the help document to be absent, so both calls have to come before the copy further
  // down.
  auto aboutAndHelp = [this](platform::ui::DialogWindow& window) {
    QWidget* owner = nullptr;
    QString title;
    {
      ModalScript script({[&](QWidget* modal) {
        owner = modal->parentWidget();
        title = modal->windowTitle();
        ClickLater(AsDialogWindow(modal), 1);
      }});
      Click(window, cmd::kAbout);
    }
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(title, "Tabulon for Windows");
    // Cleared so that the comparison below also proves that Help raised exactly one message.
    messages_.clear();
    Click(window, cmd::kHelp);
    EXPECT_EQ(messages_, std::vector<std::string>{"Unable to open the help file tabulon.hlp"});
  };
  aboutAndHelp(*shell_->Full());
  Click(*shell_->Full(), cmd::kSmall);
  ASSERT_NE(shell_->Compact(), nullptr);
  aboutAndHelp(*shell_->Compact());

  fs::copy_file(TABULON_HELP_FILE, directory_ + "tabulon.hlp");
  Click(*shell_->Compact(), cmd::kHelp);
  EXPECT_NE(shell_->Compact()->findChild<QWidget*>("TabulonHelpWindow"), nullptr);
}

TEST_F(ShellDialogsTest, TerseButtonsExplainThemselves) {
  shell::FullWindow& full = *shell_->Full();
  for (int id : {214, 85, 90, 120, 300, 301, 302, 303, 310, 311, 314, 315, 66, 83, 84, 110, 105, 112, 102, 114, 78,
                 73, 80, 70, 82}) {
    EXPECT_FALSE(full.ControlAs<QPushButton>(id)->toolTip().isEmpty()) << id;
  }
  Click(full, cmd::kSmall);
  ASSERT_NE(shell_->Compact(), nullptr);
  // Button 214 exists in both layouts and needs its tooltip in each.
  EXPECT_FALSE(shell_->Compact()->ControlAs<QPushButton>(214)->toolTip().isEmpty());
}

TEST_F(ShellDialogsTest, CompactLayoutRunsMacrosAndShowsAbout) {
  Click(*shell_->Full(), cmd::kSmall);
  shell::CompactWindow* compact = shell_->Compact();
  ASSERT_NE(compact, nullptr);
  for (char key : std::string("200")) QTest::keyClick(compact, key);
  QWidget* owner = nullptr;
  {
    ModalScript script({[&owner](QWidget* modal) {
      owner = modal->parentWidget();
      // Button 921 runs a macro that turns the typed 200 into 235, which is 200 x 1.175.
      ClickLater(AsDialogWindow(modal), 921);
    }});
    Click(*compact, cmd::kRunMacro);
  }
  EXPECT_EQ(owner, compact);
  EXPECT_EQ(shell_->CalculatorEngine().State().DisplayText, "235");
  {
    QString title;
    ModalScript script({[&title](QWidget* modal) {
      title = modal->windowTitle();
      ClickLater(AsDialogWindow(modal), 1);
    }});
    Click(*compact, cmd::kAbout);
    EXPECT_EQ(title, "Tabulon for Windows");
  }
  {
    ModalScript script({[](QWidget* modal) {
      auto* dialog = AsDialogWindow(modal);
      Later(dialog, [dialog] {
        // Button 803 picks the mode and button 1 confirms it; the engine then reports DecimalMode
        // 3.
        dialog->ControlAs<QAbstractButton>(803)->click();
        dialog->ControlAs<QAbstractButton>(1)->click();
      });
    }});
    Click(*compact, cmd::kCalculationMode);
  }
  EXPECT_EQ(shell_->CalculatorEngine().State().DecimalMode, 3);
}

TEST_F(ShellDialogsTest, SetupClosingRepaintsAsAtStart) {
  shell::FullWindow& full = *shell_->Full();
  EXPECT_FALSE(full.FirstPaintPending());
  {
    ModalScript script({[](QWidget* modal) { ClickLater(AsDialogWindow(modal), 1); }});
    Click(full, cmd::kSetup);
  }
  // Closing Setup only marks the first paint as pending. The grab below performs it, and that
  // paint adds one line with the operator text "C", so the line count has to be taken before the
  // grab.
  EXPECT_TRUE(full.FirstPaintPending());
  const int before = Roll().LineCount();
  full.grab();
  EXPECT_EQ(Roll().LineCount(), before + 1);
  EXPECT_EQ(Roll().Lines().back().OperatorText, "C");
  EXPECT_EQ(SettingsLine(1), "[Tabulon]");
}

}  // namespace
}  // namespace calculator::app
