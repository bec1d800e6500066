/*
 * Ties the calculator's engine and tally roll to its two windows and looks after start, saving and
 * ending. Keys come in through an event filter and go to the engine, whose drawing and readout
 * calls come back to the shell and are sent on to a window. The flags for painting and for the
 * compact layout decide which window, canvas and scroll bar a call reaches, so they must be set
 * before anything is redrawn. Endings pass through one routine that keeps the roll, comparing it
 * with what the kept file is known to hold.
 */
#include "calculator/shell/calculator_shell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "calculator/engine/display_drawing.h"
#include "calculator/resources/tabulon_resources.h"
#include "calculator/shell/calculator_windows.h"
#include "calculator/shell/painting.h"
#include "calculator/tally/kept_roll.h"
#include "platform/canvas/null_canvas.h"
#include "platform/files/regular_file.h"
#include "platform/ui/key_translation.h"
#include "platform/ui/message_box.h"

namespace calculator::shell {

// Keys are offered to the accelerator table before the dialog sees them, so
// that Enter, the digits and the operators reach the calculator in either
// window instead of moving the focus. Modal dialogs keep their own keys.
class AcceleratorFilter final : public QObject {
 public:
  explicit AcceleratorFilter(CalculatorShell& shell) : shell_(shell) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || QApplication::activeModalWidget() != nullptr) return false;
    QWidget* window = widget->window();
    // Keys pressed in windows other than these two go on to their own widgets.
    if (window != shell_.Full() && window != shell_.Compact()) return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    // The table is asked first, so a key it defines wins over the same key in DesktopKey.
    if (const auto command = platform::ui::TranslateAccelerator(shell_.Accelerators(), key)) {
      shell_.AcceleratorCommand(*command);
      return true;
    }
    return DesktopKey(key, window);
  }

 private:
  // Keys a Linux desktop user expects, besides the table's own: F1 for Help, Ctrl+C and Ctrl+V
  // for Copy and Paste (which the table gives to Ctrl+Insert and Shift+Insert).
  bool DesktopKey(const QKeyEvent& key, QWidget* window) {
    // The keypad flag is dropped because the tests below compare the modifiers for equality.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_F1 && modifiers == Qt::NoModifier) {
      shell_.RunShellCommand(cmd::kHelp, window == shell_.Compact() ? Layout::Compact : Layout::Full);
      return true;
    }
    if (modifiers != Qt::ControlModifier) return false;
    if (key.key() == Qt::Key_C) {
      shell_.AcceleratorCommand(cmd::kCopy);
      return true;
    }
    if (key.key() == Qt::Key_V) {
      shell_.AcceleratorCommand(cmd::kPaste);
      return true;
    }
    return false;
  }


  CalculatorShell& shell_;
};

namespace {

// Red is in the lowest byte: a packed value of 0x00FF8000 gives red 0, green 128 and blue 255.
QColor Packed(const session::ColourComponents& colour) {
  const std::uint32_t packed = session::PackColour(colour);
  return QColor(static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                static_cast<int>((packed >> 16) & 0xFF));
}

}  // namespace

namespace {

// The handler only writes a byte into a pipe; the event loop reads it and ends the program.
int signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
  // write may change errno, and the code that the signal interrupted may be about to read it.
  const int saved = errno;
  const char byte = 1;
  // When the pipe is full the byte is lost, which does no harm: the bytes already waiting wake the
  // event loop.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void EndProgramOnSignals(CalculatorShell& shell) {
  if (shell.Full() == nullptr) return;
  // A later call reuses the pipe. Non-blocking ends keep the handler from stalling and let the
  // reading loop below stop once the pipe is empty.
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // The notifier lives as long as the shell's full window.
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, shell.Full());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [&shell, notifier] {
    char byte = 0;
    // Several signals may have left several bytes; all are taken out in one go.
    while (::read(signalPipe[0], &byte, 1) > 0) {
    }
    notifier->deleteLater();  // the program ends: one ending is enough
    // ReadyToEnd is not asked here, so a roll that cannot be kept does not hold up an ending by
    // signal.
    shell.ProgramEnds();
  });
  // The handlers go in last, when the pipe and its reader are in place.
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // System calls that can be restarted carry on after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

QFont MakeDisplayFont() {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  // A cell height of 18 pixels: Arial's em is about 0.89 of its cell.
  font.setPixelSize(16);
  font.setWeight(QFont::DemiBold);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  font.setFixedPitch(false);
  return font;
}

