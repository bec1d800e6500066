/*
 * Implements the installer's controls: conversion between DOS-side byte strings and Qt strings,
 * the percentage meter, the readme view, and a path field whose drop-down browses directories and
 * drives. PathEntry filters keys and pastes and reports through callbacks, which PathComboBox
 * sets. Enter, Space and a click in the list all end in PathComboBox::Fill, which sets the current
 * directory, rebuilds the list and rewrites the field. Paths are ANSI std::string throughout and
 * become QString only at the widgets.
 */
#include "installer/ui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "installer/support/drives.h"
#include "installer/support/path_ops.h"
#include "installer/ui/accessibility.h"
#include "installer/ui/install_resources.h"
#include "platform/dos/dos_machine.h"
#include "platform/text/code_page.h"

namespace installer::ui {

QString FromAnsi(std::string_view text) { return QString::fromStdString(platform::text::AnsiToUtf8(text)); }

QString FromOem(std::string_view text) {
  // The upper half of the OEM character set (code page 437): letters, box drawing, symbols.
  static constexpr char16_t kUpperHalf[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The lower half equals ASCII; the rest index the table from its start, so byte 0x80 takes
    // entry 0, U+00C7.
    out += byte < 0x80 ? QChar(byte) : QChar(kUpperHalf[byte - 0x80]);
  }
  return out;
}

// Use the same choice for ReadmeViewText, because the OEM choice changes the character set as well
// as the font.
QFont ReadmeViewFont(installer::engine::ReadmeFont choice, const QFont& dialogFont) {
  using installer::engine::ReadmeFont;
  if (choice == ReadmeFont::Dialog) return dialogFont;
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setStyleHint(QFont::TypeWriter);
  // The system's fixed font is the heavy one of the three.
  if (choice == ReadmeFont::SystemFixed) fixed.setWeight(QFont::Bold);
  return fixed;
}

QString ReadmeViewText(installer::engine::ReadmeFont choice, std::string_view text) {
  return choice == installer::engine::ReadmeFont::OemFixed ? FromOem(text) : FromAnsi(text);
}

std::string ToAnsi(const QString& text) { return platform::text::Utf8ToAnsi(text.toStdString()); }

// Installing the factory here puts it in place before a reader can ask about the first meter.
MeterBar::MeterBar(QWidget* parent) : QWidget(parent) { MakeMetersReadable(); }

void MeterBar::SetPosition(int percent) {
  const int previous = position_;
  position_ = core::ClampPercent(percent);
  // repaint draws at once, so the bar also moves while the caller is busy and does not return to
  // the event loop.
  repaint();
  // The comparison is made after clamping, so a call that leaves the position where it was
  // repaints but announces nothing.
  if (position_ != previous) AnnounceMeterPosition(*this);
}

void MeterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The control's border; the bar paints the client area inside it.
  painter.setPen(palette().color(QPalette::WindowText));
  // A one-pixel outline covers one pixel more than the rectangle's size to the right and below,
  // hence the -1.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.translate(1, 1);
  const int w = width() - 2;
  const int h = height() - 2;
  const core::MeterRects rects = core::MeterGeometry(w, h, position_);
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor highlightText = palette().color(QPalette::HighlightedText);
  const QString text = QString::fromStdString(rects.text);
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text);
  // The same text is drawn for both parts in swapped colours, each time clipped to its part. A
  // digit that lies across the bar's edge therefore changes colour at that edge.
  auto drawPart = [&](const core::Rect& r, QColor back, QColor fore) {
    const QRect area(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (area.width() <= 0 || area.height() <= 0) return;
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, back);
    painter.setPen(fore);
    const int y = (h - metrics.height()) / 2;
    // drawText takes the baseline, not the top of the text, so the ascent is added.
    painter.drawText(QPoint(w / 2 - textWidth / 2, y + metrics.ascent()), text);
    painter.restore();
  };
  drawPart(rects.filled, highlight, highlightText);
  drawPart(rects.unfilled, highlightText, highlight);
}

