/*
 * Drives a real calculator shell through its Qt windows and checks display, tally roll, pixels,
 * messages and the files left on disk. A test first prepares a scratch directory, then starts the
 * shell, which is also painted once because some settings take effect only at a paint. Keys and
 * button clicks go to the widgets, and results are read back from the engine, the roll or a
 * rendered image. Restart tests destroy the shell before starting another on the same directory,
 * so that the files carry the state across. Message boxes and the program's end are intercepted,
 * which lets a test continue past both.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calculator/shell/calculator_shell.h"
#include "calculator/shell/calculator_windows.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_application.h"
#include "tests/support/scratch_dir.h"

namespace calculator::shell {
namespace {

namespace fs = std::filesystem;

// The bitmap is taken from here and copied into the scratch directory, so a test that leaves out
// the copy gets the missing-bitmap path.
const fs::path kSourceResources = fs::path(TABULON_RESOURCE_DIR);

// Fixture that gives a test its own directory, records message boxes instead of showing them, and
// counts program ends instead of quitting. Nothing is started in SetUp, because the tests have to
// place their settings, bitmap or roll files before the shell reads them.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs an application object before the first widget is created.
    platform::ui::TestApplication();
    directory_ = scratch_.WithSlash();
    // Answering OK at once keeps a modal box from blocking the run. The hook captures this
    // fixture, so it must be removed before the fixture goes away.
    platform::ui::SetMessageBoxHook([this](const platform::ui::MessageBoxRequest& request) {
      messages_.push_back(request.text);
      EXPECT_EQ(request.caption, "Tabulon");
      return platform::ui::kIdOk;
    });
  }
  void TearDown() override {
    // The shell goes first, while the hook is still installed, so that a message raised during its
    // destruction is recorded too.
    shell_.reset();
    platform::ui::SetMessageBoxHook(nullptr);
  }

  // copy_file throws if the target already exists, so call this once per directory.
  void CopyBackground() { fs::copy_file(kSourceResources / "sandblst.bmp", directory_ + "sandblst.bmp"); }
  void WriteSettingsText(const std::string& content) {
    // Binary mode keeps the \r\n line ends exactly as given; the tests compare the file byte for
    // byte.
    std::ofstream(directory_ + "Tabulon.ini", std::ios::binary) << content;
  }
  std::string SettingsText() {
    std::ifstream in(directory_ + "Tabulon.ini", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Settings as written by default, with some lines replaced.
  std::string DefaultsWith(const std::string& from, const std::string& to) {
    // Builds the text with the session code itself, so the expectations follow the real defaults
    // and format.
    session::Settings s;
    s.PrinterFont = session::BuiltInPrinterFont();
    session::PutDefaults(s, directory_);
    std::string text = session::FormatSettings(s);
    // Replaces the first occurrence only. The text must be present: if find returns npos, replace
    // throws out_of_range and the test fails instead of running with unchanged settings.
    if (!from.empty()) text.replace(text.find(from), from.size(), to);
    return text;
  }
  // Starts a shell on directory_ and paints its full window once. The new shell is constructed
  // before the assignment destroys an old one, so a test that restarts must reset shell_ first, or
  // the old shell would still exist while the new one is built.
  void StartShell() {
    shell_ = std::make_unique<CalculatorShell>(directory_);
    // Set before Start, so that an end of the program is counted from the beginning.
    shell_->SetProgramEnd([this] { ++programEnds_; });
    shell_->Start();
    Paint(*shell_->Full());
  }
  // Renders the window the way the screen would, which runs its paint.
  QImage Paint(QWidget& window) {
    // RGB32 pixels read back fully opaque, which makes them directly comparable with qRgb values.
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Lets events that the paint has queued take effect before the caller looks at the window.
    QCoreApplication::processEvents();
    return image;
  }
  std::string Display() {
    // The engine keeps the sign apart from the digits, so both are joined here to get what a user
    // would read.
    const EngineState& state = shell_->CalculatorEngine().State();
    return (state.DisplayNegative ? "-" : "") + state.DisplayText;
  }
  // Sends the characters as separate key clicks to the given widget, which may be a button as well
  // as a window.
  void Type(QWidget& window, const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) QTest::keyClick(&window, *k);
  }

  test_support::ScratchDir scratch_{"tabulon-shell-"};
  // Ends in a slash, since file names are appended directly. A test may change it before
  // StartShell to point the shell elsewhere.
  std::string directory_;
  std::unique_ptr<CalculatorShell> shell_;
  std::vector<std::string> messages_;
  // Counts over the whole test, across restarts: a second shell that ends brings it to 2.
  int programEnds_ = 0;
};

TEST_F(ShellTest, WindowsAndControlsHaveTheirPixelGeometry) {
  CopyBackground();
  StartShell();
  FullWindow& full = *shell_->Full();
  EXPECT_EQ(full.size(), QSize(644, 224));
  EXPECT_EQ(full.windowTitle(), "Tabulon");
  struct Case {
    int id;
    QRect rect;
  } cases[] = {{48, QRect(342, 154, 64, 24)}, {61, QRect(450, 126, 28, 52)},  {401, QRect(44, 12, 104, 16)},
               {420, QRect(6, 12, 32, 16)},   {201, QRect(14, 192, 74, 18)}, {209, QRect(440, 192, 38, 18)}};
  for (const Case& c : cases) {
    ASSERT_NE(full.Control(c.id), nullptr) << c.id;
    EXPECT_EQ(full.Control(c.id)->geometry(), c.rect) << c.id;
  }
  // The bar takes columns 623 to 632, right up to the paper outline at 633, and is as high as the
  // outlined paper, 172 pixels.
  EXPECT_EQ(full.TallyScrollBarWidget().geometry(), QRect(623, 16, 10, 172));
  // The panel begins one pixel inside the outline at 490,16. Its 170 pixels hold ten rows of 17.
  EXPECT_EQ(full.PanelRect(), QRect(491, 17, 131, 170));

  // Button 900 switches to the compact layout. The compact window does not exist until then, hence
  // the null check before its geometry is read.
  full.ControlAs<QPushButton>(900)->click();
  CompactWindow* compact = shell_->Compact();
  ASSERT_NE(compact, nullptr);
  EXPECT_EQ(compact->size(), QSize(170, 358));
  EXPECT_EQ(compact->Control(209)->geometry(), QRect(80, 304, 76, 22));
  EXPECT_EQ(compact->Control(1)->geometry(), QRect(108, 10, 48, 22));
  EXPECT_EQ(compact->TallyScrollBarWidget().geometry(), QRect(146, 48, 10, 172));
  EXPECT_EQ(compact->PanelRect(), QRect(13, 49, 131, 170));
}

TEST_F(ShellTest, FirstStartWritesDefaultsAndClearsTheCalculator) {
  CopyBackground();
  StartShell();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(SettingsText(), DefaultsWith("", ""));
  EXPECT_TRUE(shell_->CurrentSettings().UseBitmap);
  EXPECT_FALSE(shell_->Full()->BackgroundBitmap().isNull());
  EXPECT_EQ(Display(), "0");
  const TallyRoll& roll = shell_->CalculatorEngine().Roll();
  // Starting clears the calculator, and the clear prints one line on the roll. Line numbers begin
  // at 1.
  ASSERT_EQ(roll.LineCount(), 1);
  EXPECT_EQ(roll.Line(1).OperatorText, "C");
  EXPECT_EQ(shell_->Full()->ControlAs<QLabel>(404)->text(), "Advance");
}

TEST_F(ShellTest, MissingBitmapRevertsToColourWithoutRewritingTheFile) {
  StartShell();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Bitmap not found - reverting to colour background");
  EXPECT_FALSE(shell_->CurrentSettings().UseBitmap);
  // The fallback changes the settings in memory only. The file keeps Yes, so the bitmap is used
  // again once it is back. The line ends on both sides make the search match a whole line.
  EXPECT_NE(SettingsText().find("\r\nUse bitmap=Yes\r\n"), std::string::npos);
}

TEST_F(ShellTest, ReadingAFileDoesNotRewriteItAndStartsInTheFullLayout) {
  CopyBackground();
  // The extra text after the settings would be lost in any rewrite, so finding it again shows that
  // the file was only read. The Yes for the small window must not influence which layout opens.
  const std::string content =
      DefaultsWith("Using Small Window=No", "Using Small Window=Yes") + "Something after the end\r\n";
  WriteSettingsText(content);
  StartShell();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(SettingsText(), content);
  EXPECT_FALSE(shell_->CompactActive());
  EXPECT_TRUE(shell_->Full()->isVisible());
}

TEST_F(ShellTest, RunsWithSettingsInMemoryWhenTheDirectoryCannotBeWritten) {
  // This folder is never created, so the settings file can be neither read nor written. The one
  // message expected concerns the bitmap; the failed writing stays silent.
  directory_ += "missing/";
  StartShell();
  EXPECT_EQ(messages_, std::vector<std::string>{"Bitmap not found - reverting to colour background"});
  EXPECT_EQ(shell_->CurrentSettings().DisplayForeground, (session::ColourComponents{0, 255, 0}));
  // Both layout switches normally write the settings, so they are tried here to show that they
  // work without a file and do not create the folder.
  shell_->Full()->ControlAs<QPushButton>(900)->click();
  ASSERT_NE(shell_->Compact(), nullptr);
  shell_->Compact()->ControlAs<QPushButton>(1)->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell_->Full()->isVisible());
  EXPECT_FALSE(fs::exists(directory_));
  directory_.resize(directory_.size() - std::string("missing/").size());
}

TEST_F(ShellTest, BadSettingsFileIsReportedAndRecreated) {
  CopyBackground();
  // A section heading with no settings below it counts as a damaged file.
  WriteSettingsText("[tabulon]\r\n");
  StartShell();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error in configration file - recreating\nThe old file has been kept as " + directory_ +
                              "Tabulon.ini.damaged");
  EXPECT_EQ(SettingsText(), DefaultsWith("", ""));
  EXPECT_TRUE(fs::exists(directory_ + "Tabulon.ini.damaged"));
}

TEST_F(ShellTest, DamagedKeptRollIsMovedAsideAndTheRollStartsEmpty) {
  CopyBackground();
  WriteSettingsText(DefaultsWith("", ""));
  // The length is passed because the bytes include a zero, at which a plain C string would end.
  const std::string garbage("\x7f\x45\x4c\x46\x02\x01\x00,\xff\xfe\n12,34\n", 15);
  std::ofstream(directory_ + "Tabulon.roll", std::ios::binary) << garbage;
  StartShell();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(directory_ + "Tabulon.roll.damaged"), std::string::npos) << messages_[0];
  // One line means that nothing was salvaged from the damaged roll: the single entry is the clear
  // line of this start.
  ASSERT_EQ(shell_->CalculatorEngine().Roll().LineCount(), 1);
  EXPECT_EQ(shell_->CalculatorEngine().Roll().Line(1).OperatorText, "C");
  std::ifstream kept(directory_ + "Tabulon.roll.damaged", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
  // Nothing typed: no new kept roll, and the copy stays as it was.
  shell_->Full()->ControlAs<QPushButton>(205)->click();
  // Destroying the shell is the last occasion for writing the roll, so the check for the file has
  // to come after it.
  shell_.reset();
  EXPECT_FALSE(fs::exists(directory_ + "Tabulon.roll"));
}

TEST_F(ShellTest, UnreadableBitmapFallsBackAtFirstPaint) {
  // A bare header: byte 14 holds the info header size, 18 the width and 22 the height. The first
  // two bytes stay zero instead of BM, so this is no picture the toolkit could read in place of
  // the palette decoder.
  std::string bitmap(60, '\0');
  bitmap[14] = 40;
  bitmap[18] = 4;
  bitmap[22] = 4;
  bitmap[28] = 24;  // bits per pixel
  std::ofstream(directory_ + "deep.bmp", std::ios::binary) << bitmap;
  WriteSettingsText(DefaultsWith("sandblst.bmp", "deep.bmp"));
  StartShell();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Unable to create Windows bitmap from file\n" + directory_ +
                              "deep.bmp: the bitmap has not 1, 4 or 8 bits per pixel");
  EXPECT_FALSE(shell_->CurrentSettings().UseBitmap);
  // The paint in StartShell ran into the error and switched to the colour; this second one shows
  // the result, the default grey.
  const QImage image = Paint(*shell_->Full());
  EXPECT_EQ(image.pixel(2, 2), qRgb(191, 191, 191));
}

// Pictures that are no palette bitmap are drawn as the toolkit reads them; run-length packed
// palette bitmaps by our own decoder.
TEST_F(ShellTest, OtherPicturesAndPackedBitmapsAreDrawn) {
  const QRgb colour = qRgb(200, 30, 90);
  // The pictures have a single colour, so the expected pixel does not depend on tile size or
  // position.
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(colour);
  ASSERT_TRUE(picture.save(QString::fromStdString(directory_ + "deep.bmp"), "BMP"));
  ASSERT_TRUE(picture.save(QString::fromStdString(directory_ + "photo.png"), "PNG"));
  // 2 by 2, 8 bits, every pixel colour 1: a run of two, end of row, a run of two, end of picture.
  std::string packed(54 + 1024, '\0');
  // The header fields set here are the signature, header size, width, height, planes, bits per
  // pixel and, at byte 30, compression 1 for 8-bit run-length coding. The 1024 bytes after the 54
  // of the headers are 256 palette entries of four bytes, which puts colour 1 at 54+4=58, in the
  // order blue, green, red.
  packed[0] = 'B';
  packed[1] = 'M';
  packed[14] = 40;
  packed[18] = 2;
  packed[22] = 2;
  packed[26] = 1;
  packed[28] = 8;
  packed[30] = 1;
  packed[58] = 90;   // colour 1: blue
  packed[59] = 30;   // green
  packed[60] = static_cast<char>(200);  // red
  // The explicit length 8 keeps the zero bytes that belong to the row and picture end codes.
  packed += std::string("\x02\x01\x00\x00\x02\x01\x00\x01", 8);
  std::ofstream(directory_ + "packed.bmp", std::ios::binary) << packed;
  for (const char* name : {"deep.bmp", "photo.png", "packed.bmp"}) {
    SCOPED_TRACE(name);
    WriteSettingsText(DefaultsWith("sandblst.bmp", name));
    StartShell();
    // The text after << is evaluated only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_TRUE(shell_->CurrentSettings().UseBitmap);
    const QImage image = Paint(*shell_->Full());
    EXPECT_EQ(image.pixel(2, 2), colour);
    // Close to the bottom right corner of the 644 by 224 window, which small pictures reach only
    // by tiling.
    EXPECT_EQ(image.pixel(640, 220), colour);
    // The shell must be gone before the next round writes new settings and starts another one.
    shell_.reset();
    messages_.clear();
  }
  // A file no reader knows is named in the message, with the reason.
  std::ofstream(directory_ + "notes.bmp") << "These are notes, not a picture.\n";
  WriteSettingsText(DefaultsWith("sandblst.bmp", "notes.bmp"));
  StartShell();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Not a valid Windows bitmap file\n" + directory_ +
                              "notes.bmp: it is neither a Windows bitmap nor another kind of picture that can be read");
  EXPECT_FALSE(shell_->CurrentSettings().UseBitmap);
}

TEST_F(ShellTest, KeysInTheFullLayout) {
  CopyBackground();
  StartShell();
  FullWindow& full = *shell_->Full();
  // Control numbers of the keys equal their character codes: 55 is 7, 57 is 9, 61 is = and 67 is
  // C.
  Type(full, "12+3");
  EXPECT_EQ(Display(), "3");
  QTest::keyClick(&full, Qt::Key_Return);
  EXPECT_EQ(Display(), "15");
  // A flashed button comes up again by itself.
  auto released = [&full](int id) {
    // The wait runs the event loop until the button is up, because the release happens later and
    // needs events to be processed. Five seconds is the limit, not the usual delay.
    QPushButton* button = full.ControlAs<QPushButton>(id);
    return QTest::qWaitFor([button] { return !button->isDown(); }, 5000);
  };
  // Checked directly after the key, before any event processing could release the button.
  EXPECT_TRUE(full.ControlAs<QPushButton>(61)->isDown());  // Enter flashes "="
  EXPECT_TRUE(released(61));
  Type(full, "7");
  EXPECT_TRUE(full.ControlAs<QPushButton>(55)->isDown());
  EXPECT_TRUE(released(55));
  QTest::keyClick(&full, Qt::Key_Backspace);
  EXPECT_EQ(Display(), "0");
  // Neither Backspace nor the earlier keys may leave a button looking pressed.
  for (const platform::ui::BuiltControl& control : full.Controls()) {
    if (auto* button = qobject_cast<QPushButton*>(control.widget)) {
      EXPECT_FALSE(button->isDown()) << control.id;
    }
  }
  // Keys go to the calculator even while a button has the focus.
  full.Control(900)->setFocus();
  // The keys are sent to button 900 itself. They must reach the engine without triggering that
  // button, so the compact window still must not exist afterwards.
  Type(*full.Control(900), "4*2=");
  EXPECT_EQ(Display(), "8");
  EXPECT_EQ(shell_->Compact(), nullptr);
  // A click feeds the button's own command.
  full.ControlAs<QPushButton>(67)->click();
  EXPECT_EQ(Display(), "0");
  full.ControlAs<QPushButton>(57)->click();
  EXPECT_EQ(Display(), "9");
}

TEST_F(ShellTest, SmallThenFullWritesTheSettingsTwice) {
  CopyBackground();
  StartShell();
  const std::string before = SettingsText();
  shell_->Full()->ControlAs<QPushButton>(900)->click();
  EXPECT_TRUE(shell_->CompactActive());
  EXPECT_FALSE(shell_->Full()->isVisible());
  ASSERT_NE(shell_->Compact(), nullptr);
  EXPECT_TRUE(shell_->Compact()->isVisible());
  // The first of the two writes: only the layout line differs from the defaults.
  EXPECT_EQ(SettingsText(), DefaultsWith("Using Small Window=No", "Using Small Window=Yes"));

  CompactWindow& compact = *shell_->Compact();
  Paint(compact);
  Type(compact, "12+3=");
  EXPECT_EQ(Display(), "15");
  const TallyRoll& roll = shell_->CalculatorEngine().Roll();
  ASSERT_GE(roll.LineCount(), 2);
  // The sum is followed by a closing double rule, so the result is on the last line but one.
  EXPECT_EQ(roll.Line(roll.LineCount() - 1).NumberText, "15");

  compact.ControlAs<QPushButton>(1)->click();
  // Handles what the click has queued before the state of both windows is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(shell_->CompactActive());
  EXPECT_TRUE(shell_->Full()->isVisible());
  // The second write restores the No, which makes the file identical to the one before the switch.
  EXPECT_EQ(SettingsText(), before);
  EXPECT_EQ(programEnds_, 0);
}

TEST_F(ShellTest, EscClosesTheCompactLayoutLikeFull) {
  CopyBackground();
  StartShell();
  shell_->Full()->ControlAs<QPushButton>(900)->click();
  // In this layout Esc leads back to the full window; in the full layout the same key ends the
  // program.
  QTest::keyClick(shell_->Compact(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shell_->CompactActive());
  EXPECT_TRUE(shell_->Full()->isVisible());
  EXPECT_NE(SettingsText().find("Using Small Window=No"), std::string::npos);
}

TEST_F(ShellTest, ExitFromTheCompactLayoutKeepsYes) {
  CopyBackground();
  StartShell();
  shell_->Full()->ControlAs<QPushButton>(900)->click();
  shell_->Compact()->ControlAs<QPushButton>(205)->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(programEnds_, 1);
  // Exit differs from the way back through button 1 or Esc: the file is left at Yes, and the shell
  // remembers that it ended from here.
  EXPECT_TRUE(shell_->ExitFromCompact());
  EXPECT_EQ(SettingsText(), DefaultsWith("Using Small Window=No", "Using Small Window=Yes"));
  // Destruction must not write No afterwards, so the file is compared once more.
  shell_.reset();
  EXPECT_EQ(SettingsText(), DefaultsWith("Using Small Window=No", "Using Small Window=Yes"));

  // The next start opens the full layout.
  StartShell();
  EXPECT_FALSE(shell_->CompactActive());
  EXPECT_TRUE(shell_->Full()->isVisible());
  EXPECT_EQ(shell_->Compact(), nullptr);
}

TEST_F(ShellTest, ExitAndEscInTheFullLayoutEndWithoutWriting) {
  CopyBackground();
  WriteSettingsText(DefaultsWith("Next file slot=1", "Next file slot=7"));
  const std::string before = SettingsText();
  StartShell();
  // Memory now says 3 and the file 7. Any writing of the settings at the end would show up as a
  // changed file.
  shell_->CurrentSettings().NextFileSlot = 3;
  shell_->Full()->ControlAs<QPushButton>(205)->click();
  EXPECT_EQ(programEnds_, 1);
  EXPECT_FALSE(shell_->Full()->isVisible());
  shell_.reset();
  EXPECT_EQ(SettingsText(), before);

  StartShell();
  QTest::keyClick(shell_->Full(), Qt::Key_Escape);
  // The count includes the Exit of the first shell, so this second end makes it 2.
  EXPECT_EQ(programEnds_, 2);
  EXPECT_EQ(SettingsText(), before);
}

// A data folder that cannot be written: the first Exit says why, once, and leaves the program
// running with its roll, so that Tfr. or Save can still keep it; the next Exit ends it.
TEST_F(ShellTest, ARollThatCannotBeKeptStaysForASecondTry) {
  CopyBackground();
  WriteSettingsText(DefaultsWith("", ""));
  // A regular file takes the place of a parent folder. Creating anything below it fails with "Not
  // a directory" whatever rights the user has, so the test also works for root.
  std::ofstream(directory_ + "blocked") << "a file where a folder should be";
  session::FilePlaces places;
  places.settingsDirectory = directory_;
  // Only the data folder is unusable; settings and bitmap are found as usual, which leaves the
  // roll as the sole cause of a message.
  places.resourceDirectory = directory_;
  places.dataDirectory = directory_ + "blocked/tabulon/";
  shell_ = std::make_unique<CalculatorShell>(places);
  shell_->SetProgramEnd([this] { ++programEnds_; });
  shell_->Start();
  Paint(*shell_->Full());
  Type(*shell_->Full(), "2+3=");

  ::testing::internal::CaptureStderr();
  shell_->Full()->ControlAs<QPushButton>(205)->click();  // Exit
  EXPECT_EQ(programEnds_, 0);
  EXPECT_TRUE(shell_->Full()->isVisible());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Not a directory"), std::string::npos) << messages_[0];
  EXPECT_NE(messages_[0].find("Tfr. or Save"), std::string::npos) << messages_[0];
  // The six lines are the clear, 2, +3, a rule, =5 and a double rule; the failed Exit has removed
  // none.
  EXPECT_EQ(shell_->CalculatorEngine().Roll().Lines().size(), 6u);

  QTest::keyClick(shell_->Full(), Qt::Key_Escape);
  EXPECT_EQ(programEnds_, 1);
  shell_.reset();  // the last try, at the program's very end, is not told again
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(messages_.size(), 1u);
  const std::string line = "tabulon: cannot keep the tally roll in " + directory_ + "blocked/tabulon/Tabulon.roll: Not a directory\n";
  // Exact equality shows that the three attempts produced one line on stderr in total.
  EXPECT_EQ(told, line);
}

// Esc, Exit and the close box end the program at once; the roll is kept for the next start.
TEST_F(ShellTest, TheTallyRollSurvivesTheEndOfTheProgram) {
  CopyBackground();
  WriteSettingsText(DefaultsWith("Next file slot=1", "Next file slot=4"));
  const std::string settingsBefore = SettingsText();
  // Joins operator and number so that a roll can be compared as a list of strings. An entry
  // without an operator begins with a blank, as in " 2".
  const auto rollTexts = [this] {
    std::vector<std::string> texts;
    for (const TallyLine& line : shell_->CalculatorEngine().Roll().Lines())
      texts.push_back(line.OperatorText + line.NumberText);
    return texts;
  };
  const std::vector<std::string> firstRun = {"C0", " 2", "+3", " ____________", "=5", " ============"};

  StartShell();
  Type(*shell_->Full(), "2+3=");
  Type(*shell_->Full(), "9");  // an entry in the display: the next start does not bring it back
  // The 9 has not been printed yet, so the roll is the same as before it was typed.
  ASSERT_EQ(rollTexts(), firstRun);
  QTest::keyClick(shell_->Full(), Qt::Key_Escape);
  EXPECT_EQ(programEnds_, 1);
  shell_.reset();
  EXPECT_TRUE(fs::exists(directory_ + "Tabulon.roll"));
  EXPECT_EQ(SettingsText(), settingsBefore);  // the settings file is not written at the end

  // The next start puts the lines back before its own clear line; display and registers start afresh.
  StartShell();
  std::vector<std::string> expected = firstRun;
  // Six kept lines and the clear line of the new start make seven.
  expected.push_back("C0");
  EXPECT_EQ(rollTexts(), expected);
  EXPECT_EQ(Display(), "0");
  EXPECT_EQ(shell_->CalculatorEngine().State().PendingOperator, ' ');
  // After a start the bar stands at the last line, so the restored lines count towards its range.
  EXPECT_EQ(shell_->Full()->TallyScrollBarWidget().value(), static_cast<int>(expected.size()));
  // Ending again without a new line leaves the kept roll as it is: no clear line piles up.
  shell_->Full()->ControlAs<QPushButton>(205)->click();
  shell_.reset();
  StartShell();
  // Still seven lines: the clear line of the second start was not saved, and the third start adds
  // its own.
  EXPECT_EQ(rollTexts(), expected);

  // From the compact layout as well.
  Type(*shell_->Full(), "7");
  shell_->Full()->ControlAs<QPushButton>(900)->click();
  ASSERT_NE(shell_->Compact(), nullptr);
  Type(*shell_->Compact(), "+");
  shell_->Compact()->ControlAs<QPushButton>(205)->click();
  shell_.reset();
  StartShell();
  // at() counts from 0. Positions 0 to 5 hold the first run, 6 the clear line, which is now kept
  // because new lines follow it, and 7 the entry typed before the switch of layouts.
  EXPECT_EQ(rollTexts().at(expected.size()), " 7");

  // No listing file was touched, and the settings file still has its 28 lines.
  EXPECT_FALSE(fs::exists(directory_ + "Listing.1"));
  EXPECT_FALSE(fs::exists(directory_ + "Listing.4"));
  const std::string settings = SettingsText();
  EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 28);
}

TEST_F(ShellTest, SigtermEndsTheProgramAndKeepsTheRoll) {
  CopyBackground();
  StartShell();
  // Must come before raise: without a handler, SIGTERM would kill the test process itself.
  EndProgramOnSignals(*shell_);
  Type(*shell_->Full(), "4+");
  Type(*shell_->Full(), "1=");
  ASSERT_EQ(::raise(SIGTERM), 0);
  // The end arrives through the event loop and not inside raise, so the check is repeated while
  // events are processed.
  QTRY_COMPARE(programEnds_, 1);
  EXPECT_TRUE(fs::exists(directory_ + "Tabulon.roll"));
}

TEST_F(ShellTest, FullLayoutPixels) {
  // A plain background gives every uncovered pixel a known colour, which a bitmap would not.
  WriteSettingsText(DefaultsWith("Use bitmap=Yes", "Use bitmap=No"));
  StartShell();
  Type(*shell_->Full(), "12");
  const QImage image = Paint(*shell_->Full());
  const QRgb background = qRgb(191, 191, 191), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255),
             shadow = qRgb(128, 128, 128), green = qRgb(0, 255, 0);
  EXPECT_EQ(image.pixel(2, 2), background);
  // The sunken frame of the display: shadow on the top and left, light on the bottom and right.
  EXPECT_EQ(image.pixel(336, 8), shadow);
  EXPECT_EQ(image.pixel(337, 9), shadow);
  EXPECT_EQ(image.pixel(483, 20), white);
  EXPECT_EQ(image.pixel(400, 31), white);
  // The ring between frame and display in the display colour, then the display.
  EXPECT_EQ(image.pixel(338, 10), black);
  EXPECT_EQ(image.pixel(340, 13), black);
  // Counts pixels of exactly the display colour near the display's right end. The threshold is
  // loose because the shape of the figures depends on the font.
  int lit = 0;
  for (int x = 440; x < 479; ++x)
    for (int y = 11; y < 29; ++y) lit += image.pixel(x, y) == green;
  EXPECT_GT(lit, 20) << "the figures 12 in the display colour";
  // The read-outs in the display colours, a label in the calculator's foreground.
  EXPECT_EQ(image.pixel(46, 14), black);
  // The tally paper, white inside a black line.
  EXPECT_EQ(image.pixel(490, 100), black);
  EXPECT_EQ(image.pixel(495, 185), white);
  EXPECT_EQ(image.pixel(633, 100), black);
  // The first column right of the outline shows the background again, so the paper does not spill
  // over its 144 pixels.
  EXPECT_EQ(image.pixel(634, 100), background);
  EXPECT_EQ(image.pixel(636, 100), white);  // the light edge of the panel's sunken frame
  EXPECT_EQ(image.pixel(637, 100), white);
  EXPECT_EQ(image.pixel(486, 100), shadow);
}

// A label wider than its cell reaches left into the gap before the panel instead of being cut.
TEST_F(ShellTest, WideOperatorLabelsAreNotCut) {
  WriteSettingsText(DefaultsWith("Use bitmap=Yes", "Use bitmap=No"));
  StartShell();
  TallyRoll& roll = shell_->CalculatorEngine().Roll();
  // The lines are appended to the roll directly, which gives a label of the wanted width without
  // the keys that would lead to it.
  roll.AppendTallyLine("2M+", "5.00", false, 5);
  roll.AppendTallyLine("+", "1", false, 1);
  const QImage image = Paint(*shell_->Full());
  // Counts black pixels in columns 476 to 485, just left of the panel's frame. A row is 17 pixels
  // high and the first starts at y 17, so row 1 covers 34 to 50.
  const auto inkLeftOfPanel = [&image](int row) {
    int ink = 0;
    for (int x = 476; x < 486; ++x)
      for (int y = 17 + 17 * row; y < 34 + 17 * row; ++y) ink += image.pixel(x, y) == qRgb(0, 0, 0);
    return ink;
  };
  // The clear line takes row 0, which puts the wide label in row 1 and the short one in row 2.
  ASSERT_EQ(roll.LineCount(), 3);
  EXPECT_GT(inkLeftOfPanel(1), 0) << "the 2 of 2M+";
  EXPECT_EQ(inkLeftOfPanel(2), 0);
  // Row 2 shows plain background in the gap, so the room for wide labels is not painted over where
  // it is not needed.
  EXPECT_EQ(image.pixel(480, 17 + 17 * 2 + 8), qRgb(191, 191, 191));
}

TEST_F(ShellTest, BitmapIsTiledFromTheTopLeft) {
  CopyBackground();
  StartShell();
  const QImage image = Paint(*shell_->Full());
  const QImage tile = shell_->Full()->BackgroundBitmap().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(tile.size(), QSize(64, 64));
  // The remainder by 64 gives the matching point of the tile: 70,3 falls on 6,3 and 640,220 on
  // 0,28.
  for (QPoint p : {QPoint(0, 0), QPoint(5, 60), QPoint(70, 3), QPoint(130, 130), QPoint(640, 220)})
    EXPECT_EQ(image.pixel(p), tile.pixel(p.x() % 64, p.y() % 64)) << p.x() << "," << p.y();
}

TEST_F(ShellTest, CompactLayoutPixels) {
  CopyBackground();
  // Blue tells the display apart from the black outline of the paper. The searched text has to
  // match the written settings to the letter and space.
  WriteSettingsText(DefaultsWith("Display backgound=  0,  0,  0", "Display backgound=  0,  0,128"));
  StartShell();
  shell_->Full()->ControlAs<QPushButton>(900)->click();
  const QImage image = Paint(*shell_->Compact());
  EXPECT_EQ(image.pixel(14, 226), qRgb(0, 0, 128));    // display
  EXPECT_EQ(image.pixel(12, 48), qRgb(0, 0, 0));       // paper outline
  EXPECT_EQ(image.pixel(20, 200), qRgb(255, 255, 255));  // paper
  EXPECT_EQ(image.pixel(8, 44), qRgb(128, 128, 128));  // frame shadow
}

TEST_F(ShellTest, KeepOnTopAppliesAtFirstPaint) {
  CopyBackground();
  WriteSettingsText(DefaultsWith("Keep on top=No", "Keep on top=Yes"));
  StartShell();
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell_->Full()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Qt hides a widget when its window flags change, so the window has to be shown again after the
  // hint is set.
  EXPECT_TRUE(shell_->Full()->isVisible());
}

TEST_F(ShellTest, ScrollBarFollowsTheRoll) {
  CopyBackground();
  StartShell();
  FullWindow& full = *shell_->Full();
  for (int i = 0; i < 14; ++i) Type(full, "1+");
  const TallyRoll& roll = shell_->CalculatorEngine().Roll();
  QScrollBar& bar = full.TallyScrollBarWidget();
  EXPECT_EQ(bar.minimum(), 1);
  EXPECT_EQ(bar.maximum(), roll.LineCount());
  // At rest the bar's value is the last visible line, not the first, so at the end of the roll it
  // equals the line count.
  EXPECT_EQ(bar.value(), roll.LineCount());
  bar.triggerAction(QAbstractSlider::SliderPageStepSub);
  // Ten rows are visible, so the first is the line count less 9, and a page moves ten further up.
  // With 25 lines that gives 6; with 15 it would be -4 and is held at 1.
  EXPECT_EQ(roll.FirstVisibleLine(), std::max(1, roll.LineCount() - 9 - 10));
}

// Where the scroll bar's thumb is drawn, in the bar's coordinates.
QRect ThumbRect(QScrollBar& bar) {
  // The bar's own initStyleOption is protected, so the option is filled by hand. The style needs
  // range, position and page step to place the thumb.
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.orientation = bar.orientation();
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = bar.sliderPosition();
  option.sliderValue = bar.value();
  option.singleStep = bar.singleStep();
  option.pageStep = bar.pageStep();
  option.upsideDown = bar.invertedAppearance();
  return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
}

TEST_F(ShellTest, ScrollBarThumbDragClickAndWheel) {
  CopyBackground();
  StartShell();
  FullWindow& full = *shell_->Full();
  for (int i = 0; i < 30; ++i) Type(full, "1+");
  const TallyRoll& roll = shell_->CalculatorEngine().Roll();
  QScrollBar& bar = full.TallyScrollBarWidget();
  // The first of the ten lines shown when the panel stands at the end of the roll.
  const int newestFirst = roll.LineCount() - 9;
  ASSERT_EQ(roll.FirstVisibleLine(), newestFirst);

  // A click on the thumb, without a move, leaves the panel where it was (the bar's position is
  // then the last visible line, which a release would take for the first).
  for (int i = 0; i < 5; ++i) bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  ASSERT_EQ(roll.FirstVisibleLine(), newestFirst - 5);
  QPoint thumb = ThumbRect(bar).center();
  QTest::mousePress(&bar, Qt::LeftButton, {}, thumb);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, thumb);
  EXPECT_EQ(roll.FirstVisibleLine(), newestFirst - 5);
  // The value again names the last visible line: five up from the end, it is the line count less
  // 5.
  EXPECT_EQ(bar.value(), roll.LineCount() - 5);
  for (int i = 0; i < 5; ++i) bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(roll.FirstVisibleLine(), newestFirst);
  // Scrolling has moved the thumb, so its centre must be looked up again before the next press.
  thumb = ThumbRect(bar).center();

  // A drag moves the thumb; paints during the drag leave it there and the panel as it was. The
  // position where the thumb is let go becomes the panel's first line.
  QTest::mousePress(&bar, Qt::LeftButton, {}, thumb);
  QTest::mouseMove(&bar, QPoint(thumb.x(), thumb.y() - 60));
  const int dragged = bar.value();
  // Leaves enough lines below for the wheel test further down; otherwise its downward turn would
  // stop at the end of the roll and not move by the full amount.
  ASSERT_LE(dragged + QApplication::wheelScrollLines(), roll.LineCount() - 9);
  Paint(full);
  EXPECT_EQ(bar.value(), dragged);
  EXPECT_EQ(roll.FirstVisibleLine(), newestFirst);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(thumb.x(), thumb.y() - 60));
  EXPECT_EQ(roll.FirstVisibleLine(), dragged);
  Paint(full);
  // After a drag the value stays the first visible line where the thumb was dropped; the paint
  // must not turn it back into the last visible one.
  EXPECT_EQ(bar.value(), dragged);

  // Turning the wheel towards the user over the bar, and over the panel, scrolls down by lines.
  const int lines = QApplication::wheelScrollLines();
  auto turn = [](QWidget& target, QPoint at, int delta) {
    // An angle of 120 is one notch of a usual wheel, and a negative one turns towards the user.
    // The pixel distance is left empty, so the angle has to decide.
    QWheelEvent wheel(at, target.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&target, &wheel);
  };
  turn(bar, QPoint(5, 80), -120);
  EXPECT_EQ(roll.FirstVisibleLine(), dragged + lines);
  // Over the panel the window itself receives the turn. One notch back must cancel the one made
  // over the bar.
  turn(full, full.PanelRect().center(), 120);
  EXPECT_EQ(roll.FirstVisibleLine(), dragged);
}

}  // namespace
}  // namespace calculator::shell
