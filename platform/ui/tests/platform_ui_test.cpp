/*
 * Tests dialogs, message boxes, accelerator keys and the canvas, the first and third against one
 * small resource script. Execute and a real message box return only once they are closed, so those
 * tests queue the closing action with a zero timer beforehand, and it runs inside the modal loop.
 * The canvas tests draw into a QImage and read its pixels back.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "platform/rc/resource_script.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qpainter_canvas.h"
#include "platform/ui/qt_application.h"

namespace platform::ui {
namespace {

// Dialog 100 supplies the control kinds and positions, dialog 200 pairs static texts with the
// controls after them, and KEYS mixes virtual keys with characters. The tests expect numbers
// worked out from these coordinates, so a change here has to be carried over to them.
constexpr const char* kScript = R"(
100 DIALOG 10, 20, 160, 90
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Choose"
FONT 10, "Arial"
BEGIN
  LTEXT "&Name && more", -1, 5, 5, 60, 8
  RTEXT "0", 401, 70, 5, 52, 8
  AUTORADIOBUTTON "One", 801, 5, 20, 50, 10, WS_GROUP
  AUTORADIOBUTTON "Two", 802, 5, 30, 50, 10
  AUTOCHECKBOX "Check", 810, 60, 20, 50, 10
  LISTBOX 820, 60, 32, 50, 30
  DEFPUSHBUTTON "&OK", 1, 5, 70, 40, 14
  PUSHBUTTON "Cancel", 2, 50, 70, 40, 14
  PUSHBUTTON "Other", 300, 95, 70, 40, 14, WS_DISABLED
  CONTROL "Box", 830, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 115, 5, 40, 10
  CONTROL "", 840, "MeterBar", 0, 115, 20, 40, 8
  CONTROL "", 850, "Unknown", 0, 115, 30, 40, 8
END

200 DIALOG 0, 0, 160, 90
CAPTION "Labels"
FONT 10, "Arial"
BEGIN
  LTEXT "Name:", -1, 5, 5, 40, 8
  EDITTEXT 100, 50, 5, 100, 12
  LTEXT "Colour", -1, 5, 20, 40, 8
  PUSHBUTTON "", 110, 50, 20, 8, 8
  LTEXT "Save && go:", -1, 5, 35, 40, 8
  EDITTEXT 120, 50, 35, 100, 12
  RTEXT "", 130, 5, 50, 40, 8
  COMBOBOX 140, 50, 50, 100, 40, CBS_DROPDOWN
  LTEXT "Caption", -1, 5, 65, 40, 8
  PUSHBUTTON "Go", 150, 50, 65, 30, 12
END

KEYS ACCELERATORS
BEGIN
  VK_BACK, 8, VIRTKEY
  VK_RETURN, 13, VIRTKEY
  "c", 67
  "C", 67
  "^P", 200
  VK_INSERT, 202, VIRTKEY, CONTROL
  VK_INSERT, 203, VIRTKEY, SHIFT
  "+", 43
END
)";

const rc::ResourceScript& Script() {
  // Parsed once, at first use, and shared. A parse error therefore shows up as a failure of
  // whichever test asks first.
  static const rc::ResourceScript script = [] {
    rc::ParseResult parsed = rc::ParseResourceScript(kScript);
    if (!parsed.script) ADD_FAILURE() << parsed.errorLine << ": " << parsed.errorMessage;
    return parsed.script.value_or(rc::ResourceScript{});
  }();
  return script;
}

class PlatformUi : public ::testing::Test {
 protected:
  // Widgets need an application object; TestApplication stops the program at once if there is
  // none.
  void SetUp() override { TestApplication(); }
  const rc::DialogTemplate& Dialog() { return *Script().FindDialog("100"); }
};

TEST_F(PlatformUi, ControlsAreBuiltAtTwoPixelsPerDialogUnit) {
  DialogWindow window(Dialog(), nullptr);
  // 160 by 90 units at two pixels each.
  EXPECT_EQ(window.size(), QSize(320, 180));
  EXPECT_EQ(window.windowTitle(), "Choose");
  EXPECT_EQ(window.Control(1)->geometry(), QRect(10, 140, 80, 28));
  EXPECT_EQ(window.Control(401)->geometry(), QRect(140, 10, 104, 16));
  // The label's id is -1, which other static texts may share, so it is taken by its place as the
  // first control built.
  auto* label = qobject_cast<QLabel*>(window.Controls().front().widget);
  ASSERT_NE(label, nullptr);
  // In the script "&&" stands for a plain ampersand and the single "&" marks a mnemonic, so
  // neither mark is left in the text.
  EXPECT_EQ(label->text(), "Name & more");
  EXPECT_TRUE(window.ControlAs<QLabel>(401)->alignment() & Qt::AlignRight);
  EXPECT_FALSE(window.Control(300)->isEnabled());
  EXPECT_TRUE(window.ControlAs<QPushButton>(1)->isDefault());
  EXPECT_EQ(window.font().pixelSize(), 13);
  // An id that the template lacks gives null.
  EXPECT_EQ(window.Control(999), nullptr);
}

TEST_F(PlatformUi, ControlsOfNamedClasses) {
  BuildOptions options;
  // The factory sets no position. The geometry expected below, 115, 20, 40, 8 doubled, must
  // therefore come from the builder.
  options.customClasses["MeterBar"] = [](const rc::ControlTemplate&, QWidget* parent) {
    auto* meter = new QLabel(parent);
    meter->setText("meter");
    return meter;
  };
  DialogWindow window(Dialog(), nullptr, WindowKind::Dialog, options);
  // This one is written as a general CONTROL of class BUTTON; its style makes it a check box.
  EXPECT_NE(window.ControlAs<QCheckBox>(830), nullptr);
  ASSERT_NE(window.ControlAs<QLabel>(840), nullptr);
  EXPECT_EQ(window.ControlAs<QLabel>(840)->text(), "meter");
  EXPECT_EQ(window.Control(840)->geometry(), QRect(230, 40, 80, 16));
  // A class that nobody registered still gets a widget in its place, so Control doesn't return
  // null for it.
  ASSERT_NE(window.Control(850), nullptr);
  EXPECT_EQ(window.Control(850)->geometry(), QRect(230, 60, 80, 16));
}

TEST_F(PlatformUi, AStaticTextNamesTheFieldOrBareButtonAfterIt) {
  DialogWindow window(*Script().FindDialog("200"), nullptr);
  auto labelOf = [&](int id) {
    for (const BuiltControl& control : window.Controls())
      if (control.id == id) return control.label;
    // The cast gives both returns the same type, which a lambda with a deduced return type
    // requires.
    return static_cast<QLabel*>(nullptr);
  };
  // The two cases without a buddy differ: 120 has a label that merely isn't a buddy, while 150
  // carries its own text and has no label at all. The checks after the loop tell them apart. Names
  // come without the colon, so "Name:" gives "Name".
  struct Case {
    int id;
    const char* name;
    bool buddy;
  } cases[] = {{100, "Name", true}, {110, "Colour", true}, {120, "Save & go", false}, {150, "Go", false}};
  for (const Case& c : cases) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window.Control(c.id));
    ASSERT_NE(iface, nullptr) << c.id;
    EXPECT_EQ(iface->text(QAccessible::Name), c.name) << c.id;
    QLabel* label = labelOf(c.id);
    // Testing for null first lets a control without a label count as having no buddy.
    EXPECT_EQ(label != nullptr && label->buddy() == window.Control(c.id), c.buddy) << c.id;
  }
  // A label shown with an "&" keeps it: a buddy would have made it a mnemonic.
  EXPECT_EQ(labelOf(120)->text(), "Save & go:");
  EXPECT_EQ(labelOf(150), nullptr);
  // The label's relation reaches screen readers too.
  bool labelled = false;
  // The relation is recognized by the object at its other end, whatever its kind.
  for (const auto& [other, relation] :
       QAccessible::queryAccessibleInterface(window.Control(100))->relations(QAccessible::AllRelations))
    labelled |= other->object() == labelOf(100);
  EXPECT_TRUE(labelled);

  // A label filled in at run time names its combo box's entry field once the dialog shows; a
  // name the program gave stays.
  window.ControlAs<QLabel>(130)->setText("Folder:");
  window.Control(100)->setAccessibleName("Your name");
  // Showing the window triggers showEvent, which names the controls again; label 130 was still
  // empty when the dialog was built.
  window.CreateModeless();
  auto* combo = window.ControlAs<QComboBox>(140);
  // CBS_DROPDOWN makes the combo box editable, so it has an entry field that can carry the name.
  ASSERT_NE(combo->lineEdit(), nullptr);
  EXPECT_EQ(combo->lineEdit()->accessibleName(), "Folder");
  EXPECT_EQ(window.Control(100)->accessibleName(), "Your name");
  window.CloseWindow(kIdCancel);
}

TEST_F(PlatformUi, RadioButtonsOfOneGroupExcludeEachOther) {
  DialogWindow window(Dialog(), nullptr);
  auto* one = window.ControlAs<QRadioButton>(801);
  auto* two = window.ControlAs<QRadioButton>(802);
  // One has to be chosen first: otherwise it would be unchecked at the end without any grouping.
  one->click();
  two->click();
  EXPECT_FALSE(one->isChecked());
  EXPECT_TRUE(two->isChecked());
  // Screen readers announce them as radio buttons, not check boxes.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(one)->role(), QAccessible::RadioButton);
}

TEST_F(PlatformUi, CommandsGoToHandlersThenToTheDefault) {
  DialogWindow window(Dialog(), nullptr);
  int others = 0;
  window.SetCommandHandler(300, [&] { ++others; });
  // The script builds this button disabled, and click() does nothing on a disabled button.
  window.Control(300)->setEnabled(true);
  window.ControlAs<QPushButton>(300)->click();
  EXPECT_EQ(others, 1);
}

TEST_F(PlatformUi, ExecuteReportsTheClosingButtonAndTransfersOnlyOnOk) {
  struct Case {
    const char* what;
    std::function<void(DialogWindow&)> close;
    int result;
    bool transferred;
  };
  // The ways a window can close, with the result and whether the transfer runs. The last one calls
  // CloseWindow directly and so bypasses Ok, which is why nothing is transferred.
  const Case cases[] = {
      {"OK", [](DialogWindow& w) { w.ControlAs<QPushButton>(1)->click(); }, 1, true},
      {"Cancel", [](DialogWindow& w) { w.ControlAs<QPushButton>(2)->click(); }, 2, false},
      {"Esc",
       [](DialogWindow& w) {
         // Sent to the window itself, where QDialog answers Esc by calling reject().
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&w, &esc);
       },
       2, false},
      {"close box", [](DialogWindow& w) { w.close(); }, 2, false},
      {"own id", [](DialogWindow& w) { w.CloseWindow(300); }, 300, false},
  };
  for (const Case& c : cases) {
    DialogWindow window(Dialog(), nullptr);
    bool checked = false;
    window.SetTransferOnOk([&] { checked = window.ControlAs<QCheckBox>(810)->isChecked(); });
    // Ticked before the window runs, so that "checked" turns true exactly when the transfer has
    // read the box.
    window.ControlAs<QCheckBox>(810)->setChecked(true);
    // Queued before Execute blocks; the timer fires as soon as the modal loop runs.
    QTimer::singleShot(0, &window, [&] { c.close(window); });
    EXPECT_EQ(window.Execute(), c.result) << c.what;
    EXPECT_EQ(checked, c.transferred) << c.what;
  }
}

TEST_F(PlatformUi, ValidatorKeepsTheWindowOpen) {
  DialogWindow window(Dialog(), nullptr);
  int attempts = 0;
  // Refuses the first attempt, where 1 > 1 is false, and accepts the second.
  window.SetValidator([&] { return ++attempts > 1; });
  QTimer::singleShot(0, &window, [&] {
    window.ControlAs<QPushButton>(1)->click();
    EXPECT_TRUE(window.isVisible());
    window.ControlAs<QPushButton>(1)->click();
  });
  EXPECT_EQ(window.Execute(), 1);
  // Two clicks and two calls: the validator runs once for each OK.
  EXPECT_EQ(attempts, 2);
}

TEST_F(PlatformUi, ModelessWindowShowsAndCloses) {
  DialogWindow window(Dialog(), nullptr);
  // No path in this test gives -1, so it shows if the signal never came.
  int finished = -1;
  QObject::connect(&window, &QDialog::finished, [&](int id) { finished = id; });
  window.CreateModeless();
  EXPECT_TRUE(window.isVisible());
  // Without Execute there is no return value, so the result arrives through the finished signal.
  window.ControlAs<QPushButton>(2)->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(finished, 2);
}

TEST_F(PlatformUi, MessageBoxHookSeesCaptionTextAndButtons) {
  MessageBoxRequest seen;
  SetMessageBoxHook([&](const MessageBoxRequest& r) {
    // The copy owns its strings and can be checked after ShowMessageBox has returned.
    seen = r;
    return kIdNo;
  });
  EXPECT_EQ(ShowMessageBox(nullptr, "Replace?", "Tabulon", MessageButtons::YesNo), kIdNo);
  EXPECT_EQ(seen.caption, "Tabulon");
  EXPECT_EQ(seen.text, "Replace?");
  EXPECT_EQ(seen.buttons, MessageButtons::YesNo);
  // The hook outlives the test, so it is removed here; the next test needs a real box.
  SetMessageBoxHook(nullptr);
}

TEST_F(PlatformUi, RealMessageBoxAnswersWithTheButtonId) {
  // Runs inside the box's own event loop, where the box is the active modal widget. ASSERT_NE
  // works here because the lambda returns nothing.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Tabulon");
    // A real click takes the path through clickedButton and the search of the choices.
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_EQ(ShowMessageBox(nullptr, "Go on?", "Tabulon", MessageButtons::OkCancel), kIdCancel);
}

TEST_F(PlatformUi, AcceleratorKeys) {
  const rc::AcceleratorTable& table = *Script().FindAcceleratorTable("KEYS");
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    std::optional<int> command;
  };
  // Each row gives a key, its modifiers, the text it carries and the expected command. Ctrl+P has
  // empty text, so its 16 must come from the key. Backspace and Insert match as virtual keys, "c"
  // and "+" as characters, and the keypad modifier makes no difference. Plain P types a character
  // that is not in the table, and Alt+C counts as typing none.
  const Case cases[] = {
      {Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
      {Qt::Key_Return, Qt::NoModifier, "\r", 13},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
      {Qt::Key_Enter, Qt::NoModifier, "\r", 13},
      {Qt::Key_C, Qt::NoModifier, "c", 67},
      {Qt::Key_C, Qt::ShiftModifier, "C", 67},
      {Qt::Key_P, Qt::ControlModifier, "", 200},
      {Qt::Key_P, Qt::NoModifier, "p", std::nullopt},
      {Qt::Key_Insert, Qt::ControlModifier, "", 202},
      {Qt::Key_Insert, Qt::ShiftModifier, "", 203},
      {Qt::Key_Insert, Qt::NoModifier, "", std::nullopt},
      {Qt::Key_Plus, Qt::ShiftModifier, "+", 43},
      {Qt::Key_Plus, Qt::KeypadModifier, "+", 43},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", std::nullopt},
      {Qt::Key_C, Qt::AltModifier, "c", std::nullopt},
  };
  for (const Case& c : cases) {
    QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
    // The key and modifiers are printed on failure, since the loop would otherwise hide which row
    // failed.
    EXPECT_EQ(TranslateAccelerator(table, event), c.command) << c.key << " " << c.modifiers.toInt();
  }
}

TEST_F(PlatformUi, CanvasLinesLeaveOutTheirEndPoint) {
  // The format has no alpha of its own, so pixel() reports opaque colours that compare equal to
  // qRgb.
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner scope ends the painting before any pixel is read.
    QPainter painter(&image);
    QPainterCanvas canvas(painter, QFont());
    canvas.SetPenColor({255, 0, 0});
    // Covers x from 2 to 9.
    canvas.DrawLine(2, 3, 10, 3);
    // Drawn upwards, so the start row 10 is painted and the end row 2 stays white; the run covers
    // rows 3 to 10.
    canvas.DrawLine(15, 10, 15, 2);
    canvas.SetBrushColor({0, 0, 255});
    // The numbers are left, top, right and bottom, the last two outside the fill.
    canvas.FillRect({4, 8, 6, 11});
  }
  EXPECT_EQ(image.pixel(2, 3), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(9, 3), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(10, 3), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(1, 3), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(15, 10), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(15, 3), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(15, 2), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(4, 8), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(5, 10), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(6, 8), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(4, 11), qRgb(255, 255, 255));
}

TEST_F(PlatformUi, CanvasTextIsClippedToItsBox) {
  QImage image(60, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QPainterCanvas canvas(painter, DialogFont("Arial", 10));
    canvas.SetTextColor({0, 0, 0});
    // Eight digits don't fit into 20 pixels, and right alignment pushes the surplus over the left
    // edge, where only clipping stops it.
    canvas.DrawText({10, 0, 30, 20}, "88888888", HorizontalAlign::Right);
  }
  int darkInside = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      // Half brightness is the limit, so the faint edge pixels of smoothed letters don't count as
      // dark.
      const bool dark = qGray(image.pixel(x, y)) < 128;
      // The box holds columns 10 to 29; its right edge, 30, is already outside.
      if (x < 10 || x >= 30) {
        ASSERT_FALSE(dark) << x << "," << y;
      }
      darkInside += dark;
    }
  // Without this check a canvas that drew no text at all would pass.
  EXPECT_GT(darkInside, 10);
}

}  // namespace
}  // namespace platform::ui
