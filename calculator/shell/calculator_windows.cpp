#include "calculator/shell/calculator_windows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>

#include "calculator/engine/control_table.h"
#include "calculator/engine/display_drawing.h"
#include "calculator/resources/tabulon_resources.h"
#include "calculator/shell/accessible_names.h"
#include "calculator/shell/background_bitmap.h"
#include "calculator/shell/painting.h"
#include "platform/ui/qpainter_canvas.h"

namespace calculator::shell {
namespace {

using platform::ui::kClicked;

const platform::rc::DialogTemplate& LayoutTemplate(std::string_view name) {
  const platform::rc::DialogTemplate* dialog = TabulonResources().FindDialog(name);
  if (dialog == nullptr) std::abort();  // the resource script is part of the program
  return *dialog;
}

platform::Color ToColor(const QColor& c) {
  return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
          static_cast<std::uint8_t>(c.blue())};
}

QScrollBar* MakeTallyScrollBar(QWidget* parent, const PanelGeometry& geometry) {
  auto* bar = new QScrollBar(Qt::Vertical, parent);
  bar->setObjectName(QString::number(geometry.scrollBarId));
  bar->setGeometry(geometry.scrollBar.left, geometry.scrollBar.top, geometry.scrollBar.Width(),
                   geometry.scrollBar.Height());
  bar->setSingleStep(1);
  bar->setPageStep(10);
  bar->setRange(0, 0);
  return bar;
}

ScrollCode ScrollCodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollCode::LineDown;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollCode::PageDown;
    case QAbstractSlider::SliderMove:
      return ScrollCode::ThumbTrack;
    default:
      return ScrollCode::Other;
  }
}

constexpr int kFlashMilliseconds = 90;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What the terse buttons do, shown when the mouse rests on them.
void PutButtonTips(platform::ui::DialogWindow& window) {
  for (const ControlEntry& entry : ControlTable()) {
    if (entry.tip.empty()) continue;
    if (auto* button = window.ControlAs<QPushButton>(entry.id)) button->setToolTip(FromUtf8(entry.tip));
  }
}

// Buttons and labels keep their captions on the screen and get names that say what they do.
void NameControls(platform::ui::DialogWindow& window) {
  for (const platform::ui::BuiltControl& control : window.Controls()) {
    const std::string_view name = ControlAccessibleName(control.id);
    if (!name.empty()) control.widget->setAccessibleName(FromUtf8(name));
  }
}

// Screen readers take a dialog for a passing question; the calculator's two windows are its
// main windows and are read as such.
QAccessibleInterface* CalculatorWindowAccessible(const QString&, QObject* object) {
  auto* window = dynamic_cast<CalculatorWindow*>(object);
  if (window == nullptr) return nullptr;
  return new QAccessibleWidget(window, QAccessible::Window);
}

void ReadAsMainWindow(CalculatorWindow& window) {
  static const bool installed = [] {
    QAccessible::installFactory(CalculatorWindowAccessible);
    return true;
  }();
  (void)installed;
  // An interface made while the dialog part of the window was being built calls it a dialog.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&window);
  if (made != nullptr && made->role() != QAccessible::Window)
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// How far a text may reach left beyond its cell of the tally panel.
constexpr int kCellOverflow = 16;

// The tally panel's drawing: a text wider than its cell (a three-character label such as "2M+"
// in the narrow operator cell) reaches left into the gap before the cell, on the cell's colour,
// instead of being cut.
class TallyPanelCanvas final : public platform::Canvas {
 public:
  TallyPanelCanvas(platform::Canvas& canvas, const QFontMetrics& metrics) : canvas_(canvas), metrics_(metrics) {}

  void SetPenColor(platform::Color color) override { canvas_.SetPenColor(color); }
  void SetBrushColor(platform::Color color) override {
    brush_ = color;
    canvas_.SetBrushColor(color);
  }
  void SetTextColor(platform::Color color) override { canvas_.SetTextColor(color); }
  void FillRect(const platform::Rect& rect) override { canvas_.FillRect(rect); }
  void DrawLine(int x1, int y1, int x2, int y2) override { canvas_.DrawLine(x1, y1, x2, y2); }
  void DrawImage(int x, int y, const platform::ImageView& image) override { canvas_.DrawImage(x, y, image); }
  void DrawText(const platform::Rect& box, std::string_view text, platform::HorizontalAlign align) override {
    const int overflow = std::min(kCellOverflow, metrics_.horizontalAdvance(FromUtf8(text)) - box.Width());
    if (overflow <= 0 || align != platform::HorizontalAlign::Right) {
      canvas_.DrawText(box, text, align);
      return;
    }
    canvas_.SetBrushColor(brush_);
    canvas_.FillRect({box.left - overflow, box.top, box.left, box.bottom});
    canvas_.DrawText({box.left - overflow, box.top, box.right, box.bottom}, text, align);
  }

 private:
  platform::Canvas& canvas_;
  QFontMetrics metrics_;
  platform::Color brush_ = platform::kWhite;
};

}  // namespace

