/*
 * Drives the calculator's dialog commands through a real engine and real Qt dialogs, with settings
 * and listings kept in a scratch directory. A test feeds a command to the engine, the host passes
 * it to the command functions, and a ModalScript answers the dialogs that open, one step for each.
 * Message boxes are caught by a hook and collected. The tests then look at the settings, the
 * files, the roll and, for printing, the text of the PDF.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QFontDialog>
#include <QFontInfo>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/tests/modal_script.h"
#include "calculator/engine/control_table.h"
#include "calculator/dialogs/dialog_resources.h"
#include "calculator/tally/listing_file.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_application.h"
#include "tests/support/scratch_dir.h"

namespace calculator::dialogs {
namespace {

namespace fs = std::filesystem;

// An engine host that shows nothing but carries out dialog commands, so that a command fed to the
// engine opens its dialog as in the program. With no context set it ignores them, which lets a
// test run a second engine merely for comparison.
class QuietHost final : public EngineHost {
 public:
  void SetReadoutText(int, std::string_view) override {}
  void FlashButton(int) override {}
  void ShowMessage(std::string_view) override {}
  void RefreshDisplay(Layout) override {}
  void RunShellCommand(CommandCode code, Layout layout) override {
    if (context != nullptr) {
      // The layout goes into the context first, because the command function sees nothing but the
      // code and the context.
      context->layout = layout;
      RunCalculatorCommand(code, *context);
    }
  }
  CommandContext* context = nullptr;
};

// Read in binary so that the carriage returns in the files can be compared; a file that does not
// exist gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// Gives what the command writes to standard output, or an empty string if it cannot be started.
// The exit status is not looked at, so tests judge by the output.
std::string RunTool(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

// What a message box would have shown, recorded by the hook in place of the box.
struct Message {
  std::string text;
  std::string caption;
  platform::ui::MessageButtons buttons;
};

// Sets up settings, engine, context and host around one scratch directory. Tests change the
// context's callbacks or places before they run a command.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::TestApplication();
    directory_ = scratch_.WithSlash();
    session::PutDefaults(settings_, directory_);
    settings_.PrinterFont = session::BuiltInPrinterFont();
    // Written at the start because leaving Setup without OK reads this file again.
    session::WriteSettings(settings_, directory_);
    engine_ = std::make_unique<Engine>(host_);
    // The values are given by position and must follow the order of the fields in CommandContext.
    // The null window means that the dialogs have no owner.
    context_ = std::make_unique<CommandContext>(CommandContext{*engine_, settings_, session::PlacesBesideProgram(directory_), session_, nullptr, Layout::Full, {}, {}, {}, {}});
    // Joined up last: the engine needs its host when it is made, and the context needs the engine.
    host_.context = context_.get();
    engine_->FirstPaint();
    platform::ui::SetMessageBoxHook([this](const platform::ui::MessageBoxRequest& request) {
      messages_.push_back({request.text, request.caption, request.buttons});
      // Questions get the answer the test has set; plain messages are confirmed with OK.
      return request.buttons == platform::ui::MessageButtons::YesNo ? answer_ : platform::ui::kIdOk;
    });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture and must be gone before the fixture is.
    platform::ui::SetMessageBoxHook({});
  }

  void Type(std::string_view keys) {
    // Through uint8_t, so that a character above 0x7F does not become a negative code.
    for (char ch : keys) engine_->FeedCommand(static_cast<std::uint8_t>(ch), 0, Layout::Full);
  }
  void Run(CommandCode code, Layout layout = Layout::Full) {
    engine_->FeedCommand(code, code, layout);
  }
  // Each line becomes operator, bar, number, so a fresh roll reads "C|0".
  std::vector<std::string> Roll() const {
    std::vector<std::string> lines;
    for (const TallyLine& line : engine_->Roll().Lines()) lines.push_back(line.OperatorText + "|" + line.NumberText);
    return lines;
  }
  // Lines count from 1, and the carriage return at the end is dropped. A missing file gives an
  // empty line, so comparing with a real one also proves that the file was written.
  std::string SettingsLine(int number) const {
    std::istringstream file(ReadFile(directory_ + "Tabulon.ini"));
    std::string line;
    for (int i = 0; i < number && std::getline(file, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // Members are destroyed from the last to the first, so the context goes before the session, the
  // engine and the settings it refers to, and the directory goes at the very end.
  test_support::ScratchDir scratch_{"tabulon-dialogs-"};
  std::string directory_;
  session::Settings settings_;
  QuietHost host_;
  std::unique_ptr<Engine> engine_;
  DialogSession session_;
  std::unique_ptr<CommandContext> context_;
  std::vector<Message> messages_;
  // No is the default, so a question that a test did not expect does not clear the roll.
  int answer_ = platform::ui::kIdNo;
};

// --- Listings ---

TEST_F(DialogsTest, ClearOnEmptyRollDoesNothing) {
  engine_->Roll().ReplaceLines({});
  // An empty script expects no dialog at all; one that opened would be counted as unexpected.
  ModalScript script({});
  Run(cmd::kClearAndSave);
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_TRUE(Roll().empty());
  EXPECT_FALSE(fs::exists(directory_ + "Listing.1"));
}

TEST_F(DialogsTest, ClearWithOkSavesTheListingAndAdvancesTheSlot) {
  Type("12.5+3=");
  // Copied before the command, because clearing leaves only the "C" line to compare with.
  const std::vector<TallyLine> before = engine_->Roll().Lines();
  ModalScript script({[](QWidget* modal) {
    auto* input = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->windowTitle(), "Save tally roll in slot 1");
    EXPECT_EQ(input->labelText(), "Enter name:");
    EXPECT_EQ(input->textValue(), "Tabulon listing");
    EXPECT_EQ(input->findChild<QLineEdit*>()->maxLength(), 30);
    Later(input, [input] {
      input->setTextValue("Week 12");
      input->accept();
    });
  }});
  Run(cmd::kClearAndSave);
  EXPECT_TRUE(script.Finished());
  // The file is compared with FormatListing for the roll as it was, which covers the name, the
  // order and the line ends together.
  EXPECT_EQ(ReadFile(directory_ + "Listing.1"), FormatListing("Week 12", before));
  EXPECT_EQ(settings_.NextFileSlot, 2);
  EXPECT_EQ(SettingsLine(17), "Next file slot=2");
  EXPECT_EQ(Roll(), (std::vector<std::string>{"C|0"}));
  EXPECT_EQ(session_.ListingName, "Week 12");
}

TEST_F(DialogsTest, TenthSaveWrapsToTheFirstSlot) {
  // Slot 9 is the last one, so after saving there the next slot is 1 and not 10.
  settings_.NextFileSlot = 9;
  Type("1+");
  ModalScript script({[](QWidget* modal) {
    auto* input = qobject_cast<QInputDialog*>(modal);
    EXPECT_EQ(input->windowTitle(), "Save tally roll in slot 9");
    Later(input, [input] { input->accept(); });
  }});
  Run(cmd::kClearAndSave, Layout::Compact);
  EXPECT_TRUE(fs::exists(directory_ + "Listing.9"));
  EXPECT_EQ(settings_.NextFileSlot, 1);
  EXPECT_EQ(SettingsLine(17), "Next file slot=1");
}

TEST_F(DialogsTest, ClearCancelAsksWhetherToClear) {
  Type("7+");
  const auto before = Roll();
  // No comes first because it leaves the roll as it was, so the pass with Yes starts from the same
  // lines.
  for (int answer : {platform::ui::kIdNo, platform::ui::kIdYes}) {
    answer_ = answer;
    messages_.clear();
    ModalScript script({[](QWidget* modal) { Later(modal, [modal] { static_cast<QDialog*>(modal)->reject(); }); }});
    Run(cmd::kClearAndSave);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Do you wish to clear tally roll?");
    EXPECT_EQ(messages_[0].caption, "");
    EXPECT_EQ(messages_[0].buttons, platform::ui::MessageButtons::YesNo);
    EXPECT_EQ(Roll(), answer == platform::ui::kIdNo ? before : std::vector<std::string>{"C|0"});
  }
  // Clearing without a name saves nothing, whichever way the question is answered.
  EXPECT_FALSE(fs::exists(directory_ + "Listing.1"));
  EXPECT_EQ(settings_.NextFileSlot, 1);
}

TEST_F(DialogsTest, FailedSaveKeepsRollAndSlot) {
  // The directory "missing" is never made, so the listing cannot be written there.
  context_->places = session::PlacesBesideProgram(directory_ + "missing/");
  Type("5+");
  const auto before = Roll();
  ModalScript script({[](QWidget* modal) { Later(modal, [modal] { static_cast<QInputDialog*>(modal)->accept(); }); }});
  Run(cmd::kClearAndSave);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, "Tabulon");
  EXPECT_NE(messages_[0].text.find("missing/Listing.1"), std::string::npos);
  // A failed save must not clear the roll, or the lines would be lost.
  EXPECT_EQ(Roll(), before);
  EXPECT_EQ(settings_.NextFileSlot, 1);
}

TEST_F(DialogsTest, LoadPicksAListingByName) {
  WriteListingFile(directory_ + "Listing.1", "First", {{"+", "1", 0}});
  // Slot 2 is left empty, so the list has to show two entries and still open slot 3 for the second
  // one.
  WriteListingFile(directory_ + "Listing.3", "Third", {{"+", "12.5", 0}, {"=", "12.5", 0}});
  // Leaves a multiplication waiting, to show that loading a listing changes the roll but not the
  // sum in progress.
  Type("9*");
  const double accumulator = engine_->State().Accumulator;
  ModalScript script({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select list to retrieve");
    // 208 is the list in this dialog; 1 is OK and 2 is Cancel.
    auto* list = dialog->ControlAs<QListWidget>(208);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "First");
    EXPECT_EQ(list->item(1)->text(), "Third");
    EXPECT_TRUE(dialog->ControlAs<QPushButton>(2)->isDefault());
    // The first entry is chosen at once, so one arrow key reaches the second.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());
    Later(dialog, [dialog, list] {
      list->setFocus();
      // One press moves from the first entry to the second, so "Third" is loaded without selecting
      // it by its row.
      QTest::keyClick(list, Qt::Key_Down);
      dialog->ControlAs<QAbstractButton>(1)->click();
    });
  }});
  Run(cmd::kLoad);
  EXPECT_EQ(Roll(), (std::vector<std::string>{"+|12.5", "=|12.5"}));
  EXPECT_EQ(session_.ListingName, "Third");
  EXPECT_EQ(engine_->State().Accumulator, accumulator);
  EXPECT_EQ(engine_->State().PendingOperator, '*');

  // The next Clear offers the loaded name.
  ModalScript save({[](QWidget* modal) {
    auto* input = qobject_cast<QInputDialog*>(modal);
    EXPECT_EQ(input->textValue(), "Third");
    Later(input, [input] { input->reject(); });
  }});
  // The dialog is rejected and the question after it gets the default No, so nothing is cleared.
  Run(cmd::kClearAndSave);
}

TEST_F(DialogsTest, LoadCancelledOrWithoutSelectionChangesNothing) {
  WriteListingFile(directory_ + "Listing.2", "Two", {{"+", "2", 0}});
  const auto before = Roll();
  ModalScript cancel({[](QWidget* modal) { ClickLater(AsDialogWindow(modal), 2); }});
  Run(cmd::kLoad);
  EXPECT_EQ(Roll(), before);
  ModalScript selectionTakenAway({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    Later(dialog, [dialog] {
      // OK with nothing selected has to behave like Cancel.
      dialog->ControlAs<QListWidget>(208)->clearSelection();
      dialog->ControlAs<QAbstractButton>(1)->click();
    });
  }});
  Run(cmd::kLoad);
  EXPECT_EQ(Roll(), before);
  // With the only listing chosen from the start, OK alone loads it.
  ModalScript okAtOnce({[](QWidget* modal) { ClickLater(AsDialogWindow(modal), 1); }});
  Run(cmd::kLoad);
  EXPECT_EQ(Roll(), (std::vector<std::string>{"+|2"}));
}

TEST_F(DialogsTest, LoadByDoubleClickKeepsTheLastThousandLines) {
  std::string content = "Long\r\n";
  // Of 1500 lines the last 1000 are kept, so the first one left is 1500 - 1000 + 1 = 501.
  for (int i = 1; i <= 1500; ++i) content += "+," + std::to_string(i) + "\r\n";
  std::ofstream(directory_ + "Listing.4", std::ios::binary) << content;
  ModalScript script({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    Later(dialog, [dialog] {
      auto* list = dialog->ControlAs<QListWidget>(208);
      list->setCurrentRow(0);
      // The signal is sent directly instead of playing two mouse clicks; it stands in for OK.
      emit list->itemDoubleClicked(list->item(0));
    });
  }});
  Run(cmd::kLoad);
  ASSERT_EQ(engine_->Roll().LineCount(), 1000);
  EXPECT_EQ(Roll().front(), "+|501");
  EXPECT_EQ(Roll().back(), "+|1500");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, "Tabulon");
  // The user is told about the shortening, and the message names the limit.
  EXPECT_NE(messages_[0].text.find("1000"), std::string::npos);
}

// --- Calculation mode ---

TEST_F(DialogsTest, CalculationModeOkSetsAndEscKeeps) {
  ModalScript choose({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    EXPECT_EQ(dialog->windowTitle(), "Calculation mode");
    // The button for mode 1 is 800 + 1, so the engine starts in mode 1 here.
    EXPECT_TRUE(dialog->ControlAs<QAbstractButton>(801)->isChecked());
    Later(dialog, [dialog] {
      dialog->ControlAs<QAbstractButton>(804)->click();
      dialog->ControlAs<QAbstractButton>(1)->click();
    });
  }});
  Run(cmd::kCalculationMode);
  EXPECT_EQ(engine_->State().DecimalMode, 4);

  ModalScript escape({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    EXPECT_TRUE(dialog->ControlAs<QAbstractButton>(804)->isChecked());
    Later(dialog, [dialog] {
      // Another mode is clicked before leaving, so an unchanged engine shows that the click was
      // dropped and not merely missing.
      dialog->ControlAs<QAbstractButton>(807)->click();
      static_cast<QDialog*>(dialog)->reject();
    });
  }});
  Run(cmd::kCalculationMode, Layout::Compact);
  EXPECT_EQ(engine_->State().DecimalMode, 4);

  ModalScript enter({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    Later(dialog, [dialog] {
      dialog->ControlAs<QAbstractButton>(808)->click();
      // Return has to confirm through the shortcut, since OK is not the default button in this
      // dialog.
      QTest::keyClick(dialog, Qt::Key_Return);
    });
  }});
  Run(cmd::kCalculationMode);
  EXPECT_EQ(engine_->State().DecimalMode, 8);
  EXPECT_EQ(SettingsLine(3), "Display foreground=  0,255,  0");
}

// --- Setup ---

TEST_F(DialogsTest, SetupBitmapWithoutPathKeepsColourBackground) {
  settings_.UseBitmap = false;
  // With no path there is nothing to look for, so Setup goes back to the colour background without
  // a message.
  settings_.BitmapPath.clear();
  int closed = 0;
  context_->setupClosed = [&closed] { ++closed; };
  ModalScript script({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    EXPECT_EQ(dialog->windowTitle(), "Tabulon setup");
    EXPECT_TRUE(dialog->ControlAs<QAbstractButton>(710)->isChecked());
    Later(dialog, [dialog] {
      dialog->ControlAs<QAbstractButton>(711)->click();
      // Keep on top is switched on along with the bitmap, to show that the refused bitmap does not
      // hold back the other choices.
      dialog->ControlAs<QAbstractButton>(712)->click();
      dialog->ControlAs<QAbstractButton>(1)->click();
    });
  }});
  Run(cmd::kSetup);
  EXPECT_FALSE(settings_.UseBitmap);
  EXPECT_TRUE(settings_.KeepOnTop);
  EXPECT_EQ(SettingsLine(9), "Use bitmap=No");
  EXPECT_EQ(SettingsLine(10), "Keep on top=Yes");
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DialogsTest, SetupRefusesABitmapPathTheSettingsCannotGiveBack) {
  // The two folders and their slashes take 242 characters and "picture.bmp" another 11; with the
  // scratch directory in front the path passes 255.
  const std::string deep = directory_ + std::string(120, 'a') + "/" + std::string(120, 'b') + "/";
  fs::create_directories(deep);
  const std::string picture = deep + "picture.bmp";
  // The content does not matter, because the path is refused before the file is read. It only has
  // to exist for the chooser to accept it.
  fs::copy_file(directory_ + "Tabulon.ini", picture);
  ASSERT_GT(picture.size(), 255u);
  const std::string before = settings_.BitmapPath;
  // Three steps for two dialogs: Setup opens the chooser, the chooser returns the long path, and
  // Setup, in front once more, is closed with OK.
  ModalScript script({[](QWidget* modal) { ClickLater(AsDialogWindow(modal), 703); },
                      [picture](QWidget* modal) {
                        auto* chooser = qobject_cast<QFileDialog*>(modal);
                        ASSERT_NE(chooser, nullptr);
                        Later(chooser, [chooser, picture] {
                          // Typed into the name field, as a user would paste it there.
                          auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                          ASSERT_NE(name, nullptr);
                          name->setText(QString::fromStdString(picture));
                          static_cast<QDialog*>(chooser)->accept();  // as its Open button does
                        });
                      },
                      [](QWidget* modal) {
                        auto* setup = AsDialogWindow(modal);
                        ASSERT_NE(setup, nullptr) << modal->metaObject()->className();
                        ClickLater(setup, 1);
                      }});
  Run(cmd::kSetup);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(settings_.BitmapPath, before);
  ASSERT_FALSE(messages_.empty());
  // Only the first message is compared, as OK in Setup may add one about a bitmap that was not
  // found.
  EXPECT_NE(messages_[0].text.find("longer than 255 characters"), std::string::npos) << messages_[0].text;
}

TEST_F(DialogsTest, SetupMissingBitmapRevertsWithMessage) {
  // A path is set but no such file is made, which is what separates this case from the one with an
  // empty path.
  settings_.BitmapPath = directory_ + "gone.bmp";
  settings_.UseBitmap = false;
  ModalScript script({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    Later(dialog, [dialog] {
      dialog->ControlAs<QAbstractButton>(711)->click();
      dialog->ControlAs<QAbstractButton>(1)->click();
    });
  }});
  Run(cmd::kSetup);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "Bitmap not found - reverting to colour background");
  EXPECT_EQ(messages_[0].caption, "Tabulon");
  EXPECT_FALSE(settings_.UseBitmap);
}

TEST_F(DialogsTest, SetupColourThenEscRestoresTheFile) {
  std::vector<session::ColourComponents> seen;
  int closed = 0;
  // Notes the display background at each call, so the order of change and restoration can be
  // checked.
  context_->coloursChanged = [this, &seen] { seen.push_back(settings_.DisplayBackground); };
  context_->setupClosed = [&closed] { ++closed; };
  // The colour buttons show their colour in the middle and keep their size and place.
  const auto swatch = [](platform::ui::DialogWindow* dialog, int id) {
    auto* button = dialog->ControlAs<QAbstractButton>(id);
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    // Holds for ids 700 and 701 only: the first sits at 16 dialog units from the top and the other
    // at 26.
    EXPECT_EQ(button->geometry(), platform::ui::DialogUnitsToPixels(83, id == 700 ? 16 : 26, 8, 8)) << id;
    // The middle of the picture lies clear of the grey frame around the swatch.
    return image.pixelColor(image.width() / 2, image.height() / 2);
  };
  // What a screen reader says of a colour button: the label beside it, then the colour.
  const auto spoken = [](platform::ui::DialogWindow* dialog, int id) {
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(dialog->Control(id));
    return button->text(QAccessible::Name) + " / " + button->text(QAccessible::Description);
  };
  // Kept from the first step so that the last one can look at the same buttons after the choice.
  platform::ui::DialogWindow* setup = nullptr;
  ModalScript script({
      [&](QWidget* modal) {
        setup = AsDialogWindow(modal);
        EXPECT_EQ(swatch(setup, 700), QColor(0, 255, 0));
        EXPECT_EQ(swatch(setup, 701), QColor(0, 0, 0));
        EXPECT_EQ(spoken(setup, 700), "Display foreground / bright green (#00FF00)");
        EXPECT_EQ(spoken(setup, 701), "Display background / black (#000000)");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(setup->Control(711))->role(), QAccessible::RadioButton);
        // The display background is changed while 700 is left alone, so a swatch painted on the
        // wrong button would show.
        ClickLater(setup, 701);
      },
      [](QWidget* modal) {
        auto* chooser = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->currentColor(), QColor(0, 0, 0));
        Later(chooser, [chooser] {
          chooser->setCurrentColor(QColor(10, 20, 30));
          chooser->accept();
        });
      },
      [&](QWidget* modal) {
        Later(modal, [&, modal] {
          EXPECT_EQ(swatch(setup, 701), QColor(10, 20, 30));
          EXPECT_EQ(swatch(setup, 700), QColor(0, 255, 0));
          // This colour is not among the named ones, so the hex value is read out alone.
          EXPECT_EQ(spoken(setup, 701), "Display background / #0A141E");
          static_cast<QDialog*>(modal)->reject();
        });
      },
  });
  Run(cmd::kSetup);
  EXPECT_TRUE(script.Finished());
  // Two calls: the first with the colour just chosen, the second after leaving Setup has brought
  // back the black from the file.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (session::ColourComponents{10, 20, 30}));
  EXPECT_EQ(seen[1], (session::ColourComponents{0, 0, 0}));
  EXPECT_EQ(settings_.DisplayBackground, (session::ColourComponents{0, 0, 0}));
  EXPECT_EQ(SettingsLine(4), "Display backgound=  0,  0,  0");
  EXPECT_EQ(closed, 1);
}

TEST_F(DialogsTest, CustomColoursAreKeptPerButton) {
  // A colour that is in no starting table, so finding it later proves that it was kept.
  const QColor custom(200, 100, 50);
  std::vector<QColor> firstEntrySeen;
  // Builds a step that first records entry 0 as the chooser finds it and then, if asked,
  // overwrites it.
  const auto chooser = [&](bool setCustom) {
    return [&, setCustom](QWidget* modal) {
      firstEntrySeen.push_back(QColorDialog::customColor(0));
      if (setCustom) QColorDialog::setCustomColor(0, custom);
      // The chooser is cancelled on purpose: custom colours have to survive that.
      Later(modal, [modal] { static_cast<QDialog*>(modal)->reject(); });
    };
  };
  const auto click = [](int id) { return [id](QWidget* modal) { ClickLater(AsDialogWindow(modal), id); }; };
  const auto close = [](QWidget* modal) { ClickLater(AsDialogWindow(modal), 1); };
  // Button and chooser steps take turns. The first button is visited twice with another in
  // between, so a table shared by the buttons would be noticed.
  ModalScript script({click(700), chooser(true), click(701), chooser(false), click(700), chooser(false),
                      click(704), chooser(false), close});
  Run(cmd::kSetup);
  EXPECT_TRUE(script.Finished());
  ASSERT_EQ(firstEntrySeen.size(), 4u);
  EXPECT_EQ(firstEntrySeen[0], QColor(0, 0, 0));
  // The second button still sees black although the custom colour was set a moment before through
  // the first.
  EXPECT_EQ(firstEntrySeen[1], QColor(0, 0, 0));
  EXPECT_EQ(firstEntrySeen[2], custom);
  EXPECT_EQ(firstEntrySeen[3], QColor(0, 0, 0));
  EXPECT_EQ(session_.CustomColours[0][0], custom);
  // An entry that no step touched still has its starting colour.
  EXPECT_EQ(session_.CustomColours[1][5], QColor(0, 0, 80));
}

// --- Macros ---

TEST_F(DialogsTest, MacroDefinitionOkAndCancel) {
  ModalScript ok({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    EXPECT_EQ(dialog->windowTitle(), "Macro definition");
    EXPECT_EQ(dialog->ControlAs<QLineEdit>(901)->text(), "Gross up for VAT @ 17.5%");
    // Field 914 holds the keys of the fourth macro, 911 + 3.
    EXPECT_EQ(dialog->ControlAs<QLineEdit>(914)->text(), "/ 1.175 =");
    EXPECT_EQ(dialog->ControlAs<QLineEdit>(905)->maxLength(), 30);
    Later(dialog, [dialog] {
      dialog->ControlAs<QLineEdit>(905)->setText("Double");
      dialog->ControlAs<QLineEdit>(915)->setText("* 2 =");
      dialog->ControlAs<QAbstractButton>(1)->click();
    });
  }});
  RunCalculatorCommand(cmd::kMacro, *context_);
  EXPECT_EQ(settings_.MacroNames[4], "Double");
  EXPECT_EQ(settings_.MacroKeys[4], "* 2 =");
  EXPECT_EQ(SettingsLine(26), "Macro name=Double");

  // With the file gone, its return after Cancel shows that the settings are written then too.
  fs::remove(directory_ + "Tabulon.ini");
  ModalScript cancel({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    Later(dialog, [dialog] {
      dialog->ControlAs<QLineEdit>(901)->setText("Changed");
      dialog->ControlAs<QAbstractButton>(2)->click();
    });
  }});
  RunCalculatorCommand(cmd::kMacro, *context_);
  // The typed text stayed in the dialog: memory and file both keep the old name.
  EXPECT_EQ(settings_.MacroNames[0], "Gross up for VAT @ 17.5%");
  EXPECT_EQ(SettingsLine(18), "Macro name=Gross up for VAT @ 17.5%");
}

TEST_F(DialogsTest, PastedLineBreaksStayOutOfSingleLineFields) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  ModalScript macros({[clipboard](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    Later(dialog, [dialog, clipboard] {
      auto* name = dialog->ControlAs<QLineEdit>(905);
      // A line copied whole brings its line break along; the name has to arrive without it.
      clipboard->setText("Copied name\n");
      name->paste();
      auto* keys = dialog->ControlAs<QLineEdit>(915);
      keys->setText("* =");
      // Puts the cursor between the blank and the equals sign. Of the pasted text only "2" before
      // the break goes in, which makes "* 2=".
      keys->setCursorPosition(2);
      clipboard->setText("2\r\n3 +");
      keys->paste();
      dialog->ControlAs<QAbstractButton>(1)->click();
    });
  }});
  RunCalculatorCommand(cmd::kMacro, *context_);
  EXPECT_EQ(settings_.MacroNames[4], "Copied name");
  EXPECT_EQ(settings_.MacroKeys[4], "* 2=");
  EXPECT_EQ(SettingsLine(27), "Macro keys=* 2=");
  // The line after the last macro is still in its place; a break inside a value would have pushed
  // it down.
  EXPECT_EQ(SettingsLine(28), "Using Small Window=No");

  Type("1+");
  ModalScript save({[clipboard](QWidget* modal) {
    auto* input = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(input, nullptr);
    Later(input, [input, clipboard] {
      auto* edit = input->findChild<QLineEdit*>();
      edit->selectAll();
      // The same rule in the dialog that asks for a listing name, where a second line would be
      // read back as part of the roll.
      clipboard->setText("Loan test\r\nsecond line");
      edit->paste();
      input->accept();
    });
  }});
  Run(cmd::kClearAndSave);
  EXPECT_EQ(session_.ListingName, "Loan test");
  const auto listing = ReadListingFile(directory_ + "Listing.1");
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->name, "Loan test");
  // The first line of the file is the roll's own first line, not the rest of the pasted text.
  EXPECT_EQ(listing->lines.front().OperatorText, "C");
}

TEST_F(DialogsTest, ToolkitDialogsWriteNoSettingsFileOfTheirOwn) {
  // Has to come before the first toolkit dialog, which would otherwise save its state to disk.
  KeepToolkitStateInMemory();
  {
    QFileDialog dialog(nullptr, QStringLiteral("Load bitmap"), QString::fromStdString(directory_));
    // Qt's own file dialog is wanted here, as that is the one that keeps a history.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
  }  // the dialog saves its history as it goes
  // Asks Qt for the path under which it would keep that state, so the check holds wherever the
  // user's settings are.
  const QString where = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
  EXPECT_FALSE(QFileInfo::exists(where)) << where.toStdString();
}

TEST_F(DialogsTest, RunMacroReplaysKeyStrokes) {
  // Makes the step that checks the dialog and presses button k; the ids start at 921, hence 920 +
  // k.
  const auto runMacro = [](int k) {
    return [k](QWidget* modal) {
      auto* dialog = AsDialogWindow(modal);
      EXPECT_EQ(dialog->windowTitle(), "Run macro");
      EXPECT_EQ(dialog->ControlAs<QLabel>(1001)->text(), "Gross up for VAT @ 17.5%");
      EXPECT_EQ(dialog->Control(921)->accessibleName(), "Run macro 1, Gross up for VAT @ 17.5%");
      ClickLater(dialog, 920 + k);
    };
  };
  Type("200");
  ModalScript first({runMacro(1)});
  Run(cmd::kRunMacro);

  // A second engine gets the sum typed by hand and gives the expected result, so no figure has to
  // be written down here.
  QuietHost typedHost;
  Engine typed(typedHost);
  typed.FirstPaint();
  for (char ch : std::string_view("200+17.5%")) typed.FeedCommand(static_cast<std::uint8_t>(ch), 0);
  EXPECT_EQ(engine_->State().DisplayText, typed.State().DisplayText);
  EXPECT_EQ(engine_->Roll().LineCount(), typed.Roll().LineCount());

  // The letter x is not taken as a multiplication sign: the blanks and the letter drop out and the
  // digits run together to 123.
  settings_.MacroKeys[4] = "12 x 3 =";
  ModalScript fifth({runMacro(5)});
  // Clears the first macro's result, so that the digits start a new number.
  Run(cmd::kClear);
  Run(cmd::kRunMacro, Layout::Compact);
  EXPECT_EQ(engine_->State().DisplayText, "123");

  const auto before = Roll();
  ModalScript cancel({[](QWidget* modal) { ClickLater(AsDialogWindow(modal), 2); }});
  Run(cmd::kRunMacro);
  EXPECT_EQ(Roll(), before);
}

// --- Clipboard ---

TEST_F(DialogsTest, ClipboardCopyTransferPaste) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  Type("12.5");
  // The code of "_" is 95, which is kBackspace, 8, plus 87.
  engine_->FeedCommand(cmd::kBackspace + 87, 0);  // "_" changes the sign
  Run(cmd::kCopy);
  EXPECT_EQ(clipboard->text(), "-12.5");

  // The rows of underscores and equals signs are rules between sums. They are left out of the
  // copied text, so five lines become three.
  engine_->Roll().ReplaceLines(
      {{"C", "0", 0}, {"+", "12.5", 0}, {" ", "____________", 0}, {"=", "12.5", 0}, {" ", "============", 0}});
  Run(cmd::kTransfer);
  EXPECT_EQ(clipboard->text(), "C   0\r\n+   12.5\r\n=   12.5\r\n");

  engine_->Roll().ReplaceLines({});
  // An empty roll empties the clipboard instead of leaving the number from the copy before.
  Run(cmd::kTransfer);
  EXPECT_EQ(clipboard->text(), "");

  Run(cmd::kClear);
  // The comma between thousands and the blanks are passed over, so this adds up as 1234.5 + 10.
  clipboard->setText("1,234.5 + 10 =");
  Run(cmd::kPaste);
  EXPECT_EQ(engine_->State().DisplayText, "1244.5");
  EXPECT_TRUE(messages_.empty());
}

// --- Printing ---

class PrintTest : public DialogsTest {
 protected:
  void SetUp() override {
    // The base has to run first, since the PDF's path is built from the directory it sets.
    DialogsTest::SetUp();
    pdf_ = directory_ + "out.pdf";
    QPrinter& printer = session_.Printer();
    // Writing PDF makes the tests independent of a printer, and leaves a file whose text can be
    // read back.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf_));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Takes the place of the print dialog: it records what is offered and returns the choice set
    // by the test.
    session_.Printing.printDialog = [this](QPrinter& printer, int pageCount, QWidget*) -> std::optional<PrintChoice> {
      offeredPages_ = pageCount;
      // The dialog shows the proposed file; the user picks the test's file.
      proposedFile_ = printer.outputFileName().toStdString();
      // The service has just proposed a name made from the listing's; without this the PDF would
      // go there and the checks on pdf_ would find nothing.
      printer.setOutputFileName(QString::fromStdString(pdf_));
      return choice_;
    };
    // With this set, the service opens no abort dialog.
    session_.Printing.abortRequested = [](int) { return false; };
  }

  // Answers the listing-name dialog with the given name.
  static ModalScript::Step Name(const char* name) {
    return [name](QWidget* modal) {
      auto* input = qobject_cast<QInputDialog*>(modal);
      ASSERT_NE(input, nullptr);
      EXPECT_EQ(input->windowTitle(), "Tabulon listing");
      EXPECT_EQ(input->labelText(), "Enter name for listing:");
      Later(input, [input, name] {
        input->setTextValue(name);
        input->accept();
      });
    };
  }

  // Gives -1 when the tool printed no page count, as for a missing file. The 6 skips the word
  // "Pages:", and stoi passes over the blanks after it.
  int PdfPages() {
    const std::string info = RunTool("pdfinfo '" + pdf_ + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
  }

  std::string pdf_;
  std::string proposedFile_;
  // The default means all pages in one copy; an empty value stands for a cancelled print dialog.
  std::optional<PrintChoice> choice_ = PrintChoice{};
  int offeredPages_ = 0;
};

TEST_F(PrintTest, PrintsTheRollToPdf) {
  std::vector<TallyLine> lines;
  // The numbers run from 11 to 1100 in steps of 11 and add up to 11 x 5050 = 55550, the total two
  // lines further down.
  for (int i = 1; i <= 100; ++i) lines.push_back({"+", std::to_string(i * 11), 0});
  lines.push_back({" ", "____________", 0});
  lines.push_back({"=", "55550", 0});
  engine_->Roll().ReplaceLines(lines);
  ModalScript script({Name("Week 12")});
  Run(cmd::kPrint);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(messages_.empty());
  ASSERT_TRUE(fs::exists(pdf_));
  // A hundred lines must not fit on one page, or the heading of page 2 could not be checked.
  EXPECT_GE(offeredPages_, 2);
  EXPECT_EQ(PdfPages(), static_cast<int>(session_.Printing.PrintedPages().size()));
  const std::string text = RunTool("pdftotext -layout '" + pdf_ + "' -");
  EXPECT_TRUE(std::regex_search(text, std::regex("Tabulon - +Page: +1\\n *Week 12\\n"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("Tabulon - +Page: +2"))) << text;
  EXPECT_NE(text.find("Week 12"), std::string::npos);
  EXPECT_NE(text.find("1100"), std::string::npos);
  EXPECT_NE(text.find("55550"), std::string::npos);
  // The rule above the total must not come out as a row of underscore characters.
  EXPECT_EQ(text.find("____"), std::string::npos);
  EXPECT_EQ(session_.ListingName, "Week 12");
  // Printing to a file offers the listing's name in the folder written to last.
  EXPECT_EQ(proposedFile_, directory_ + "Week 12.pdf");
}

TEST(PdfFileName, MadeFromTheListingsName) {
  struct Case {
    const char* listing;
    const char* file;
  } cases[] = {
      {"Week 12", "Week 12.pdf"},      {"  Q1/Q2 totals ", "Q1_Q2 totals.pdf"}, {".hidden", "_hidden.pdf"},
      {"", "Tabulon listing.pdf"},     {"   ", "Tabulon listing.pdf"},          {"a\tb", "a_b.pdf"},
      {"Café €5", "Café €5.pdf"},
  };
  // Each case fails on its own and names the listing, so one wrong rule does not hide the others.
  for (const Case& c : cases) EXPECT_EQ(PdfFileNameFor(c.listing), c.file) << c.listing;
}

TEST_F(PrintTest, PageRangeAndCopies) {
  std::vector<TallyLine> lines;
  // Enough lines for at least four pages, so that a range ending at page 3 really leaves something
  // out.
  for (int i = 1; i <= 300; ++i) lines.push_back({"+", std::to_string(i), 0});
  engine_->Roll().ReplaceLines(lines);
  // From page 2 to page 3, two copies.
  choice_ = PrintChoice{2, 3, 2};
  ModalScript script({Name("Range")});
  Run(cmd::kPrint);
  EXPECT_GE(offeredPages_, 4);
  // The copies come one after the other as whole sets, and the PDF has 2 x 2 = 4 pages.
  EXPECT_EQ(session_.Printing.PrintedPages(), (std::vector<int>{2, 3, 2, 3}));
  EXPECT_EQ(PdfPages(), 4);
  const std::string text = RunTool("pdftotext -layout '" + pdf_ + "' -");
  EXPECT_FALSE(std::regex_search(text, std::regex("Page: +1\\b")));
  EXPECT_TRUE(std::regex_search(text, std::regex("Page: +3\\b")));
}

TEST_F(PrintTest, EmptyRollPrintsOnePage) {
  // With no lines there is still one page, which carries the name of the listing.
  engine_->Roll().ReplaceLines({});
  ModalScript script({Name("Nothing")});
  Run(cmd::kPrint);
  EXPECT_EQ(offeredPages_, 1);
  EXPECT_EQ(PdfPages(), 1);
  const std::string text = RunTool("pdftotext -layout '" + pdf_ + "' -");
  EXPECT_NE(text.find("Nothing"), std::string::npos);
}

TEST_F(PrintTest, CancelledNameOrDialogPrintsNothing) {
  ModalScript cancelName({[](QWidget* modal) { Later(modal, [modal] { static_cast<QDialog*>(modal)->reject(); }); }});
  Run(cmd::kPrint);
  // Still zero, so the print dialog was not reached after the name was cancelled.
  EXPECT_EQ(offeredPages_, 0);
  // From here on the replaced print dialog answers as if cancelled. It is reached this time, but
  // no file may appear.
  choice_.reset();
  ModalScript cancelDialog({Name("x")});
  Run(cmd::kPrint);
  EXPECT_EQ(offeredPages_, 1);
  EXPECT_FALSE(fs::exists(pdf_));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PrintTest, PageTooSmallForOneLineTellsTheUser) {
  settings_.PrinterFont.Height = -400;  // far taller than a quarter of the page
  ModalScript script({Name("Big")});
  Run(cmd::kPrint);
  // The size is checked before the print dialog opens and before painting begins, so no PDF is
  // started.
  EXPECT_FALSE(fs::exists(pdf_));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, kPageTooSmallMessage);
  EXPECT_EQ(messages_[0].caption, "Tabulon");
}

TEST_F(PrintTest, AbortStopsAfterTheCurrentPage) {
  std::vector<TallyLine> lines(300, TallyLine{"+", "1", 0});
  engine_->Roll().ReplaceLines(lines);
  // The question comes before page 2 is drawn, so page 1 is the only one recorded.
  session_.Printing.abortRequested = [](int page) { return page == 2; };
  ModalScript script({Name("Stop")});
  Run(cmd::kPrint);
  EXPECT_EQ(session_.Printing.PrintedPages(), std::vector<int>{1});
}

TEST(PrinterFont, HeightScaledFromScreenToPrinter) {
  // -13 x 300 / 96 is -40.6, cut toward zero to -40; rounding would give -41.
  EXPECT_EQ(ScaledFontHeight(-13, 300, 96), -40);
  EXPECT_EQ(ScaledFontHeight(-13, 96, 96), -13);
  EXPECT_EQ(ScaledFontHeight(13, 600, 96), 81);
  EXPECT_EQ(ScaledFontHeight(-300, 1200, 96), -3750);
  // The product is -37500, which does not fit into 16 bits and is held at the lowest value.
  EXPECT_EQ(ScaledFontHeight(-3000, 1200, 96), -32768);
}

TEST_F(DialogsTest, SetPrinterWritesSettingsOnClose) {
  fs::remove(directory_ + "Tabulon.ini");
  ModalScript script({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    EXPECT_EQ(dialog->windowTitle(), "Set printer");
    // The dialog has no Cancel button, and leaving it by reject still writes the settings.
    EXPECT_EQ(dialog->ControlAs<QPushButton>(2), nullptr);
    Later(dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
  }});
  Run(cmd::kSetPrinter);
  EXPECT_EQ(SettingsLine(12), "lfHeight=-13");
}

// The font chooser opens on the family and style that the stored face is drawn in; OK without a
// change keeps the stored description, a change is stored.
TEST_F(DialogsTest, FontChooserStartsFromThePrinterFont) {
  // Which face the system draws depends on the fonts installed, so the expected family is asked
  // for and not written down.
  const QFontInfo drawn(FontFromDescription(settings_.PrinterFont));
  // Runs the whole way once: Set printer, the font chooser with the given action, then closing. It
  // is used both without and with a change.
  auto chooseFont = [this](std::function<void(QFontDialog*)> choice) {
    ModalScript script({
        [](QWidget* modal) { ClickLater(AsDialogWindow(modal), 452); },
        [choice](QWidget* modal) {
          auto* chooser = qobject_cast<QFontDialog*>(modal);
          ASSERT_NE(chooser, nullptr);
          choice(chooser);
          Later(chooser, [chooser] { chooser->accept(); });
        },
        [](QWidget* modal) { Later(modal, [modal] { static_cast<QDialog*>(modal)->reject(); }); },
    });
    Run(cmd::kSetPrinter);
    EXPECT_TRUE(script.Finished());
  };
  // This action only looks, so OK confirms an untouched font and the stored face, height and
  // weight have to stay.
  chooseFont([&drawn](QFontDialog* chooser) {
    EXPECT_EQ(chooser->currentFont().family(), drawn.family());
    EXPECT_EQ(QFontInfo(chooser->currentFont()).styleName(), drawn.styleName());
  });
  const session::FontDescription builtIn = session::BuiltInPrinterFont();
  EXPECT_EQ(settings_.PrinterFont.FaceName, builtIn.FaceName);
  EXPECT_EQ(settings_.PrinterFont.Height, builtIn.Height);
  EXPECT_EQ(settings_.PrinterFont.Weight, builtIn.Weight);
  EXPECT_EQ(SettingsLine(12), "lfHeight=-13");

  chooseFont([](QFontDialog* chooser) {
    QFont larger = chooser->currentFont();
    // Set in points, so the height has to be converted; at 96 dpi 20 points are stored as -27,
    // well below the -20 tested.
    larger.setPointSize(20);
    chooser->setCurrentFont(larger);
  });
  // After a real change the stored face is the one the system draws, because that is what the
  // chooser had started from.
  EXPECT_EQ(settings_.PrinterFont.FaceName, drawn.family().toStdString());
  EXPECT_LT(settings_.PrinterFont.Height, -20);
}

// --- About and Help ---

TEST_F(DialogsTest, AboutBoxClosesWithOk) {
  ModalScript script({[](QWidget* modal) {
    auto* dialog = AsDialogWindow(modal);
    EXPECT_EQ(dialog->windowTitle(), "Tabulon for Windows");
    bool version = false;
    bool reports = false;
    for (auto* label : dialog->findChildren<QLabel*>()) {
      // Collected over all the labels, so their order and any others in the box do not matter.
      version |= label->text() == "Tabulon - version 1";
      reports |= label->text() == "Reporting problems: see Help";
    }
    EXPECT_TRUE(version);
    EXPECT_TRUE(reports);
    ClickLater(dialog, 1);
  }});
  EXPECT_TRUE(RunCalculatorCommand(cmd::kAbout, *context_));
  EXPECT_TRUE(script.Finished());
  // The help the maker's lines point to has the section on reporting problems.
  const std::string help = ReadFile(TABULON_HELP_FILE);
  // The section is looked up by its anchor, so a renamed anchor fails here.
  EXPECT_NE(help.find("<a name=\"about\">About this program</a>"), std::string::npos);
  EXPECT_NE(help.find("report a problem"), std::string::npos);
}

TEST_F(DialogsTest, HelpOpensTheDocumentBesideTheProgram) {
  QWidget owner;
  // The help window is created under this widget, which is how the test finds it and how it is
  // removed at the end.
  context_->window = &owner;
  EXPECT_TRUE(RunCalculatorCommand(cmd::kHelp, *context_));
  ASSERT_EQ(messages_.size(), 1u);  // no tabulon.hlp in the directory yet
  // Copied only after the first call, so the same test sees the message without the file and the
  // viewer with it.
  fs::copy_file(TABULON_HELP_FILE, directory_ + "tabulon.hlp");
  RunCalculatorCommand(cmd::kHelp, *context_);
  auto* viewer = owner.findChild<QTextBrowser*>("TabulonHelp");
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->toPlainText().contains("Tabulon"));
  // The count is still one: the second call had nothing to complain about.
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(DialogsTest, HelpWindowGoesBackClosesWithEscOrCtrlWAndUsesTheWindowFont) {
  fs::copy_file(TABULON_HELP_FILE, directory_ + "tabulon.hlp");
  // The font belongs to the whole application, so it is put back at the end for the tests that
  // follow.
  const QFont saved = QApplication::font();
  UseWindowFontEverywhere();
  QWidget owner;
  context_->window = &owner;
  // One pass for each way of closing; the second pass also shows that the window can be opened
  // again after it was deleted.
  for (const QKeyCombination closing : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL, Qt::Key_W)}) {
    RunCalculatorCommand(cmd::kHelp, *context_);
    RunCalculatorCommand(cmd::kHelp, *context_);  // the same window again
    ASSERT_EQ(owner.findChildren<QTextBrowser*>("TabulonHelp").size(), 1);
    // This pointer becomes null when the window is deleted, which a plain pointer would not show.
    QPointer<QWidget> window = owner.findChild<QWidget*>("TabulonHelpWindow");
    ASSERT_TRUE(window);
    auto* viewer = window->findChild<QTextBrowser*>("TabulonHelp");
    auto* back = window->findChild<QPushButton*>("TabulonHelpBack");
    ASSERT_TRUE(viewer != nullptr && back != nullptr);
    EXPECT_EQ(QFontInfo(viewer->font()).family(), "Liberation Sans");
    EXPECT_FALSE(back->isEnabled());
    // Jumping to a section makes the first step that Back can undo; until then the button has to
    // be disabled.
    viewer->setSource(QUrl("#about"));
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(viewer->source().fragment(), "");

    window->activateWindow();
    // A shortcut works only in the active window, so the key has to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(viewer, closing.key(), closing.keyboardModifiers());
    // No event loop runs here, so a delayed deletion has to be carried out by hand before the
    // pointer is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << closing.toCombined();
  }
  // The input dialog as well.
  QString family;
  ModalScript script({[&family](QWidget* modal) {
    // Read inside the step, while the dialog still exists.
    family = QFontInfo(modal->font()).family();
    Later(modal, [modal] { static_cast<QDialog*>(modal)->reject(); });
  }});
  AskText(&owner, "Tabulon listing", "Enter name for listing:", "x", 30);
  EXPECT_EQ(family, "Liberation Sans");
  QApplication::setFont(saved);
}

// The control table's dialog commands and the functions here are the same set: a row without
// a function would do nothing when its button is pressed, a function without a row would never
// be reached.
TEST(CalculatorCommands, OneFunctionForEachDialogCommandOfTheControlTable) {
  // Tries every 16-bit code. The counter is an int because a 16-bit one would wrap to 0 after
  // 0xFFFF and the loop would not end.
  for (int code = 0; code <= 0xFFFF; ++code) {
    const auto command = static_cast<CommandCode>(code);
    // Compared in both directions at once; the code is printed in case they differ.
    EXPECT_EQ(CalculatorCommandFor(command) != nullptr, IsDialogCommand(command)) << code;
  }
}

TEST(DialogTemplates, ControlsOfTheScript) {
  const auto& list = DialogTemplateNamed("LIST");
  EXPECT_EQ(list.caption, "Select list to retrieve");
  // Cancel is the default button here, so Enter alone does not replace the roll.
  EXPECT_EQ(list.FindControl(2)->kind, platform::rc::ControlKind::DefPushButton);
  // Setup's template has no Cancel button, which is why the tests leave that dialog by reject.
  EXPECT_EQ(DialogTemplateNamed("SETUP").FindControl(2), nullptr);
  EXPECT_EQ(DialogTemplateNamed("MACRO").fontSize, 8);
}

}  // namespace
}  // namespace calculator::dialogs