// The pixel at (0, 0) stands for the background. Only the area joined to it sideways or up and
// down is recoloured, so the same colour enclosed inside a picture stays.
QImage RecolorImages(const QImage& strip, QColor windowColour) {
  // In this format pixels read back with full alpha, as rgb() does, so the two colours can be
  // compared directly.
  QImage out = strip.convertToFormat(QImage::Format_RGB32);
  if (out.isNull()) return out;
  const QRgb old = out.pixel(0, 0);
  const QRgb now = windowColour.rgb();
  // Without this return the fill would never end: a pixel just set would still match the old
  // colour and be pushed again.
  if (old == now) return out;
  // Flood fill from (0, 0) over the area of its colour.
  std::vector<QPoint> stack{QPoint(0, 0)};
  while (!stack.empty()) {
    QPoint pt = stack.back();
    stack.pop_back();
    // Neighbours are pushed without a check, so points outside the image are dropped here, before
    // pixel() reads them.
    if (pt.x() < 0 || pt.y() < 0 || pt.x() >= out.width() || pt.y() >= out.height()) continue;
    if (out.pixel(pt) != old) continue;
    out.setPixel(pt, now);
    stack.push_back(pt + QPoint(1, 0));
    stack.push_back(pt + QPoint(-1, 0));
    stack.push_back(pt + QPoint(0, 1));
    stack.push_back(pt + QPoint(0, -1));
  }
  return out;
}

PathEntry::PathEntry(QWidget* parent) : QLineEdit(parent) { setMaxLength(255); }

// Tells whether Enter belongs to the field, as it does with the list open or Ctrl held, or to the
// dialog's default button.
bool PathEntry::TakesAllKeys(const QKeyEvent& event) const {
  return (dropShowing && dropShowing()) || (event.modifiers() & Qt::ControlModifier);
}

void PathEntry::keyPressEvent(QKeyEvent* event) {
  const bool dropped = dropShowing && dropShowing();
  // Ignored keys go on to the dialog: Enter to its default button, Escape to Cancel, Alt and a
  // letter to the button of that mnemonic.
  const bool altOnly = (event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier);
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      event->ignore();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!TakesAllKeys(*event)) {
        event->ignore();
        return;
      }
      // With an empty field the key is used up and nothing happens.
      if (!text().isEmpty() && onEnter) onEnter();
      return;
    case Qt::Key_Escape:
      event->ignore();
      return;
    case Qt::Key_Space:
      // With the list open, Space chooses the highlighted entry. With it closed, Space is typed
      // only if the result is a host path. Otherwise it beeps.
      if (dropped && onSpace && onSpace()) return;
      if (!dropped && core::IsHostPathText(ToAnsi(TextAfterInserting(" ")))) {
        insert(" ");
        return;
      }
      QApplication::beep();
      return;
    default:
      break;
  }
  if (altOnly) {
    event->ignore();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteFromClipboard();
    return;
  }
  const QString typed = event->text();
  const bool control = event->modifiers() & Qt::ControlModifier;
  // The text is judged as it would be after the key, and before the DOS rules below, so a host
  // path keeps its capitals and its other characters.
  if (typed.size() == 1 && typed[0].isPrint() && !control && core::IsHostPathText(ToAnsi(TextAfterInserting(typed)))) {
    insert(typed);
    return;
  }
  // The limit of 256 makes sure that the cast to char loses nothing.
  if (typed.size() == 1 && typed[0].unicode() < 256 && !control) {
    const char c = static_cast<char>(typed[0].unicode());
    switch (core::ClassifyPathChar(c)) {
      case core::EntryChar::DropSilently:
        return;
      case core::EntryChar::DropWithBeep:
        QApplication::beep();
        return;
      case core::EntryChar::Accept:
        // Accepted capitals go in as lower case, the same form in which GetDirectory shows a path.
        if (typed[0].isUpper()) {
          insert(typed.toLower());
          return;
        }
        break;
    }
  }
  // Editing keys, Ctrl shortcuts and accepted characters without a capital form to change end up
  // here.
  QLineEdit::keyPressEvent(event);
}

// Mirrors what insert() will do, a selection being replaced, so the result can be judged before
// the field changes.
QString PathEntry::TextAfterInserting(const QString& typed) const {
  QString after = text();
  if (hasSelectedText()) {
    after.replace(selectionStart(), selectedText().size(), typed);
  } else {
    after.insert(cursorPosition(), typed);
  }
  return after;
}