void ScrollBarPort::SetRange(int minimum, int maximum) {
  // An empty roll gives the range 1 to 0: the bar is then disabled.
  bar_.setEnabled(maximum >= minimum);
  bar_.setRange(minimum, std::max(minimum, maximum));
}

void ScrollBarPort::SetPosition(int position) { bar_.setValue(position); }

int ScrollBarPort::Position() const { return bar_.value(); }

CalculatorWindow::CalculatorWindow(CalculatorShell& shell, const platform::rc::DialogTemplate& dialog,
                                   QWidget* owner, calculator::Layout layout)
    : platform::ui::DialogWindow(dialog, owner, platform::ui::WindowKind::TopLevel),
      shell_(shell),
      layout_(layout),
      scrollBar_(MakeTallyScrollBar(this, PanelGeometryFor(layout))),
      scrollPort_(*scrollBar_),
      readableDisplay_(new platform::ui::PaintedText(this, FromUtf8(kDisplayDescription))),
      readableRoll_(new platform::ui::PaintedLines(this, FromUtf8(kTallyRollName))) {
  setWindowIcon(QApplication::windowIcon());
  ReadAsMainWindow(*this);
  scrollBar_->setAccessibleName(FromUtf8(kTallyScrollBarName));
  PutButtonTips(*this);
  NameControls(*this);
  for (int id = 401; id <= 408; ++id) NameReadout(id);
  const platform::Rect display = calculator::DisplayRect(layout);
  readableDisplay_->setGeometry(display.left, display.top, display.Width(), display.Height());
  readableRoll_->setGeometry(PanelRect());
  // Tab goes from the display through the buttons in their order to the tally roll; the display
  // has the focus first, so a screen reader reads each result as it changes.
  QWidget* previous = readableDisplay_;
  for (const platform::ui::BuiltControl& control : Controls()) {
    if (control.widget->focusPolicy() == Qt::NoFocus) continue;
    QWidget::setTabOrder(previous, control.widget);
    previous = control.widget;
  }
  QWidget::setTabOrder(previous, readableRoll_);
  QWidget::setTabOrder(readableRoll_, scrollBar_);
  readableDisplay_->setFocus();
  readableRoll_->onLineChosen = [this](int line) {
    // Brings the chosen line (1-based in the roll) into the panel's ten rows.
    TallyRoll& roll = shell_.CalculatorEngine().Roll();
    if (line < 0 || line >= static_cast<int>(readLineNumbers_.size())) return;
    const int number = readLineNumbers_[static_cast<std::size_t>(line)];
    int first = roll.FirstVisibleLine();
    if (number < first) first = number;
    if (number > first + kPanelRows - 1) first = number - (kPanelRows - 1);
    if (first != roll.FirstVisibleLine()) roll.RedrawTallyPanel(first, true);
  };
  ConnectScrollBar();
}

void CalculatorWindow::ConnectScrollBar() {
  // Line and page steps act as they happen. Dragging the thumb only moves the thumb; where it is
  // let go becomes the panel's first line. A press and release without a move changes nothing.
  connect(scrollBar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
    const ScrollCode code = ScrollCodeOf(action);
    if (code != ScrollCode::ThumbTrack) shell_.CalculatorEngine().Roll().ScrollTallyPanel(code);
  });
  connect(scrollBar_, &QAbstractSlider::sliderPressed, this, [this] { positionAtPress_ = scrollBar_->value(); });
  connect(scrollBar_, &QAbstractSlider::sliderReleased, this, [this] {
    if (scrollBar_->value() == positionAtPress_) return;
    shell_.CalculatorEngine().Roll().ScrollTallyPanel(ScrollCode::ThumbPosition);
  });
  // The bar's own wheel handling would move the thumb as a drag does, which scrolls nothing.
  scrollBar_->installEventFilter(this);
}

bool CalculatorWindow::ScrollByWheel(const QWheelEvent& event) {
  constexpr int kNotch = 120;  // eighths of a degree in one step of a common mouse wheel
  const int turn = event.angleDelta().y();
  if (turn == 0 || !scrollBar_->isEnabled()) return false;
  wheelRemainder_ += turn;
  const int notches = wheelRemainder_ / kNotch;
  wheelRemainder_ -= notches * kNotch;
  const int lines = notches * QApplication::wheelScrollLines();
  // Turning the wheel away from the user scrolls towards the older lines.
  const auto action = lines > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
  for (int i = 0; i < std::abs(lines); ++i) scrollBar_->triggerAction(action);
  return true;
}

