/*
 * Drives the calculator through its full and compact windows, as a user would, and checks the
 * tally roll, the engine state and the files written. Each test gets a fresh shell in its own
 * temporary directory, with the dialogs installed before Start and one forced paint behind it. A
 * modal dialog blocks the click that opens it, so a ModalScript has to exist before that click and
 * answer from inside. Each script sits in its own block, so that it is gone before the next one is
 * built.
 */
#include "calculator/dialogs/shell_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

namespace calculator::dialogs {
namespace {

namespace fs = std::filesystem;

// The dialogs as the running program reaches them: buttons of the two windows.
class ShellDialogsTest : public ::testing::Test {
 protected:
  // The message hook goes in before the shell exists, so a message box raised while it starts is
  // recorded instead of waiting for a user.
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tabulon-dialogs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = std::string(pattern) + "/";
    platform::ui::SetMessageBoxHook([this](const platform::ui::MessageBoxRequest& request) {
      messages_.push_back(request.text);
      return platform::ui::kIdOk;
    });
    shell_ = std::make_unique<shell::CalculatorShell>(directory_);
    shell_->SetProgramEnd([] {});
    dialogs_ = InstallCalculatorDialogs(*shell_);
    shell_->Start();
    // Grabbing renders the window, which uses up the first paint; the tests count tally lines from
    // there.
    shell_->Full()->grab();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The dialogs were installed on the shell, so they go first. The hook captures this fixture
    // and must be cleared before the fixture dies.
    dialogs_.reset();
    shell_.reset();
    platform::ui::SetMessageBoxHook(nullptr);
    fs::remove_all(directory_);
  }

  void Click(platform::ui::DialogWindow& window, int id) {
    auto* button = window.ControlAs<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  // Counts lines from 1 and gives an empty string when the file cannot be opened. Binary mode
  // keeps a carriage return, which is then stripped.
  std::string SettingsLine(int number) {
    std::ifstream file(directory_ + "Tabulon.ini", std::ios::binary);
    std::string line;
    for (int i = 0; i < number && std::getline(file, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  const TallyRoll& Roll() { return shell_->CalculatorEngine().Roll(); }

  std::string directory_;
  std::unique_ptr<shell::CalculatorShell> shell_;
  std::unique_ptr<ShellDialogs> dialogs_;
  std::vector<std::string> messages_;
};

TEST_F(ShellDialogsTest, ClearAndLoadFromTheFullWindow) {
  shell::FullWindow& full = *shell_->Full();
  for (char key : std::string("12+3=")) QTest::keyClick(&full, key);
  const int lines = Roll().LineCount();
  // The engine writes 12, + 3, a rule, the total and a double rule for these keys, five lines, so
  // more than 3 must be there.
  ASSERT_GT(lines, 3);
  QWidget* owner = nullptr;
  {
    ModalScript script({[&owner](QWidget* modal) {
      owner = modal->parentWidget();
      Later(modal, [modal] { static_cast<QInputDialog*>(modal)->accept(); });
    }});
    Click(full, cmd::kClearAndSave);
  }
  EXPECT_EQ(owner, &full);
  EXPECT_TRUE(fs::exists(directory_ + "Listing.1"));
  EXPECT_EQ(SettingsLine(17), "Next file slot=2");
  EXPECT_EQ(Roll().LineCount(), 1);
  {
    ModalScript script({[](QWidget* modal) {
      auto* dialog = AsDialogWindow(modal);
      Later(dialog, [dialog] {
        dialog->ControlAs<QListWidget>(208)->setCurrentRow(0);
        dialog->ControlAs<QAbstractButton>(1)->click();
      });
    }});
    // Loading must bring back the line count noted before the roll was cleared to 1.
    Click(full, cmd::kLoad);
  }
  EXPECT_EQ(Roll().LineCount(), lines);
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
      ClickLater(AsDialogWindow(modal), 921);
    }});
    Click(*compact, cmd::kRunMacro);
  }
  EXPECT_EQ(owner, compact);
  // The macro starts from the typed 200, so this fails if it ran on another entry or not at all.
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
  EXPECT_TRUE(full.FirstPaintPending());
  // Read after the dialog closes but before the repaint, so the difference is just the "C" line
  // that the first paint adds.
  const int before = Roll().LineCount();
  full.grab();
  EXPECT_EQ(Roll().LineCount(), before + 1);
  EXPECT_EQ(Roll().Lines().back().OperatorText, "C");
  EXPECT_EQ(SettingsLine(1), "[Tabulon]");
}

}  // namespace
}  // namespace calculator::dialogs
