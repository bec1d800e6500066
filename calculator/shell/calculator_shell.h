#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "calculator/engine/engine.h"
#include "calculator/engine/engine_host.h"
#include "calculator/session/file_places.h"
#include "calculator/session/settings.h"
#include "calculator/tally/tally_roll.h"
#include "platform/rc/resource_script.h"

class QPainter;
class QWidget;

namespace platform {
class Canvas;
}

namespace calculator::shell {

class FullWindow;
class CompactWindow;
class AcceleratorFilter;

inline constexpr std::string_view kProgramCaption = "Tabulon";
inline constexpr std::string_view kBitmapNotFoundMessage = "Bitmap not found - reverting to colour background";

// The program-wide part of the calculator: settings, engine, tally roll and
// the two windows. It is the engine's host and the surface of the tally
// panel, and sends both to the window of the layout in use.
class CalculatorShell final : public EngineHost, public TallyPanelSurface {
 public:
  // Everything beside the program in programDirectory.
  explicit CalculatorShell(std::string programDirectory);
  explicit CalculatorShell(session::FilePlaces places);
  ~CalculatorShell() override;
  CalculatorShell(const CalculatorShell&) = delete;
  CalculatorShell& operator=(const CalculatorShell&) = delete;

  // Start-up up to the main window: built-in printer font, settings, colours,
  // the check of the background bitmap; then the full window is made and shown,
  // with the tally roll kept from the last run put back before its clear line.
  void Start();

  const session::FilePlaces& Places() const { return places_; }
  session::Settings& CurrentSettings() { return settings_; }
  Engine& CalculatorEngine() { return engine_; }
  FullWindow* Full() const { return full_.get(); }
  CompactWindow* Compact() const;
  bool CompactActive() const { return compactActive_; }
  bool ExitFromCompact() const { return exitFromCompact_; }
  const platform::rc::AcceleratorTable& Accelerators() const { return *accelerators_; }

  // The packed colours and the display font that the painting uses.
  QColor DisplayForeground() const;
  QColor DisplayBackground() const;
  QColor CalculatorForeground() const;
  QColor CalculatorBackground() const;
  const QFont& DisplayFont() const { return displayFont_; }

  // Writes the settings file now; the status of the write (0 written).
  int SaveSettings();

  // Shell commands.
  void AcceleratorCommand(int command);
  void SwitchToCompact();
  void CompactClosed();
  void ExitFromCompactLayout();
  void ShowShellMessage(std::string_view text, QWidget* owner = nullptr);

  // The full window is gone: the program ends, keeping the tally roll. Tests replace the ending.
  void SetProgramEnd(std::function<void()> end) { programEnd_ = std::move(end); }
  void ProgramEnds();

  // Writes the roll for the next start when it changed since the start (or removes the kept
  // roll when only a clear line is left); safe to call more than once. 0 or an errno value; a
  // failure is told on standard error once.
  int KeepTallyRoll();
  // Before an ending that the user chose (Exit, Esc, the close box): keeps the roll. When that
  // fails for the first time the user is told why in a message box and false comes back: the
  // program goes on with its lines, so that Tfr. or Save can keep them. A second try ends it.
  bool ReadyToEnd();

  // Called once, when the full window has painted for the first time.
  void SetFirstFrameCallback(std::function<void()> callback) { firstFrame_ = std::move(callback); }
  void FirstFramePainted();

  // Commands that other parts of the program carry out (print, files, dialogs, About, Help);
  // RunShellCommand does nothing for a code that has none.
  void SetShellCommand(CommandCode code, std::function<void(Layout)> command);

  // Copies the display and the tally roll into the windows' screen-reader stand-ins.
  void SyncReadableViews();

  // While a window paints, the panel and the display draw into its painter.
  void BeginPaint(Layout layout, platform::Canvas& panelCanvas);
  void EndPaint();

  // EngineHost
  void SetReadoutText(int controlId, std::string_view text) override;
  void FlashButton(int controlId) override;
  void ShowMessage(std::string_view text) override;
  void RefreshDisplay(Layout layout) override;
  void RunShellCommand(CommandCode code, Layout layout) override;

  // TallyPanelSurface
  Layout ActiveLayout() const override;
  platform::Canvas& PanelCanvas() override;
  TallyScrollBar& PanelScrollBar() override;
  void PanelDrawn() override;

 private:
  QWidget* WindowOf(Layout layout) const;
  // The lines of the kept roll; a damaged file is moved aside with a message, and none come back.
  std::vector<TallyLine> PutBackKeptRoll();

  session::FilePlaces places_;
  // What the kept roll file holds: read at the start, updated whenever the file is written.
  std::vector<TallyLine> rollAtStart_;
  session::Settings settings_;
  Engine engine_;
  const platform::rc::AcceleratorTable* accelerators_ = nullptr;
  QFont displayFont_;
  std::unique_ptr<FullWindow> full_;
  QPointer<CompactWindow> compact_;
  std::unique_ptr<AcceleratorFilter> filter_;
  bool compactActive_ = false;
  bool exitFromCompact_ = false;
  int keepFailureTold_ = 0;  // the errno of the last failure to keep the roll that was told
  bool endingWarned_ = false;
  bool painting_ = false;
  Layout paintingLayout_ = Layout::Full;
  platform::Canvas* paintCanvas_ = nullptr;
  std::unique_ptr<platform::Canvas> idleCanvas_;
  std::map<CommandCode, std::function<void(Layout)>> shellCommands_;
  std::function<void()> programEnd_;
  std::function<void()> firstFrame_;
};

// SIGTERM, SIGINT and SIGHUP end the program the way Exit does, so the tally roll is kept.
// Call after Start.
void EndProgramOnSignals(CalculatorShell& shell);

// The display font: Arial, 18 pixels cell height, weight 600, variable pitch.
QFont MakeDisplayFont();

}  // namespace calculator::shell
