/*
 * Gives screen readers and the keyboard a widget to reach where a window paints its own text.
 * SetText and SetLines store the new content first and then send events through Announce, so a
 * reader that asks back gets the new text. The accessible objects hold no text themselves but read
 * the view at each call. MakeAccessible chooses the object for a view, and the view constructors
 * install it as a factory through PrepareStandIn. For the line view, event offsets and the caret
 * count QString characters in the lines joined by line feeds.
 */
#include "platform/ui/painted_views.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace platform::ui {
namespace {

// The text interface both stand-ins share: plain read-only text with no selection.
class ReadOnlyText : public QAccessibleTextInterface {
 public:
  void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  void setCursorPosition(int) override {}
  // The start is clamped into the text, and an end that is negative or too large means the end of
  // the text. For "abcdef", 2 and 4 give "cd", 2 and -1 give "cdef", and 4 and 2 give an empty
  // string.
  QString text(int startOffset, int endOffset) const override {
    const QString all = WholeText();
    startOffset = std::clamp(startOffset, 0, static_cast<int>(all.size()));
    if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
    return endOffset > startOffset ? all.mid(startOffset, endOffset - startOffset) : QString();
  }
  int characterCount() const override { return static_cast<int>(WholeText().size()); }
  // The window does the painting and this object doesn't know where, so character positions are
  // answered with an empty rectangle and -1.
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // Reports an empty range at the offset, together with no attributes.
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 protected:
  virtual QString WholeText() const = 0;
};

class PaintedTextAccessible final : public QAccessibleWidget, public ReadOnlyText {
 public:
  explicit PaintedTextAccessible(PaintedText* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      // The text serves as name and value alike; other kinds, such as the description set by the
      // constructor, come from the base class.
      case QAccessible::Name:
      case QAccessible::Value:
        return View()->Text();
      default:
        return QAccessibleWidget::text(kind);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The result is a void pointer, so the cast to the text interface has to happen first: that
    // base lies at another address than the start of the object.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  int cursorPosition() const override { return 0; }

 private:
  QString WholeText() const override { return View()->Text(); }
  // The cast holds because MakeAccessible creates this object for a PaintedText only.
  PaintedText* View() const { return static_cast<PaintedText*>(widget()); }
};

// Presents the lines as a multi-line text whose value is the chosen line and whose caret stands at
// the start of that line.
class PaintedLinesAccessible final : public QAccessibleWidget, public ReadOnlyText {
 public:
  explicit PaintedLinesAccessible(PaintedLines* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) {
      // The line is -1 while the view is empty, which at() must not be given.
      const int line = View()->CurrentLine();
      return line >= 0 ? View()->Lines().at(line) : QString();
    }
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The role says editable text, so this flag is what tells a reader that typing has no effect.
    s.readOnly = true;
    s.multiLine = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  // In an empty view the line is -1, for which OffsetOfLine gives 0.
  int cursorPosition() const override { return View()->OffsetOfLine(View()->CurrentLine()); }