bool CalculatorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollBar_ && event->type() == QEvent::Wheel) {
    ScrollByWheel(*static_cast<QWheelEvent*>(event));
    return true;
  }
  return platform::ui::DialogWindow::eventFilter(watched, event);
}

void CalculatorWindow::wheelEvent(QWheelEvent* event) {
  if (PanelRect().contains(event->position().toPoint()) && ScrollByWheel(*event)) {
    event->accept();
    return;
  }
  platform::ui::DialogWindow::wheelEvent(event);
}

QRect CalculatorWindow::PanelRect() const {
  const PanelGeometry& g = PanelGeometryFor(layout_);
  return QRect(g.operatorX, g.firstRowTop, g.numberX + g.numberWidth - g.operatorX, g.rowPitch * kPanelRows);
}

QRect CalculatorWindow::PanelPaintRect() const { return PanelRect().adjusted(-kCellOverflow, 0, 0, 0); }

void CalculatorWindow::SyncReadableViews() {
  const Engine& engine = shell_.CalculatorEngine();
  readableDisplay_->SetText(FromUtf8(calculator::DisplayedText(engine.State())));
  const std::vector<TallyLine>& lines = engine.Roll().Lines();
  QStringList texts;
  readLineNumbers_.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!IsReadTallyLine(lines[i])) continue;
    texts.push_back(FromUtf8(TallyLineText(lines[i])));
    readLineNumbers_.push_back(static_cast<int>(i) + 1);
  }
  readableRoll_->SetLines(texts);
}

void CalculatorWindow::NameReadout(int controlId) {
  if (auto* readout = ControlAs<QLabel>(controlId))
    readout->setAccessibleName(FromUtf8(ReadoutAccessibleName(controlId, readout->text().toStdString())));
}

void CalculatorWindow::ApplyStackingOrder() {
  const bool onTop = shell_.CurrentSettings().KeepOnTop;
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
  // Changing the flag re-creates the native window, which must not happen inside a paint.
  QTimer::singleShot(0, this, [this, onTop] {
    const QPoint place = pos();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    move(place);
    if (visible) show();
  });
}

void CalculatorWindow::PaintDisplayAndPanel(QPainter& painter) {
  platform::ui::QPainterCanvas displayCanvas(painter, shell_.DisplayFont());
  DrawDisplay(displayCanvas, layout_, shell_.CalculatorEngine().State(), ToColor(shell_.DisplayBackground()),
              ToColor(shell_.DisplayForeground()));
  TallyRoll& roll = shell_.CalculatorEngine().Roll();
  // The roll draws through the shell into this paint's canvas. A paint leaves the scroll bar
  // alone: paints come while the thumb is dragged, and the thumb must stay where it is taken.
  roll.RedrawTallyPanel(roll.FirstVisibleLine(), false);
}

FullWindow::FullWindow(CalculatorShell& shell)
    : CalculatorWindow(shell, LayoutTemplate("TABULON"), nullptr, calculator::Layout::Full) {
  SetCommandHandler(cmd::kSmall, [this] { shell_.SwitchToCompact(); });
  SetCommandHandler(cmd::kMacro, [this] { shell_.RunShellCommand(cmd::kMacro, calculator::Layout::Full); });
  SetCommandHandler(cmd::kAbout, [this] { shell_.RunShellCommand(cmd::kAbout, calculator::Layout::Full); });
  SetCommandHandler(cmd::kHelp, [this] { shell_.RunShellCommand(cmd::kHelp, calculator::Layout::Full); });
  // paintEvent covers every pixel, so the toolkit's own fill of the window beforehand is skipped.
  setAttribute(Qt::WA_OpaquePaintEvent);
  ApplyColours();
}

void FullWindow::ApplyColours() {
  const session::Settings& settings = shell_.CurrentSettings();
  QPalette background = palette();
  if (!settings.UseBitmap) background.setColor(QPalette::Window, shell_.CalculatorBackground());
  setPalette(background);
  for (const platform::ui::BuiltControl& control : Controls()) {
    auto* label = qobject_cast<QLabel*>(control.widget);
    if (label == nullptr) continue;
    QPalette colours = label->palette();
    if (control.id >= 420 && control.id <= 429) {
      colours.setColor(QPalette::WindowText, shell_.CalculatorForeground());
      label->setAutoFillBackground(false);
    } else {
      colours.setColor(QPalette::WindowText, shell_.DisplayForeground());
      colours.setColor(QPalette::Window, shell_.DisplayBackground());
      label->setAutoFillBackground(true);
    }
    label->setPalette(colours);
  }
  update();
}

void FullWindow::Flash(int controlId) {
  auto* button = ControlAs<QPushButton>(controlId);
  if (button == nullptr) return;
  button->setDown(true);
  button->repaint();
  QPointer<QPushButton> guarded(button);
  QTimer::singleShot(kFlashMilliseconds, this, [guarded] {
    if (guarded) guarded->setDown(false);
  });
}