void PathEntry::PasteFromClipboard() {
  // Only the first line is used. Without a line break indexOf gives -1, and left(-1) keeps the
  // whole text.
  QString pasted = QApplication::clipboard()->text();
  // A path copied from a terminal or a file manager often ends with a line break.
  pasted = pasted.left(pasted.indexOf('\n')).remove('\r');
  if (pasted.isEmpty()) return;
  if (core::IsHostPathText(ToAnsi(TextAfterInserting(pasted)))) {
    insert(pasted);
    return;
  }
  bool refused = false;
  // A paste that does not make a host path is filtered instead of refused: the accepted characters
  // go in, with one beep however many were dropped.
  const std::string kept = core::FilterPastedPath(ToAnsi(pasted), refused);
  if (refused) QApplication::beep();
  if (!kept.empty()) insert(FromAnsi(kept));
}

namespace {

// Draws the browser's items: picture, then the text (none for ".."), focus frame when selected.
class PathItemDelegate : public QStyledItemDelegate {
 public:
  PathItemDelegate(QObject* parent, const QImage* strip) : QStyledItemDelegate(parent), strip_(strip) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const QFontMetrics metrics(option.font);
    // The pictures are 16 pixels high, so a small font must not make the row lower than that.
    return QSize(200, std::max(16, metrics.height()));
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    p->fillRect(r, option.palette.color(QPalette::Base));
    // Fill stores the top left corner of the item's picture in the strip as the item's user data.
    const QPoint picture = index.data(Qt::UserRole).toPoint();
    p->drawImage(QPoint(r.left() + 2, r.top() + (r.height() - 16) / 2), *strip_,
                 QRect(picture.x(), picture.y(), 16, 16));
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty() && text != "..") {
      const QFontMetrics metrics(option.font);
      const int x = r.left() + metrics.horizontalAdvance('i') + 16 + 1;
      p->setPen(option.palette.color(QPalette::Text));
      p->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    if (option.state & QStyle::State_Selected) {
      QPen pen(option.palette.color(QPalette::Text), 1, Qt::DotLine);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
  }

 private:
  // Points to the combo box's own strip, so a recoloured strip shows at the next paint without
  // telling the delegate.
  const QImage* strip_;
};

}  // namespace

std::vector<core::BrowserItem> ListDirectory(platform::dos::Machine& machine, const std::string& directory) {
  std::vector<std::string> names;
  bool found = false;
  std::string pattern = directory;
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += "*.*";
  platform::dos::FindState state;
  auto entry = machine.FindFirst(pattern, 0x10, state);
  // A directory that exists but is empty still reports "no match" rather than "path not found".
  auto dir = machine.Resolve(directory);
  found = dir.ok() && dir.value.exists && dir.value.isDirectory;
  while (entry.ok()) {
    // Attribute 0x10 adds directories to a DOS search but does not leave out plain files, so they
    // are filtered here.
    if (entry.value.attributes & 0x10) names.push_back(entry.value.name);
    entry = machine.FindNext(state);
  }
  std::vector<core::DriveInfo> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!installer::DriveExists(machine, letter)) continue;
    core::DriveInfo info;
    info.letter = letter;
    info.windowsType = installer::GetDriveType(machine, letter);
    info.dosType = installer::DriveType(machine, letter);
    // Removable drives keep an empty label, and their volume label is not asked for.
    if (info.windowsType != kDriveRemovable) {
      if (info.dosType != 7) info.label = installer::VolumeLabel(machine, letter);
      if (info.dosType == 8) {
        const char mapped = installer::MappedDriveLetter(machine, letter);
        // The picture follows the type of the drive that the letter is mapped to, not that of the
        // letter itself.
        info.mappedPictureX = core::DrivePictureX(installer::DriveType(machine, mapped), 0);
      }
    }
    drives.push_back(info);
  }
  return core::BuildBrowserList(directory, found, names, drives);
}