 private:
  QString WholeText() const override { return View()->JoinedText(); }
  PaintedLines* View() const { return static_cast<PaintedLines*>(widget()); }
};

// The class name Qt passes is ignored. Null for other objects lets Qt turn to its remaining
// factories; Qt takes over an object that is returned.
QAccessibleInterface* MakeAccessible(const QString&, QObject* object) {
  // Neither class has its own meta-object, so the factory goes by the C++ type.
  if (auto* text = dynamic_cast<PaintedText*>(object)) return new PaintedTextAccessible(text);
  if (auto* lines = dynamic_cast<PaintedLines*>(object)) return new PaintedLinesAccessible(lines);
  return nullptr;
}

void InstallFactoryOnce() {
  // The initializer of a local static runs once, when the first view is constructed.
  static const bool installed = [] {
    QAccessible::installFactory(MakeAccessible);
    return true;
  }();
  (void)installed;
}

void PrepareStandIn(QWidget& widget) {
  InstallFactoryOnce();
  widget.setAttribute(Qt::WA_TransparentForMouseEvents);
  widget.setAttribute(Qt::WA_NoSystemBackground);
  widget.setAutoFillBackground(false);
  // Mouse clicks pass through to the window below, so Tab is the way to give this widget the
  // focus.
  widget.setFocusPolicy(Qt::TabFocus);
}

// The style's focus frame; like the buttons' it shows only once the keyboard has moved the focus.
void PaintFocusFrame(QWidget& widget) {
  if (!widget.hasFocus()) return;
  QStylePainter painter(&widget);
  QStyleOptionFocusRect option;
  // Copies the widget's state into the option, including whether the keyboard moved the focus,
  // which the style may go by.
  option.initFrom(&widget);
  option.rect = widget.rect();
  option.backgroundColor = widget.palette().color(QPalette::Window);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

// The common start of the new text and the old, in characters.
int CommonPrefix(const QString& a, const QString& b) {
  // Bounded by the shorter text, so a text that merely grew or shrank at its end shares all of the
  // shorter one.
  const qsizetype n = std::min(a.size(), b.size());
  qsizetype i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return static_cast<int>(i);
}

AnnouncementObserver& Observer() {
  static AnnouncementObserver observer;
  return observer;
}

}  // namespace

// The observer runs before Qt gets the event. Callers here pass a local event, so an observer must
// not keep the reference.
void Announce(QAccessibleEvent& event) {
  if (Observer()) Observer()(event);
  QAccessible::updateAccessibility(&event);
}

AnnouncementObserver SetAnnouncementObserver(AnnouncementObserver observer) {
  // Handing back the old observer lets the caller restore it later.
  return std::exchange(Observer(), std::move(observer));
}

PaintedText::PaintedText(QWidget* parent, QString description) : QWidget(parent) {
  PrepareStandIn(*this);
  setAccessibleDescription(description);
}

void PaintedText::SetText(const QString& text) {
  // Repeated updates with the same text, as a repaint may cause, stay silent.
  if (text == text_) return;
  const QString old = std::exchange(text_, text);
  QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
  Announce(nameChanged);
  // The whole text is reported as replaced from offset 0, after the name event, since the text is
  // also the name.
  QAccessibleTextUpdateEvent textChanged(this, 0, old, text_);
  Announce(textChanged);
}

void PaintedText::paintEvent(QPaintEvent*) { PaintFocusFrame(*this); }

PaintedLines::PaintedLines(QWidget* parent, const QString& name) : QWidget(parent) {
  PrepareStandIn(*this);
  setAccessibleName(name);
}

int PaintedLines::OffsetOfLine(int line) const {
  int offset = 0;
  for (int i = 0; i < line && i < lines_.size(); ++i) offset += static_cast<int>(lines_[i].size()) + 1;
  return offset;
}

void PaintedLines::SetLines(const QStringList& lines) {
  // Returning early also keeps the line the user has chosen, which any real change moves to the
  // end.
  if (lines == lines_) return;
  const QString oldText = JoinedText();
  // Must be compared before lines_ is replaced. The size test comes first, so std::equal never
  // reads past the new list.
  const bool appended = lines.size() > lines_.size() && std::equal(lines_.begin(), lines_.end(), lines.begin());
  lines_ = lines;
  // Gives -1 for an empty list. onLineChosen is not called, because the keyboard didn't choose
  // this line.
  current_ = static_cast<int>(lines_.size()) - 1;
  const QString newText = JoinedText();
  if (appended) {
    // The inserted text starts with the line feed that joins it to the old: "12" followed by a
    // line "30" inserts "\n30" at 2. Into an empty view it goes at 0 without one.
    const int at = static_cast<int>(oldText.size());
    QAccessibleTextInsertEvent inserted(this, at, newText.mid(at));
    Announce(inserted);
  } else {
    // Leaves the unchanged front out of the event: from "12\n30" to "12\n35" the common start is
    // 4, so "0" becomes "5" at offset 4.
    const int same = CommonPrefix(oldText, newText);
    QAccessibleTextUpdateEvent updated(this, same, oldText.mid(same), newText.mid(same));
    Announce(updated);
  }
  // Sent after the text event, since the offset counts in the new text.
  QAccessibleTextCursorEvent caret(this, OffsetOfLine(current_));
  Announce(caret);
}

void PaintedLines::ChooseLine(int line) {
  if (lines_.isEmpty()) return;
  line = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
  if (line == current_) return;
  current_ = line;
  QAccessibleTextCursorEvent caret(this, OffsetOfLine(current_));
  Announce(caret);
  QAccessibleValueChangeEvent value(this, lines_.at(current_));
  Announce(value);
  // Called last, when current_ is set and the events are out. The callback is optional.
  if (onLineChosen) onLineChosen(current_);
}

void PaintedLines::keyPressEvent(QKeyEvent* event) {
  // Arrow keys on the keypad carry the keypad modifier and still count; with any other modifier
  // the key goes to the base class.
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  constexpr int kPage = 10;
  switch (event->key()) {
    case Qt::Key_Up: ChooseLine(current_ - 1); break;
    case Qt::Key_Down: ChooseLine(current_ + 1); break;
    case Qt::Key_PageUp: ChooseLine(current_ - kPage); break;
    case Qt::Key_PageDown: ChooseLine(current_ + kPage); break;
    case Qt::Key_Home: ChooseLine(0); break;
    case Qt::Key_End: ChooseLine(static_cast<int>(lines_.size()) - 1); break;
    // Returns without accept(), so that a key the base class ignores can travel on to the parent.
    default: QWidget::keyPressEvent(event); return;
  }
  // Navigation keys end here even if the chosen line didn't move.
  event->accept();
}

void PaintedLines::paintEvent(QPaintEvent*) { PaintFocusFrame(*this); }

}  // namespace platform::ui