void FullWindow::DefaultCommand(int id, int notification) {
  if (id == platform::ui::kIdCancel && notification == kClicked) {
    // Esc and the close box end the program, as Exit does.
    if (!shell_.ReadyToEnd()) return;
    CloseWindow(platform::ui::kIdCancel);
    shell_.ProgramEnds();
    return;
  }
  if (id < 256 || notification == kClicked) {
    shell_.CalculatorEngine().FeedCommand(static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(id),
                                          calculator::Layout::Full);
  }
}

void FullWindow::paintEvent(QPaintEvent* event) {
  session::Settings& settings = shell_.CurrentSettings();
  if (firstPaintPending_) {
    // The background may change here; a paint of part of the window must not leave the old
    // background in the rest.
    if (!QRegion(rect()).subtracted(event->region()).isEmpty()) QTimer::singleShot(0, this, [this] { update(); });
    ApplyStackingOrder();
    if (settings.UseBitmap) {
      backgroundBitmap_ = QPixmap();
      LoadedBitmap loaded = LoadBackgroundBitmap(settings.BitmapPath);
      if (loaded.status == BitmapStatus::Ok) {
        backgroundBitmap_ = std::move(loaded.pixmap);
      } else {
        settings.UseBitmap = false;
        ApplyColours();
        // A message box cannot open inside a paint; it follows right after.
        const std::string message = BitmapFailureMessage(loaded.status, settings.BitmapPath, loaded.reason);
        QTimer::singleShot(0, this, [this, message] { shell_.ShowShellMessage(message, this); });
      }
    }
  }
  QPainter painter(this);
  platform::ui::QPainterCanvas canvas(painter, font());
  if (settings.UseBitmap && !backgroundBitmap_.isNull() && !isMinimized()) {
    // A picture with transparent parts shows the window's background through them.
    if (backgroundBitmap_.hasAlphaChannel()) painter.fillRect(rect(), palette().brush(backgroundRole()));
    TileBitmap(painter, backgroundBitmap_, size());
  } else if (!settings.UseBitmap) {
    painter.fillRect(rect(), shell_.CalculatorBackground());
  } else {
    painter.fillRect(rect(), palette().color(QPalette::Window));
  }
  PaintFullLayoutFrames(canvas, ToColor(shell_.DisplayBackground()));

  TallyPanelCanvas panelCanvas(canvas, fontMetrics());
  shell_.BeginPaint(calculator::Layout::Full, panelCanvas);
  const bool firstPaint = firstPaintPending_;
  if (firstPaint) shell_.CalculatorEngine().FirstPaint();
  PaintDisplayAndPanel(painter);
  // The first paint's clear line is drawn here, not through the roll's own redraw, so screen
  // readers are told of it now.
  if (firstPaint) shell_.SyncReadableViews();
  firstPaintPending_ = false;
  shell_.EndPaint();
  shell_.FirstFramePainted();
}

CompactWindow::CompactWindow(CalculatorShell& shell, FullWindow& owner)
    : CalculatorWindow(shell, LayoutTemplate("SMALL"), &owner, calculator::Layout::Compact) {
  SetCommandHandler(cmd::kExit, [this] { shell_.ExitFromCompactLayout(); });
  SetCommandHandler(cmd::kAbout, [this] { shell_.RunShellCommand(cmd::kAbout, calculator::Layout::Compact); });
  SetCommandHandler(cmd::kHelp, [this] { shell_.RunShellCommand(cmd::kHelp, calculator::Layout::Compact); });
}

void CompactWindow::DefaultCommand(int id, int notification) {
  if (notification != kClicked) return;
  if (id == platform::ui::kIdOk || id == platform::ui::kIdCancel) {
    CloseWindow(id);
    return;
  }
  shell_.CalculatorEngine().FeedCommand(static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(id),
                                        calculator::Layout::Compact);
}

void CompactWindow::paintEvent(QPaintEvent*) {
  if (firstPaintPending_) ApplyStackingOrder();
  QPainter painter(this);
  platform::ui::QPainterCanvas canvas(painter, font());
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const FullWindow* full = shell_.Full();
  if (shell_.CurrentSettings().UseBitmap && full != nullptr && !full->BackgroundBitmap().isNull() && !isMinimized())
    TileBitmap(painter, full->BackgroundBitmap(), size());
  PaintCompactLayoutFrames(canvas);
  TallyPanelCanvas panelCanvas(canvas, fontMetrics());
  shell_.BeginPaint(calculator::Layout::Compact, panelCanvas);
  PaintDisplayAndPanel(painter);
  firstPaintPending_ = false;
  shell_.EndPaint();
}

}  // namespace calculator::shell
