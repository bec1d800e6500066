/*
 * Tests what the calculator exposes to assistive technology. Each test gets a fresh shell in a
 * scratch directory, sends keys or clicks to its windows and checks the roles, names and texts of
 * the accessibility interfaces. Change events reach RecordEvent through an observer and gather in
 * one shared list, which tests search by object and type. The fixture clears that list once the
 * first paint is done, and tests clear it again before a step whose events they count alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "calculator/engine/display_drawing.h"
#include "calculator/shell/calculator_shell.h"
#include "calculator/shell/calculator_windows.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_application.h"
#include "tests/support/scratch_dir.h"

// The calculator as a screen reader sees it: through the accessibility interfaces and the
// change events that the platform bridge would pass on.
namespace calculator::shell {
namespace {

namespace fs = std::filesystem;

// The object is only compared by address, never used, so a record may outlive its widget.
struct SeenEvent {
  QObject* object;
  QAccessible::Event type;
  QString text;  // the inserted text of a text insertion
};

// The list lives outside the fixture because the observer is a plain function that knows nothing
// of the running test. It carries over from one test to the next, so SetUp has to empty it.
std::vector<SeenEvent>& SeenEvents() {
  static std::vector<SeenEvent> events;
  return events;
}

void RecordEvent(QAccessibleEvent& event) {
  QString text;
  // The cast below is valid only for insertions, so the type is tested first. Other events are
  // stored with an empty text.
  if (event.type() == QAccessible::TextInserted)
    text = static_cast<QAccessibleTextInsertEvent&>(event).textInserted();
  SeenEvents().push_back({event.object(), event.type(), text});
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::TestApplication();
    directory_ = scratch_.WithSlash();
    // Message boxes are answered with OK at once, so no test waits for someone to close one.
    platform::ui::SetMessageBoxHook([](const platform::ui::MessageBoxRequest&) { return platform::ui::kIdOk; });
    platform::ui::SetAnnouncementObserver(RecordEvent);
    shell_ = std::make_unique<CalculatorShell>(directory_);
    // The end-of-program action is empty, since the test process goes on after the shell is gone.
    shell_->SetProgramEnd([] {});
    shell_->Start();
    // Rendering into a pixmap makes the window paint without being shown. The first paint brings
    // the clear line onto the roll, so it has to happen before the events are cleared, or its
    // announcement would be counted with those of the keys.
    shell_->Full()->grab();
    QCoreApplication::processEvents();
    SeenEvents().clear();
  }
  void TearDown() override {
    // The shell goes first, while the hook and the observer are still in place for whatever its
    // destruction sets off.
    shell_.reset();
    platform::ui::SetAnnouncementObserver(nullptr);
    platform::ui::SetMessageBoxHook(nullptr);
  }

  // Keys go to the window itself and not to the child that has the focus. Each character is one
  // click, so "12+30=" makes six.
  void Type(QWidget& window, const char* keys) {
    for (const char* k = keys; *k != '\0'; ++k) QTest::keyClick(&window, *k);
  }
  static QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
  }
  static int CountEvents(QObject* object, QAccessible::Event type) {
    int count = 0;
    // The comparison yields 0 or 1, which is added to the count.
    for (const SeenEvent& event : SeenEvents()) count += event.object == object && event.type == type;
    return count;
  }

  test_support::ScratchDir scratch_{"tabulon-a11y-"};
  std::string directory_;
  std::unique_ptr<CalculatorShell> shell_;
};

TEST_F(AccessibilityTest, TheDisplayIsReadAndAnnouncesEveryChange) {
  FullWindow& full = *shell_->Full();
  platform::ui::PaintedText& display = full.ReadableDisplay();
  Type(full, "12+30=");
  QAccessibleInterface* iface = Accessible(&display);
  EXPECT_EQ(iface->role(), QAccessible::StaticText);
  // The name is the value on show and the description says what the element is, so a new value is
  // noticed as a change of name.
  EXPECT_EQ(iface->text(QAccessible::Name), "42");
  EXPECT_EQ(iface->text(QAccessible::Description), "Display");
  ASSERT_NE(iface->textInterface(), nullptr);
  EXPECT_EQ(iface->textInterface()->text(0, iface->textInterface()->characterCount()), "42");
  // It lies over the painted display and is the first stop of the keyboard.
  const platform::Rect painted = calculator::DisplayRect(Layout::Full);
  EXPECT_EQ(display.geometry(), QRect(painted.left, painted.top, painted.Width(), painted.Height()));
  EXPECT_EQ(full.focusWidget(), &display);
  // "1", "12", "30" ("3" and "30"), "42": each new text is announced once.
  EXPECT_EQ(CountEvents(&display, QAccessible::NameChanged), 5);
  // Six keys give five events, because the plus leaves 12 on the display.
  EXPECT_EQ(CountEvents(&display, QAccessible::TextUpdated), 5);

  // The underscore key changes the sign, turning 7 into -7.
  Type(full, "7_");
  EXPECT_EQ(iface->text(QAccessible::Name), "-7");
  Type(full, "c");
  EXPECT_EQ(iface->text(QAccessible::Name), "0");
  // A key that leaves the display as it was announces nothing.
  SeenEvents().clear();
  // The display already reads 0, so this second clear changes no text.
  Type(full, "c");
  EXPECT_EQ(iface->text(QAccessible::Name), "0");
  EXPECT_EQ(CountEvents(&display, QAccessible::NameChanged), 0);
}

TEST_F(AccessibilityTest, TheTallyRollIsReadLineByLineAndNewLinesAreAnnounced) {
  FullWindow& full = *shell_->Full();
  platform::ui::PaintedLines& roll = full.ReadableRoll();
  QAccessibleInterface* iface = Accessible(&roll);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->text(QAccessible::Name), "Tally roll");
  EXPECT_TRUE(iface->state().readOnly);
  EXPECT_TRUE(iface->state().multiLine);
  EXPECT_EQ(roll.geometry(), full.PanelRect());

  Type(full, "12+30=");
  ASSERT_FALSE(roll.Lines().isEmpty());
  EXPECT_EQ(roll.Lines().back(), "= 42");
  EXPECT_TRUE(roll.Lines().contains("+ 30")) << roll.JoinedText().toStdString();
  // The rules under the figures are drawn, not read.
  EXPECT_EQ(roll.Lines(), QStringList({"C 0", "12", "+ 30", "= 42"}));
  QAccessibleTextInterface* text = iface->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), roll.JoinedText());
  int start = 0, end = 0;
  // The caret stands on the newest line, so the line around it is the total. The text may include
  // a line break, hence the trimming.
  EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed(), "= 42");
  // Each appended line was announced as text inserted at the end (the clear line of the first
  // paint came before the keys).
  QString inserted;
  for (const SeenEvent& event : SeenEvents())
    if (event.object == &roll && event.type == QAccessible::TextInserted) inserted += event.text;
  // The line "C 0" was there before the events were cleared, so mid(1) leaves it out. For these
  // keys the expected text is "12", "+ 30" and "= 42", one to a line.
  EXPECT_EQ(inserted.trimmed(), roll.Lines().mid(1).join(QLatin1Char('\n')));

  // Undo takes the last line off again: the text changes other than at its end.
  Type(full, "5+");
  EXPECT_EQ(roll.Lines().back(), "5");
  // Cleared here so that the count below covers the undo alone and not the 5 just added.
  SeenEvents().clear();
  Type(full, "u");
  EXPECT_EQ(roll.Lines().back(), "= 42");
  EXPECT_EQ(CountEvents(&roll, QAccessible::TextUpdated), 1);

  // The arrow keys choose a line, and the caret follows it.
  const int last = roll.CurrentLine();
  // The focus is set before the events are cleared, so that nothing it triggers is counted as a
  // caret move.
  roll.setFocus();
  SeenEvents().clear();
  QTest::keyClick(&roll, Qt::Key_Up);
  EXPECT_EQ(roll.CurrentLine(), last - 1);
  // The caret is a character offset into the joined text, so it is compared with the offset at
  // which the chosen line begins.
  EXPECT_EQ(text->cursorPosition(), roll.OffsetOfLine(last - 1));
  EXPECT_EQ(CountEvents(&roll, QAccessible::TextCaretMoved), 1);
  QTest::keyClick(&roll, Qt::Key_Home);
  EXPECT_EQ(roll.CurrentLine(), 0);
  EXPECT_EQ(iface->text(QAccessible::Value), roll.Lines().front());
}

TEST_F(AccessibilityTest, ChoosingAnOldLineScrollsThePanelToIt) {
  FullWindow& full = *shell_->Full();
  // Eight rounds make the roll longer than the panel can show, so going from one end to the other
  // has to move the view.
  for (int i = 0; i < 8; ++i) Type(full, "1+2=");
  const TallyRoll& engineRoll = shell_->CalculatorEngine().Roll();
  platform::ui::PaintedLines& roll = full.ReadableRoll();
  ASSERT_EQ(roll.Lines().back(), "= 3");
  roll.setFocus();
  QTest::keyClick(&roll, Qt::Key_Home);
  // The engine's roll counts its lines from 1, while the lines that are read count from 0.
  EXPECT_EQ(engineRoll.FirstVisibleLine(), 1);
  // The last line read is the total above the closing double rule.
  QTest::keyClick(&roll, Qt::Key_End);
  EXPECT_EQ(engineRoll.Line(engineRoll.LineCount() - 1).NumberText, "3");
  EXPECT_EQ(engineRoll.FirstVisibleLine(), engineRoll.LineCount() - 10);
}

TEST_F(AccessibilityTest, ButtonsAndReadoutsSayWhatTheyAre) {
  FullWindow& full = *shell_->Full();
  // The caption on the button stays terse while the accessible name spells it out. Controls 82 and
  // 114 have captions that differ only in case, so by ear only their names tell them apart.
  struct Case {
    int id;
    const char* caption;
    const char* name;
  } cases[] = {
      {48, "0", "0"},
      {43, "+", "Plus"},
      {314, "Sq.", "Square"},
      {315, "Rt.", "Square root"},
      {310, "X<>Y", "Exchange X and Y"},
      {311, "M<>Y", "Exchange memory and Y"},
      {300, "Mi", "Memory in"},
      {82, "Pt", "Compute the payment"},
      {114, "pt", "Set the payment"},
      {214, "Tfr.", "Transfer the tally roll to the clipboard"},
      {201, "Set printer", "Set printer"},
  };
  for (const Case& c : cases) {
    auto* button = full.ControlAs<QPushButton>(c.id);
    // A missing control ends the test here, before the pointer is used.
    ASSERT_NE(button, nullptr) << c.id;
    EXPECT_EQ(button->text(), c.caption) << c.id;
    QAccessibleInterface* iface = Accessible(button);
    EXPECT_EQ(iface->role(), QAccessible::Button) << c.id;
    EXPECT_EQ(iface->text(QAccessible::Name), c.name) << c.id;
  }
  // The terse labels, and the read-outs with their registers and values.
  EXPECT_EQ(Accessible(full.Control(420))->text(QAccessible::Name), "Memory");
  EXPECT_EQ(full.ControlAs<QLabel>(420)->text(), "Mem");
  Type(full, "5+");
  full.ControlAs<QPushButton>(300)->click();  // memory in: the total goes to memory
  // Read from the label, so that the name is tested against what is on show; the value itself is
  // checked below.
  const QString memory = full.ControlAs<QLabel>(401)->text();
  EXPECT_EQ(Accessible(full.Control(401))->text(QAccessible::Name), "Memory: " + memory);
  EXPECT_EQ(memory, "5");
  EXPECT_EQ(Accessible(full.Control(404))->text(QAccessible::Name),
            "Payment mode: " + full.ControlAs<QLabel>(404)->text());

  // The compact layout names its own buttons and has its own display and roll.
  full.ControlAs<QPushButton>(900)->click();
  CompactWindow* compact = shell_->Compact();
  ASSERT_NE(compact, nullptr);
  EXPECT_EQ(Accessible(compact->Control(1))->text(QAccessible::Name), "Full window");
  EXPECT_EQ(compact->ControlAs<QPushButton>(1)->text(), "Full");
  EXPECT_EQ(Accessible(compact->Control(209))->text(QAccessible::Name), "Run a macro");
  // Both windows show the state of one engine, so the 5 and the roll carry over from the full
  // layout, and "*2=" goes on from there to 10.
  EXPECT_EQ(Accessible(&compact->ReadableDisplay())->text(QAccessible::Name), "5");
  EXPECT_EQ(compact->ReadableRoll().Lines(), full.ReadableRoll().Lines());
  Type(*compact, "*2=");
  EXPECT_EQ(Accessible(&compact->ReadableDisplay())->text(QAccessible::Name), "10");
}

TEST_F(AccessibilityTest, TabGoesFromTheDisplayThroughTheButtonsToTheRoll) {
  FullWindow& full = *shell_->Full();
  full.show();
  // QApplication::focusWidget finds a widget only in an active window, so the window is shown and
  // activated before the focus is moved.
  QApplication::setActiveWindow(&full);
  full.ReadableDisplay().setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&full, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), full.Control(48));
  // From here on the keys go to whichever widget has the focus, as they would from a real
  // keyboard.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), &full.ReadableDisplay());
  full.Control(207)->setFocus(Qt::OtherFocusReason);  // "Load", the last button
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), &full.ReadableRoll());
}

TEST_F(AccessibilityTest, WindowsAreMainWindowsAndTheRollIsReadFromTheStart) {
  FullWindow& full = *shell_->Full();
  // The clear line of the first paint is read before any key is typed.
  EXPECT_EQ(full.ReadableRoll().Lines(), QStringList({"C 0"}));
  EXPECT_EQ(Accessible(&full)->role(), QAccessible::Window);
  EXPECT_EQ(Accessible(&full)->text(QAccessible::Name), "Tabulon");
  QAccessibleInterface* bar = Accessible(&full.TallyScrollBarWidget());
  EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
  EXPECT_EQ(bar->text(QAccessible::Name), "Scroll the tally roll");

  full.ControlAs<QPushButton>(900)->click();
  CompactWindow* compact = shell_->Compact();
  ASSERT_NE(compact, nullptr);
  EXPECT_EQ(Accessible(compact)->role(), QAccessible::Window);
  // Each layout has a scroll bar of its own, so the name has to be set on both.
  EXPECT_EQ(Accessible(&compact->TallyScrollBarWidget())->text(QAccessible::Name), "Scroll the tally roll");
}

}  // namespace
}  // namespace calculator::shell