CalculatorShell::CalculatorShell(std::string programDirectory)
    : CalculatorShell(session::PlacesBesideProgram(programDirectory)) {}

// The engine gets a reference to the shell before the accelerators, the idle canvas and the
// windows exist, so its constructor must not call back for them.
CalculatorShell::CalculatorShell(session::FilePlaces places)
    : places_(std::move(places)),
      engine_(*this),
      accelerators_(TabulonResources().FindAcceleratorTable("TABULON")),
      displayFont_(MakeDisplayFont()),
      idleCanvas_(std::make_unique<platform::NullCanvas>()),
      programEnd_([] { QCoreApplication::quit(); }) {
  if (accelerators_ == nullptr) std::abort();  // the resource script is part of the program
}

// Takes things down against the order of use: first no more keys come in, then the roll loses its
// surface so that it cannot draw into windows being deleted. The compact window goes before the
// full window that was given to it as owner. The application object may already be gone, hence the
// test.
CalculatorShell::~CalculatorShell() {
  if (filter_ && QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(filter_.get());
  engine_.Roll().SetSurface(nullptr);
  delete compact_.data();
  full_.reset();
}

void CalculatorShell::Start() {
  settings_.PrinterFont = session::BuiltInPrinterFont();
  settings_.MacroNames = {};
  settings_.MacroKeys = {};
  compactActive_ = false;
  exitFromCompact_ = false;
  // An installed copy makes its directories under the user's home; without them it runs on
  // with settings in memory, as with any directory it cannot write.
  if (places_.installed) session::MakeFilePlaces(places_);
  session::ReadSettings(settings_, places_.settingsDirectory, places_.resourceDirectory,
                        [this](std::string_view message) { ShowShellMessage(message); });
  // An empty path turns the bitmap off without a message; only a path that cannot be read is
  // reported.
  if (settings_.BitmapPath.empty()) settings_.UseBitmap = false;
  if (settings_.UseBitmap && !platform::files::CanReadRegularFile(settings_.BitmapPath)) {
    ShowShellMessage(kBitmapNotFoundMessage);
    settings_.UseBitmap = false;
  }
  // The window's constructor takes its colours from the settings, so they must be read and
  // corrected by now.
  full_ = std::make_unique<FullWindow>(*this);
  rollAtStart_ = PutBackKeptRoll();
  // The lines go in before the roll is given this shell to draw through; SyncReadableViews then
  // copies them to the screen-reader views.
  engine_.Roll().ReplaceLines(rollAtStart_);
  engine_.Roll().SetSurface(this);
  SyncReadableViews();
  filter_ = std::make_unique<AcceleratorFilter>(*this);
  QCoreApplication::instance()->installEventFilter(filter_.get());
  // Shown last, because the first paint adds the clear line, which belongs after the lines put
  // back.
  full_->CreateModeless();
}

std::vector<TallyLine> CalculatorShell::PutBackKeptRoll() {
  const std::string path = KeptRollPath(places_.dataDirectory);
  KeptRollRead kept = ReadKeptRoll(path);
  if (kept.file != KeptRollStatus::Damaged) return std::move(kept.lines);
  // The damaged file is moved away because a later KeepTallyRoll may write to the same path.
  const session::KeptAside aside = session::KeepDamagedFile(path);
  if (aside.status == 0) {
    ShowShellMessage("The kept tally roll " + path + " could not be read. It has been kept as " + aside.path +
                     " and the tally roll starts empty.");
  } else {
    ShowShellMessage("The kept tally roll " + path + " could not be read, nor be kept as " + aside.path + ": " +
                     std::strerror(aside.status) +
                     ". The tally roll starts empty and replaces that file when it is kept at the end.");
  }
  // The empty list also becomes rollAtStart_, so the comparison at the end starts from nothing.
  return {};
}

CompactWindow* CalculatorShell::Compact() const { return compact_.data(); }

QColor CalculatorShell::DisplayForeground() const { return Packed(settings_.DisplayForeground); }
QColor CalculatorShell::DisplayBackground() const { return Packed(settings_.DisplayBackground); }
QColor CalculatorShell::CalculatorForeground() const { return Packed(settings_.CalculatorForeground); }
QColor CalculatorShell::CalculatorBackground() const { return Packed(settings_.CalculatorBackground); }

int CalculatorShell::SaveSettings() {
  // The layout flag is copied at the moment of writing, so callers change compactActive_ before
  // they save.
  settings_.CompactActive = compactActive_;
  return session::WriteSettings(settings_, places_.settingsDirectory);
}

void CalculatorShell::AcceleratorCommand(int command) {
  engine_.FeedAcceleratorCommand(static_cast<std::uint16_t>(command), compactActive_);
}

// Does nothing before Start or while a compact window exists. The full window is only hidden: it
// stays the owner and goes on receiving readout texts.
void CalculatorShell::SwitchToCompact() {
  if (!full_ || compact_) return;
  full_->hide();
  auto* compact = new CompactWindow(*this, *full_);
  // The finished handler below deletes the window, so closing must not delete it as well.
  compact->setAttribute(Qt::WA_DeleteOnClose, false);
  compact_ = compact;
  compact->SyncReadableViews();
  // Together with compact_ this makes PanelScrollBar choose the new window's bar, so both are set
  // before the redraw.
  compactActive_ = true;
  // Paints leave the scroll bar alone, so the new window's bar is set here.
  engine_.Roll().RedrawTallyPanel(engine_.Roll().FirstVisibleLine(), true);
  SaveSettings();
  QObject::connect(compact, &QDialog::finished, compact, [this, compact] {
    compact->deleteLater();
    // The test keeps an old window's closing from clearing a newer one.
    if (compact_ == compact) CompactClosed();
  });
  compact->CreateModeless();
}

void CalculatorShell::CompactClosed() {
  compact_ = nullptr;
  compactActive_ = false;
  // When the program is ending, saving here would record the compact layout as inactive, and the
  // full window would come back into view.
  if (exitFromCompact_) return;
  SaveSettings();
  if (full_) {
    full_->show();
    full_->activateWindow();
    TallyRoll& roll = engine_.Roll();
    roll.RedrawTallyPanel(roll.FirstVisibleLine(), true);
  }
}

void CalculatorShell::ExitFromCompactLayout() {
  if (!ReadyToEnd()) return;
  // Set before the windows go, so that a CompactClosed arriving during the ending returns early.
  exitFromCompact_ = true;
  if (compact_) compact_->hide();
  if (full_) full_->CloseWindow(platform::ui::kIdCancel);
  ProgramEnds();
}

bool CalculatorShell::ReadyToEnd() {
  const int status = KeepTallyRoll();
  if (status == 0 || endingWarned_ || !full_) return true;
  // Set before the box opens, so an ending asked for while it is up is not met with a second
  // warning.
  endingWarned_ = true;
  ShowShellMessage("The tally roll cannot be kept in " + places_.dataDirectory + ": " + std::strerror(status) +
                       ".\nUse Tfr. or Save to keep it, then exit again.",
                   full_.get());
  return false;
}

void CalculatorShell::ProgramEnds() {
  // Needed for endings that skip ReadyToEnd, such as signals. The result is ignored because
  // KeepTallyRoll reports a failure itself.
  KeepTallyRoll();
  if (programEnd_) programEnd_();
}

int CalculatorShell::KeepTallyRoll() {
  if (!full_) return 0;  // not started: there is no roll of this run
  const std::vector<TallyLine>& lines = engine_.Roll().Lines();
  const std::string path = KeptRollPath(places_.dataDirectory);
  int status = 0;
  switch (ActionAtEnd(rollAtStart_, lines)) {
    case KeptRollAction::Leave: return 0;
    case KeptRollAction::Write:
      // A data folder that cannot be made gives the real cause, not the missing file's.
      status = session::MakePrivateDirectories(places_.dataDirectory);
      if (status == 0) status = WriteKeptRoll(path, lines);
      break;
    case KeptRollAction::Remove: status = RemoveKeptRoll(path); break;
  }
  if (status != 0) {
    // The windows may be going away: standard error is the one place sure to be seen.
    if (keepFailureTold_ != status) {
      std::fprintf(stderr, "tabulon: cannot keep the tally roll in %s: %s\n", path.c_str(), std::strerror(status));
    }
    keepFailureTold_ = status;
    return status;
  }
  // After a success a new failure counts as untold, and the lines just kept become the ones to
  // compare with next time.
  keepFailureTold_ = 0;
  rollAtStart_ = lines;
  return 0;
}

// The full window calls this at the end of each paint; once the callback is taken, later calls
// return at once.
void CalculatorShell::FirstFramePainted() {
  if (!firstFrame_) return;
  // Run once, outside the paint that reports it.
  std::function<void()> callback = std::move(firstFrame_);
  // A moved-from std::function may still hold something, so it is emptied explicitly.
  firstFrame_ = nullptr;
  QTimer::singleShot(0, [callback] { callback(); });
}

void CalculatorShell::ShowShellMessage(std::string_view text, QWidget* owner) {
  // With no active window the owner stays null.
  if (owner == nullptr) owner = QApplication::activeWindow();
  platform::ui::ShowMessageBox(owner, text, kProgramCaption);
}

void CalculatorShell::SetShellCommand(CommandCode code, std::function<void(Layout)> command) {
  shellCommands_[code] = std::move(command);
}

// Only the address of the canvas is kept, so EndPaint must come before the painting window's
// canvas goes out of scope.
void CalculatorShell::BeginPaint(Layout layout, platform::Canvas& panelCanvas) {
  painting_ = true;
  paintingLayout_ = layout;
  paintCanvas_ = &panelCanvas;
}

void CalculatorShell::EndPaint() {
  painting_ = false;
  paintCanvas_ = nullptr;
}

QWidget* CalculatorShell::WindowOf(Layout layout) const {
  if (layout == Layout::Compact) return compact_.data();
  return full_.get();
}

// Readouts are set in the full window whichever layout is in use. The accessible name is made from
// the label's text, so it is renewed after the text changes.
void CalculatorShell::SetReadoutText(int controlId, std::string_view text) {
  if (!full_) return;
  if (auto* label = full_->ControlAs<QLabel>(controlId)) {
    label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    full_->NameReadout(controlId);
  }
}

void CalculatorShell::FlashButton(int controlId) {
  if (full_) full_->Flash(controlId);
}

void CalculatorShell::ShowMessage(std::string_view text) { ShowShellMessage(text); }

void CalculatorShell::SyncReadableViews() {
  if (full_) full_->SyncReadableViews();
  if (compact_) compact_->SyncReadableViews();
}

void CalculatorShell::RefreshDisplay(Layout layout) {
  SyncReadableViews();
  // A window that is painting draws the display at the end of its paint.
  if (painting_ && paintingLayout_ == layout) return;
  if (QWidget* window = WindowOf(layout)) {
    const platform::Rect r = calculator::DisplayRect(layout);
    // update only queues a paint, so several refreshes in a row can end in one.
    window->update(r.left, r.top, r.Width(), r.Height());
  }
}

void CalculatorShell::RunShellCommand(CommandCode code, Layout layout) {
  // Exit from the full layout is handled here and never looked up in the table. ReadyToEnd may
  // refuse it, and then the window stays open.
  if (code == cmd::kExit && layout == Layout::Full) {
    if (!ReadyToEnd()) return;
    if (full_) full_->CloseWindow(platform::ui::kIdCancel);
    ProgramEnds();
    return;
  }
  auto command = shellCommands_.find(code);
  if (command != shellCommands_.end()) command->second(layout);
}

Layout CalculatorShell::ActiveLayout() const {
  // A window that is painting draws its own layout, even when compactActive_ already names the
  // other one.
  if (painting_) return paintingLayout_;
  return compactActive_ ? Layout::Compact : Layout::Full;
}

platform::Canvas& CalculatorShell::PanelCanvas() {
  if (painting_ && paintCanvas_ != nullptr) return *paintCanvas_;
  // Outside a paint the roll's drawing goes to the null canvas; PanelDrawn then queues the paint
  // that really shows it.
  return *idleCanvas_;
}

TallyScrollBar& CalculatorShell::PanelScrollBar() {
  const Layout layout = ActiveLayout();
  if (layout == Layout::Compact && compact_) return compact_->ScrollPort();
  // Needs the full window, which holds because the roll has this surface only between Start and
  // the destructor.
  return full_->ScrollPort();
}

void CalculatorShell::PanelDrawn() {
  // Queuing an update from inside a paint would make each paint ask for another.
  if (painting_) return;
  SyncReadableViews();
  auto* window = static_cast<CalculatorWindow*>(
      ActiveLayout() == Layout::Compact ? static_cast<CalculatorWindow*>(compact_.data())
                                        : static_cast<CalculatorWindow*>(full_.get()));
  // The rectangle reaches 16 pixels further left than the panel, since wide labels may be drawn
  // there and must be cleared too.
  if (window != nullptr) window->update(window->PanelPaintRect());
}

}  // namespace calculator::shell
