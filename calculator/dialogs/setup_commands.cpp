/*
 * Shows the dialogs for colours, background bitmap and window behaviour, and for the calculation
 * mode. In the setup dialog a chosen colour or bitmap goes straight into the shared settings so
 * that it can be seen at once, while the radio buttons and the check box wait for OK. Closing it
 * any other way therefore reads the settings back from their source. The calculation mode is kept
 * by the engine and goes there directly, without touching the settings.
 */
#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <algorithm>
#include <fstream>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/dialog_resources.h"
#include "platform/files/regular_file.h"
#include "platform/ui/dialog_window.h"

namespace calculator::dialogs {
namespace {

constexpr int kColourRadio = 710;
constexpr int kBitmapRadio = 711;
constexpr int kKeepOnTop = 712;
constexpr int kChangeBitmap = 703;
// No button has this id itself: modes 1 to 8 are added to it, giving 801 to 808.
constexpr int kFirstModeRadio = 800;
// Limits only the file name put into the chooser beforehand; what the user picks is checked by
// StorableBitmapPath instead.
constexpr std::size_t kBitmapNameCapacity = 127;

constexpr std::string_view kBitmapNotFound = "Bitmap not found - reverting to colour background";
constexpr std::string_view kBitmapPathNotStorable =
    "The bitmap's path is longer than 255 characters or holds a line break - the bitmap has not been changed";

struct ColourButton {
  int id;
  SetupColour colour;
};

// Ties each button to the colour it edits. Setup wires the buttons from this table and
// ChooseColour uses it to find the button to repaint, so a new colour needs a row here and a case
// in ColourOf.
constexpr ColourButton kColourButtons[] = {
    {700, SetupColour::DisplayForeground},
    {701, SetupColour::DisplayBackground},
    {704, SetupColour::CalculatorForeground},
    {702, SetupColour::CalculatorBackground},
};

// Returns a reference into the settings, so writing through it changes them. The last case leaves
// the switch so that every path ends in a return.
session::ColourComponents& ColourOf(session::Settings& settings, SetupColour colour) {
  switch (colour) {
    case SetupColour::DisplayForeground: return settings.DisplayForeground;
    case SetupColour::DisplayBackground: return settings.DisplayBackground;
    case SetupColour::CalculatorForeground: return settings.CalculatorForeground;
    case SetupColour::CalculatorBackground: break;
  }
  return settings.CalculatorBackground;
}

// Components and name of one colour, matched exactly: a shade one step away from red gets only its
// hex value.
struct NamedColour {
  std::uint8_t red, green, blue;
  const char* name;
};

// The sixteen colours every colour chooser offers first, by the names people use for them.
constexpr NamedColour kNamedColours[] = {
    {0, 0, 0, "black"},         {255, 255, 255, "white"},   {128, 128, 128, "grey"},
    {192, 192, 192, "light grey"}, {255, 0, 0, "red"},     {128, 0, 0, "dark red"},
    {0, 255, 0, "bright green"}, {0, 128, 0, "green"},     {0, 0, 255, "blue"},
    {0, 0, 128, "dark blue"},    {255, 255, 0, "yellow"},  {128, 128, 0, "olive"},
    {0, 255, 255, "cyan"},       {0, 128, 128, "teal"},    {255, 0, 255, "magenta"},
    {128, 0, 128, "purple"},
};

// A colour as a screen reader reads it: its name with its hex value, or the hex value alone.
QString ColourDescription(const QColor& colour) {
  // HexRgb leaves out transparency, so 10, 20, 30 reads #0A141E.
  const QString hex = colour.name(QColor::HexRgb).toUpper();
  for (const NamedColour& named : kNamedColours) {
    if (colour.red() == named.red && colour.green() == named.green && colour.blue() == named.blue)
      return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(named.name), hex);
  }
  return hex;
}

// The button keeps its size and place and shows its colour as a swatch.
void ShowButtonColour(QAbstractButton* button, const session::ColourComponents& components) {
  if (button == nullptr) return;
  const QColor colour(components.red, components.green, components.blue);
  // Leaves three pixels of the button free on each side, and keeps at least 4 by 4 so that the
  // pixmap is never empty.
  const QSize swatch(std::max(4, button->width() - 6), std::max(4, button->height() - 6));
  QPixmap pixmap(swatch);
  pixmap.fill(colour);
  QPainter painter(&pixmap);
  painter.setPen(QColor(64, 64, 64));
  // A rectangle drawn with a one-pixel pen covers one pixel more than its width and height, hence
  // the minus one to keep the right and bottom edges inside.
  painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
  // Painting has to end before the pixmap is handed to the icon.
  painter.end();
  button->setIcon(QIcon(pixmap));
  button->setIconSize(swatch);
  const QString description = ColourDescription(colour);
  button->setToolTip(description);
  button->setAccessibleDescription(description);
}

// The colour chooser with this button's own table of custom colours.
void ChooseColour(CommandContext& context, platform::ui::DialogWindow* owner, SetupColour colour) {
  // Qt keeps one table of custom colours for the whole program. This button's table is loaded into
  // it before the chooser opens and read back afterwards.
  auto& table = context.session.CustomColours[static_cast<std::size_t>(colour)];
  for (int k = 0; k < kCustomColourCount; ++k) QColorDialog::setCustomColor(k, table[static_cast<std::size_t>(k)]);
  session::ColourComponents& components = ColourOf(context.settings, colour);
  QColorDialog dialog(QColor(components.red, components.green, components.blue), owner);
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  // Read back before the test for OK, so custom colours set up in a cancelled chooser are kept as
  // well.
  for (int k = 0; k < kCustomColourCount; ++k) table[static_cast<std::size_t>(k)] = QColorDialog::customColor(k);
  if (!confirmed) return;
  const QColor chosen = dialog.selectedColor();
  if (!chosen.isValid()) return;
  components.red = static_cast<std::uint16_t>(chosen.red());
  components.green = static_cast<std::uint16_t>(chosen.green());
  components.blue = static_cast<std::uint16_t>(chosen.blue());
  for (const ColourButton& button : kColourButtons) {
    if (button.colour == colour) ShowButtonColour(owner->ControlAs<QAbstractButton>(button.id), components);
  }
  // The new colour takes effect while Setup is still open; closing Setup without OK calls this
  // again after the old values are back.
  if (context.coloursChanged) context.coloursChanged();
  if (owner != nullptr) owner->update();
}

void ChooseBitmap(CommandContext& context, QWidget* owner) {
  QFileDialog dialog(owner, QStringLiteral("Load bitmap"));
  dialog.setNameFilter(QStringLiteral("Bitmap (*.bmp)"));
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const QString preset = ToQString(context.settings.BitmapPath).left(static_cast<int>(kBitmapNameCapacity));
  if (!preset.isEmpty()) {
    const QFileInfo info(preset);
    // A folder that has gone is skipped, but the file name is still offered.
    if (info.dir().exists()) dialog.setDirectory(info.dir());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string chosen = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath().toStdString();
  // The settings file could not give such a path back whole on the next start.
  if (!session::StorableBitmapPath(chosen)) {
    ShowCalculatorMessage(owner, kBitmapPathNotStorable);
    return;
  }
  // Changes only the path. Whether the bitmap is used is decided by the radio button when Setup is
  // confirmed.
  context.settings.BitmapPath = chosen;
}

}  // namespace

// The radio buttons and the check box go through local variables, but colours and the bitmap path
// are changed in the settings by the buttons' handlers. That is why the branch without OK has to
// read everything again.
void Setup(CommandContext& context) {
  session::Settings& settings = context.settings;
  // The transfer record: Colour, Bitmap, Keep on top.
  bool colour = !settings.UseBitmap;
  bool keepOnTop = settings.KeepOnTop;

  platform::ui::DialogWindow dialog(DialogTemplateNamed("SETUP"), context.window);
  dialog.ControlAs<QAbstractButton>(kColourRadio)->setChecked(colour);
  dialog.ControlAs<QAbstractButton>(kBitmapRadio)->setChecked(!colour);
  dialog.ControlAs<QAbstractButton>(kKeepOnTop)->setChecked(keepOnTop);
  for (const ColourButton& button : kColourButtons) {
    // A copy for the handler, which captures it by value and outlives this turn of the loop.
    const SetupColour which = button.colour;
    ShowButtonColour(dialog.ControlAs<QAbstractButton>(button.id), ColourOf(settings, which));
    dialog.SetCommandHandler(button.id, [&context, &dialog, which] { ChooseColour(context, &dialog, which); });
  }
  dialog.SetCommandHandler(kChangeBitmap, [&context, &dialog] { ChooseBitmap(context, &dialog); });
  dialog.SetTransferOnOk([&] {
    colour = dialog.ControlAs<QAbstractButton>(kColourRadio)->isChecked();
    keepOnTop = dialog.ControlAs<QAbstractButton>(kKeepOnTop)->isChecked();
  });

  if (dialog.Execute() == platform::ui::kIdOk) {
    settings.UseBitmap = !colour;
    settings.KeepOnTop = keepOnTop;
    // Without a path the colour background is used without a message; this comes first so that the
    // check for a missing file is not made on an empty path.
    if (settings.BitmapPath.empty()) settings.UseBitmap = false;
    if (settings.UseBitmap && !platform::files::CanReadRegularFile(settings.BitmapPath)) {
      ShowCalculatorMessage(nullptr, kBitmapNotFound);
      settings.UseBitmap = false;
    }
    // Comes after the corrections, so the file does not ask for a bitmap that could not be read
    // just now.
    WriteSettingsOf(context);
  } else {
    if (context.readSettings) {
      context.readSettings();
    } else {
      // Undoes the colours and the bitmap path that were changed while the dialog was open, since
      // no copy of the old values was made.
      session::ReadSettings(settings, context.places.settingsDirectory, context.places.resourceDirectory,
                            [](std::string_view text) { ShowCalculatorMessage(nullptr, text); });
    }
    if (context.coloursChanged) context.coloursChanged();
  }
  // Called after OK and after Cancel, once the settings have their final values.
  if (context.setupClosed) context.setupClosed();
}

// The buttons' states pass through an array that starts with the engine's mode. When OK is not
// pressed the array is unchanged and the same mode is set again.
void CalculationMode(CommandContext& context) {
  std::array<bool, 8> states{};
  const int mode = context.engine.State().DecimalMode;
  // A mode outside 1 to 8 leaves all buttons unchecked and keeps the index within the array.
  if (mode >= 1 && mode <= 8) states[static_cast<std::size_t>(mode - 1)] = true;

  platform::ui::DialogWindow dialog(DialogTemplateNamed("STATUS"), context.window);
  for (int m = 1; m <= 8; ++m)
    dialog.ControlAs<QAbstractButton>(kFirstModeRadio + m)->setChecked(states[static_cast<std::size_t>(m - 1)]);
  // OK is not the default button here, yet Enter confirms, as in any dialog without one.
  for (QKeySequence key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    // The dialog is the parent and deletes the shortcut. Return and the keypad's Enter are
    // different keys in Qt, so each gets its own.
    auto* shortcut = new QShortcut(key, &dialog);
    QObject::connect(shortcut, &QShortcut::activated, &dialog, [&dialog] { dialog.Command(platform::ui::kIdOk, 0); });
  }
  dialog.SetTransferOnOk([&] {
    for (int m = 1; m <= 8; ++m)
      states[static_cast<std::size_t>(m - 1)] = dialog.ControlAs<QAbstractButton>(kFirstModeRadio + m)->isChecked();
  });
  dialog.Execute();
  // The highest checked mode wins, and with none checked the engine's mode is left alone.
  for (int m = 8; m >= 1; --m) {
    if (states[static_cast<std::size_t>(m - 1)]) {
      context.engine.SetDecimalMode(m);
      break;
    }
  }
}

}  // namespace calculator::dialogs