// The combo box becomes the parent, so this object is deleted along with it.
PathComboBox::PathComboBox(platform::dos::Machine& machine, QComboBox* combo, int maxLength)
    : QObject(combo), machine_(machine), combo_(combo) {
  combo_->setEditable(true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  entry_ = new PathEntry(combo_);
  entry_->setMaxLength(maxLength);
  combo_->setLineEdit(entry_);
  // Setting a line edit gives it a default completer, so this has to come afterwards; otherwise
  // typing would be completed from the list.
  combo_->setCompleter(nullptr);
  strip_ = PictureStrip();
  RecolorImages();
  // The delegate keeps the address of strip_, so later recolouring must assign to this same
  // member.
  combo_->setItemDelegate(new PathItemDelegate(combo_, &strip_));
  // Keys go to the combo box while the list is closed and to its view while it is open, so both
  // are watched.
  combo_->installEventFilter(this);
  combo_->view()->installEventFilter(this);
  entry_->dropShowing = [this] { return combo_->view()->isVisible(); };
  // Enter opens the typed path and reports kNotifySelChange, whereas choosing from the list
  // reports kNotifyDoubleClick.
  entry_->onEnter = [this] {
    if (Fill(Text())) {
      if (notify) notify(kNotifySelChange);
    } else {
      QApplication::beep();
    }
  };
  entry_->onSpace = [this] {
    // The highlighted row is read while the list is still open, before it is hidden and refilled.
    const int index = combo_->view()->currentIndex().row();
    combo_->hidePopup();
    if (!SelectItem(index)) return false;
    if (notify) notify(kNotifyDoubleClick);
    return true;
  };
  // Typing and changes made by code both arrive here. The tool tip follows each of them, but the
  // notification is held back while Fill rebuilds the list.
  QObject::connect(entry_, &QLineEdit::textChanged, this, [this] {
    UpdateHostToolTip();
    if (!filling_ && notify) notify(kNotifyEditChange);
  });
  complain = [this](const std::string& text) {
    QMessageBox::warning(combo_->window(), combo_->window()->windowTitle(), FromAnsi(text));
  };
  QObject::connect(combo_, &QComboBox::activated, this, [this](int index) {
    // The list is refilled outside the combo box's own signal.
    QTimer::singleShot(0, this, [this, index] {
      // The list may have changed since the click, so SelectItem checks the index again.
      if (SelectItem(index)) {
        if (notify) notify(kNotifyDoubleClick);
      } else {
        QApplication::beep();
      }
    });
  });
}

// Turns "no such folder" into "No such folder."; empty text becomes a lone full stop. The cast
// keeps toupper from getting a negative char.
std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

// True means that the field needs no translation any more: it held no host path, or its text was
// replaced by the DOS form. On failure the text stays for the user to correct. The list and the
// current directory are not touched.
bool PathComboBox::ResolveHostText() {
  const std::string text = Text();
  if (!core::IsHostPathText(text)) return true;
  const platform::dos::HostFolderInDos found =
      platform::dos::HostFolderToDos(machine_, platform::dos::ExpandHome(text), hostAccess_);
  if (!found.ok()) {
    if (complain) complain(Sentence(found.problem));
    return false;
  }
  entry_->setText(FromAnsi(found.dosPath));
  entry_->setCursorPosition(static_cast<int>(entry_->text().size()));
  return true;
}

// A host path is shown with its home part expanded, and a DOS path as the host folder behind it.
// With no folder to show, the tip is cleared.
void PathComboBox::UpdateHostToolTip() {
  const std::string text = Text();
  std::filesystem::path host;
  if (core::IsHostPathText(text)) {
    host = platform::dos::ExpandHome(text);
  } else if (!text.empty()) {
    host = platform::dos::HostFolderOf(machine_, text);
  }
  entry_->setToolTip(host.empty() ? QString() : QStringLiteral("Host folder: ") + QString::fromStdString(host.string()));
}

bool PathComboBox::Fill(const std::string& path) {
  if (core::IsHostPathText(path)) {
    const platform::dos::HostFolderInDos found =
        platform::dos::HostFolderToDos(machine_, platform::dos::ExpandHome(path), hostAccess_);
    if (!found.ok()) {
      if (complain) complain(Sentence(found.problem));
      return false;
    }
    // The translated path goes through Fill once more, this time by the DOS branch. A failed
    // translation has returned before this, with the list and directory unchanged.
    return Fill(found.dosPath);
  }
  // blockSignals silences the combo box but not the line edit inside it, which still emits
  // textChanged when clear() empties it; filling_ covers that case.
  filling_ = true;
  combo_->blockSignals(true);
  combo_->clear();
  std::string dir = installer::ExpandPath(machine_, path);
  installer::StripBackslash(dir);
  currentDirectory_ = dir;
  for (const core::BrowserItem& item : ListDirectory(machine_, dir)) {
    combo_->addItem(FromAnsi(item.text), QPoint(item.pictureX, item.pictureY));
  }
  // Adding to an empty combo box makes its first item current, so the choice is cleared again.
  combo_->setCurrentIndex(-1);
  combo_->blockSignals(false);
  filling_ = false;
  // filling_ is already false here, so a changed directory text does reach the owner as
  // kNotifyEditChange.
  SetEntryText(GetDirectory());
  return true;
}

// Only the returned copy is in lower case; currentDirectory_ stays as Fill stored it.
std::string PathComboBox::GetDirectory() const {
  std::string out = currentDirectory_;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns false with nothing changed for an index outside the list, such as the -1 of a list
// without a highlight, and for an entry that leads nowhere. The text is copied before Fill clears
// the list.
bool PathComboBox::SelectItem(int index) {
  if (index < 0 || index >= combo_->count()) return false;
  const std::string text = ToAnsi(combo_->itemText(index));
  const std::string target = core::BrowserTarget(currentDirectory_, text);
  if (target.empty()) return false;
  return Fill(target);
}

void PathComboBox::SetEntryText(const std::string& text) {
  entry_->setText(FromAnsi(text));
  entry_->setCursorPosition(static_cast<int>(entry_->text().size()));
}

void PathComboBox::RecolorImages() {
  // Works on the strip as last recoloured: its corner holds the previous background, which is
  // exactly the colour to replace.
  strip_ = installer::ui::RecolorImages(strip_, combo_->palette().color(QPalette::Base));
}

std::string PathComboBox::Text() const { return ToAnsi(entry_->text()); }

bool PathComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == combo_ && event->type() == QEvent::PaletteChange) {
    RecolorImages();
    combo_->update();
  }
  // Only key presses ask the combo box for its list: other events (a focus change) also reach
  // this filter while the combo box is being destroyed and is no longer one.
  if (event->type() == QEvent::KeyPress) {
    // A true result stops the event here, so the list itself never sees the key.
    if (watched == combo_->view()) return KeyWhileDropped(*static_cast<QKeyEvent*>(event));
    if (watched == combo_ && !combo_->view()->isVisible()) return IsListStep(*static_cast<QKeyEvent*>(event));
  }
  return QObject::eventFilter(watched, event);
}

