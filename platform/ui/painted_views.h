#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// Stand-ins for what a window paints itself (a read-out, a list of lines): transparent child
// widgets laid over the painted area so that screen readers and the keyboard reach it. They draw
// nothing but the focus frame, let the mouse through, and tell the accessibility layer when
// their text changes. The window keeps them up to date with what it paints.
namespace platform::ui {

// Passes a change to the accessibility layer, which forwards it to screen readers while one
// listens. An observer set here sees every change passed this way, listening or not (tests).
void Announce(QAccessibleEvent& event);
using AnnouncementObserver = std::function<void(QAccessibleEvent& event)>;
// An empty observer removes it; returns the previous one.
AnnouncementObserver SetAnnouncementObserver(AnnouncementObserver observer);

// One line of text that changes, such as a calculator display: its accessible name is the
// text, its description says what it is, and every change is announced.
class PaintedText : public QWidget {
 public:
  PaintedText(QWidget* parent, QString description);

  // Announces the new text when it differs from the old.
  void SetText(const QString& text);
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

// Read-only lines, such as a paper tape, read as multi-line text. A line can be chosen with the
// arrow keys (Home and End for the first and last), and lines appended at the end become the
// chosen one and are announced as inserted text.
class PaintedLines : public QWidget {
 public:
  PaintedLines(QWidget* parent, const QString& name);

  void SetLines(const QStringList& lines);
  const QStringList& Lines() const { return lines_; }
  // The chosen line, 0-based; -1 when there are no lines.
  int CurrentLine() const { return current_; }
  // All lines joined by line feeds, as the text interface offers them.
  QString JoinedText() const { return lines_.join(QLatin1Char('\n')); }
  // Offset of the first character of a line in JoinedText().
  int OffsetOfLine(int line) const;

  // Called when the keyboard chooses another line, so the window can bring it into view.
  std::function<void(int line)> onLineChosen;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ChooseLine(int line);

  QStringList lines_;
  int current_ = -1;
};

}  // namespace platform::ui
