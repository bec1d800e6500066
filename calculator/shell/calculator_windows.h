#pragma once

#include <QPixmap>
#include <QScrollBar>

#include "calculator/shell/calculator_shell.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/painted_views.h"

namespace calculator::shell {

// The tally panel's scroll bar as the roll sees it.
class ScrollBarPort final : public TallyScrollBar {
 public:
  explicit ScrollBarPort(QScrollBar& bar) : bar_(bar) {}
  void SetRange(int minimum, int maximum) override;
  void SetPosition(int position) override;
  int Position() const override;

 private:
  QScrollBar& bar_;
};

// What the two layouts share: the scroll bar of the tally panel, the first
// paint's stacking order and the tiled background.
class CalculatorWindow : public platform::ui::DialogWindow {
 public:
  CalculatorWindow(CalculatorShell& shell, const platform::rc::DialogTemplate& dialog, QWidget* owner,
                   Layout layout);

  QScrollBar& TallyScrollBarWidget() const { return *scrollBar_; }
  ScrollBarPort& ScrollPort() { return scrollPort_; }
  bool FirstPaintPending() const { return firstPaintPending_; }
  void SetFirstPaintPending() { firstPaintPending_ = true; }

  // The rectangle the panel's rows cover.
  QRect PanelRect() const;
  // What a redraw of the panel alone paints: the rows and the gap left of them, which a label
  // wider than its cell reaches into.
  QRect PanelPaintRect() const;

  // The stand-ins that screen readers and the keyboard reach for the painted display and tally
  // panel; SyncReadableViews copies the engine's display and roll into them.
  platform::ui::PaintedText& ReadableDisplay() const { return *readableDisplay_; }
  platform::ui::PaintedLines& ReadableRoll() const { return *readableRoll_; }
  void SyncReadableViews();
  // A read-out's accessible name follows its text.
  void NameReadout(int controlId);

 protected:
  void ApplyStackingOrder();
  void PaintDisplayAndPanel(QPainter& painter);
  // The wheel over the tally panel scrolls it as over its scroll bar.
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  CalculatorShell& shell_;
  bool firstPaintPending_ = true;

 private:
  void ConnectScrollBar();
  // Turns wheel turns into the bar's line steps; false when the event holds no vertical turn.
  bool ScrollByWheel(const QWheelEvent& event);

  Layout layout_;
  QScrollBar* scrollBar_;
  ScrollBarPort scrollPort_;
  int positionAtPress_ = 0;   // the bar's position when the thumb was taken
  int wheelRemainder_ = 0;    // wheel turn not yet worth a line (eighths of a degree)
  platform::ui::PaintedText* readableDisplay_;
  platform::ui::PaintedLines* readableRoll_;
  std::vector<int> readLineNumbers_;  // the roll's line number of each line that is read
};

class FullWindow final : public CalculatorWindow {
 public:
  explicit FullWindow(CalculatorShell& shell);

  const QPixmap& BackgroundBitmap() const { return backgroundBitmap_; }
  // Sets the controls' colours from the settings (read-outs, labels, background).
  void ApplyColours();
  void Flash(int controlId);

 protected:
  void DefaultCommand(int id, int notification) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap backgroundBitmap_;
};

class CompactWindow final : public CalculatorWindow {
 public:
  CompactWindow(CalculatorShell& shell, FullWindow& owner);

 protected:
  void DefaultCommand(int id, int notification) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace calculator::shell
