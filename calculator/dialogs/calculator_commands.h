#pragma once

#include <QColor>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "calculator/dialogs/print_service.h"
#include "calculator/engine/command_codes.h"
#include "calculator/engine/engine.h"
#include "calculator/session/file_places.h"
#include "calculator/session/settings.h"

class QPrinter;
class QWidget;

// The calculator's commands that open dialogs or touch files and the
// clipboard: listings, printing, clipboard, setup, calculation mode, macros,
// About and Help. The windows hand each such command to RunCalculatorCommand.
namespace calculator::dialogs {

inline constexpr std::string_view kCaption = "Tabulon";
inline constexpr int kCustomColourCount = 16;

// The four colours of the Setup dialog, in the order of their custom tables.
enum class SetupColour { DisplayForeground, DisplayBackground, CalculatorForeground, CalculatorBackground };

// What these commands keep for the whole run.
class DialogSession {
 public:
  DialogSession();
  ~DialogSession();
  DialogSession(const DialogSession&) = delete;
  DialogSession& operator=(const DialogSession&) = delete;

  // The name of the current listing: offered when saving, set by a load, used by Print.
  std::string ListingName;

  // The custom colours of the colour chooser, one table for each colour button.
  std::array<std::array<QColor, kCustomColourCount>, 4> CustomColours;

  // The printer chosen in "Set printer" (the system's default at first).
  QPrinter& Printer();

  // The print job's dialogs; tests replace them.
  PrintService Printing;

 private:
  std::unique_ptr<QPrinter> printer_;
};

struct CommandContext {
  Engine& engine;
  session::Settings& settings;
  session::FilePlaces places;  // settings, listings, bitmap and help
  DialogSession& session;
  QWidget* window = nullptr;  // the calculator window of the layout in use
  Layout layout = Layout::Full;

  // Writes the settings file; 0 when written. Empty: written from `settings`.
  std::function<int()> writeSettings;
  // Reads the settings file back into `settings`. Empty: read with the usual message.
  std::function<void()> readSettings;
  // The colours in `settings` changed: brushes and repaint.
  std::function<void()> coloursChanged;
  // The Setup dialog closed: the full window repaints as at its first paint.
  std::function<void()> setupClosed;
};

// Runs a command that the control table gives to the dialog commands; false for any other code.
bool RunCalculatorCommand(CommandCode code, CommandContext& context);

// The function that carries out a dialog command; nullptr for any other code.
using CalculatorCommand = void (*)(CommandContext& context);
CalculatorCommand CalculatorCommandFor(CommandCode code);

// The commands one by one.
void ClearTallyRoll(CommandContext& context);
void LoadListing(CommandContext& context);
void PrintTallyRoll(CommandContext& context);
void SetPrinter(CommandContext& context);
void CopyDisplay(CommandContext& context);
void TransferTallyRoll(CommandContext& context);
void PasteText(CommandContext& context);
void Setup(CommandContext& context);
void CalculationMode(CommandContext& context);
void DefineMacros(CommandContext& context);
void RunMacro(CommandContext& context);
void ShowAbout(QWidget* owner);
// Opens "tabulon.hlp" from the resource directory in a help viewer.
void ShowHelp(QWidget* owner, const std::string& resourceDirectory);
// Message boxes, input dialogs, the help window and the toolkit's own dialogs take the
// calculator windows' font family instead of the desktop's.
void UseWindowFontEverywhere();
// The toolkit's colour chooser and file dialog keep custom colours and recent folders for this
// run only, instead of in a settings file of their own under the user's configuration folder.
void KeepToolkitStateInMemory();

// Helpers shared by the commands.
int WriteSettingsOf(CommandContext& context);
void ShowCalculatorMessage(QWidget* owner, std::string_view text);

}  // namespace calculator::dialogs