// True swallows the key without doing anything else.
bool PathComboBox::IsListStep(const QKeyEvent& event) {
  // The combo box, which has the keyboard focus for its field, would step the browser to the
  // next or previous entry; Alt+Up and Alt+Down still open and close the list.
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return !(event.modifiers() & Qt::AltModifier);
    default:
      return false;
  }
}

// The open list has the keyboard, so typing has to be passed to the field by hand. False leaves a
// key to the list, and true means that it has been dealt with.
bool PathComboBox::KeyWhileDropped(QKeyEvent& event) {
  const bool plain = !(event.modifiers() & (Qt::AltModifier | Qt::ControlModifier));
  switch (event.key()) {
    case Qt::Key_Space:
      if (!plain) return false;
      if (!entry_->onSpace()) QApplication::beep();
      return true;
    // The list's own keys: moving the highlight, choosing it, closing the list, leaving the field.
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_F4:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  if (event.modifiers() & Qt::AltModifier) return false;
  // Everything else is typing: it edits the path field, never searches the list.
  QCoreApplication::sendEvent(entry_, &event);
  // Reported as handled even if the field ignored it, so that the list does not search for the
  // character.
  return true;
}

// The name is added to the shown text alone and currentDirectory_ stays a plain directory: C:\app
// with the name x.exe shows C:\app\x.exe.
void DefaultNamePathComboBox::SetEntryText(const std::string& text) {
  std::string shown = text;
  installer::AppendPath(shown, defaultName_);
  PathComboBox::SetEntryText(shown);
}

ReadOnlyView::ReadOnlyView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTabChangesFocus(true);
  viewport()->setCursor(Qt::ArrowCursor);
  // Has to follow setReadOnly, which sets the interaction flags itself and would undo the keyboard
  // selection.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Attempts to change the text beep, while moving, selecting and copying go on to the base class.
void ReadOnlyView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    QApplication::beep();
    return;
  }
  const QString typed = event->text();
  if (!typed.isEmpty() && typed[0].isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
    QApplication::beep();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void ReadOnlyView::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // Only the first focus clears the selection, so text selected later survives a trip to another
  // control.
  if (!hadFocus_) {
    hadFocus_ = true;
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
  }
}

// Takes the place of the base class's insertion, so data arriving by another way than the paste
// key does not get in either.
void ReadOnlyView::insertFromMimeData(const QMimeData*) { QApplication::beep(); }

}  // namespace installer::ui
