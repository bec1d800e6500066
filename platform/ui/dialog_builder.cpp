/*
 * Creates a Qt widget for each template control and places it by scaled dialog units.
 * BuildControls makes a single pass over the template: it resolves generic CONTROL entries to a
 * standard kind, then chooses the widget, its geometry, its state and the static text that labels
 * it. The pass carries the current radio group, whether the last control was a radio button, and
 * the last static text from one control to the next. Accessible names are set after the pass and
 * can be refreshed through NameLabelledControls while the widgets exist.
 */
#include "platform/ui/dialog_builder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cctype>

namespace platform::ui {
namespace {

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Finds an explicit "NOT" token right before the style. A style that is simply absent gives false
// here and in HasStyle alike, so the two are not opposites.
bool IsUnset(const std::vector<std::string>& styles, std::string_view style) {
  for (std::size_t i = 0; i + 1 < styles.size(); ++i)
    if (styles[i] == "NOT" && styles[i + 1] == style) return true;
  return false;
}

Qt::Alignment StaticAlignment(rc::ControlKind kind) {
  switch (kind) {
    case rc::ControlKind::RText:
      return Qt::AlignRight | Qt::AlignTop;
    case rc::ControlKind::CText:
      return Qt::AlignHCenter | Qt::AlignTop;
    default:
      return Qt::AlignLeft | Qt::AlignTop;
  }
}

QLabel* MakeStatic(const rc::ControlTemplate& control, rc::ControlKind kind, QWidget* parent) {
  auto* label = new QLabel(StaticText(control.text), parent);
  // Keeps a caption with markup-like characters from being rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(StaticAlignment(kind));
  label->setWordWrap(!HasStyle(control, "SS_LEFTNOWORDWRAP"));
  label->setContentsMargins(0, 0, 0, 0);
  label->setMargin(0);
  label->setIndent(0);
  return label;
}

// A CONTROL entry of a standard class becomes the widget of its short form.
rc::ControlKind KindOfCustom(const rc::ControlTemplate& control) {
  std::string cls;
  // Class names compare without regard to case; the cast keeps negative values away from toupper,
  // which is undefined for them.
  for (char c : control.className) cls += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (cls == "BUTTON") {
    if (HasStyle(control, "BS_AUTORADIOBUTTON") || HasStyle(control, "BS_RADIOBUTTON"))
      return rc::ControlKind::AutoRadioButton;
    if (HasStyle(control, "BS_AUTOCHECKBOX") || HasStyle(control, "BS_CHECKBOX"))
      return rc::ControlKind::AutoCheckBox;
    if (HasStyle(control, "BS_GROUPBOX")) return rc::ControlKind::GroupBox;
    if (HasStyle(control, "BS_DEFPUSHBUTTON")) return rc::ControlKind::DefPushButton;
    return rc::ControlKind::PushButton;
  }
  if (cls == "STATIC") {
    if (HasStyle(control, "SS_ICON")) return rc::ControlKind::Icon;
    if (HasStyle(control, "SS_RIGHT")) return rc::ControlKind::RText;
    if (HasStyle(control, "SS_CENTER")) return rc::ControlKind::CText;
    return rc::ControlKind::LText;
  }
  if (cls == "EDIT") return rc::ControlKind::EditText;
  if (cls == "LISTBOX") return rc::ControlKind::ListBox;
  if (cls == "COMBOBOX") return rc::ControlKind::ComboBox;
  if (cls == "SCROLLBAR") return rc::ControlKind::ScrollBar;
  // The kind stays Custom, and BuildControls then looks the class up under its original spelling.
  return rc::ControlKind::Custom;
}

bool IsStatic(rc::ControlKind kind) {
  return kind == rc::ControlKind::LText || kind == rc::ControlKind::RText || kind == rc::ControlKind::CText;
}

bool TakesLabel(rc::ControlKind kind, const rc::ControlTemplate& control) {
  switch (kind) {
    case rc::ControlKind::EditText:
    case rc::ControlKind::ComboBox:
    case rc::ControlKind::ListBox:
    case rc::ControlKind::ScrollBar:
      return true;
    case rc::ControlKind::PushButton:
    case rc::ControlKind::DefPushButton:
      // A button with a caption already has a name of its own.
      return control.text.empty();
    default:
      return false;
  }
}

// The property that remembers the name a label gave, so a later call can tell it from a name
// the program set.
constexpr const char* kLabelNameProperty = "labelGivenName";

QString NameFromLabel(const QString& text) {
  // Line breaks and runs of blanks shrink to single spaces first. "File :" loses its colon and
  // then, in the final trim, the blank before it.
  QString name = text.simplified();
  while (name.endsWith(QLatin1Char(':'))) name.chop(1);
  return name.trimmed();
}

void GiveName(QWidget& widget, const QString& name) {
  const QString given = widget.property(kLabelNameProperty).toString();
  // A name that is neither empty nor the one stored last time came from the program and is kept.
  // After a label gave "Name", a changed label may replace it, while "Other" set by the program
  // stays.
  if (!widget.accessibleName().isEmpty() && widget.accessibleName() != given) return;
  widget.setAccessibleName(name);
  widget.setProperty(kLabelNameProperty, name);
}

}  // namespace

void NameLabelledControls(const std::vector<BuiltControl>& controls) {
  for (const BuiltControl& control : controls) {
    if (control.label == nullptr) continue;
    const QString name = NameFromLabel(control.label->text());
    GiveName(*control.widget, name);
    // An editable combo box takes the focus in its entry field, which is what a reader announces.
    if (auto* combo = qobject_cast<QComboBox*>(control.widget); combo != nullptr && combo->lineEdit() != nullptr)
      GiveName(*combo->lineEdit(), name);
  }
}

QRect DialogUnitsToPixels(int x, int y, int width, int height) {
  return QRect(x * kPixelsPerDialogUnit, y * kPixelsPerDialogUnit, width * kPixelsPerDialogUnit,
               height * kPixelsPerDialogUnit);
}

// An empty face means Arial and a size of zero or less means 10 points; 10 * 96 / 72 truncates to
// 13 pixels.
QFont DialogFont(std::string_view face, int pointSize) {
  // The substitution table is shared by the whole process, so a static initializer fills it just
  // once.
  static const bool substituted = [] {
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
    return true;
  }();
  (void)substituted;
  QFont font(face.empty() ? QString("Arial") : Text(face));
  // Points at 96 dots per inch, as the dialog units assume.
  font.setPixelSize(std::max(1, (pointSize > 0 ? pointSize : 10) * 96 / 72));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont DialogFont(const rc::DialogTemplate& dialog) { return DialogFont(dialog.fontFace, dialog.fontSize); }

QString StaticText(std::string_view text) {
  QString out;
  const QString in = Text(text);
  for (qsizetype i = 0; i < in.size(); ++i) {
    // "R&&D" becomes "R&D" and "&Name" becomes "Name"; a lone "&" at the end is dropped too.
    if (in[i] == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += in[i];
  }
  return out;
}

bool HasStyle(const std::vector<std::string>& styles, std::string_view style) {
  // One occurrence without NOT before it is enough, while {"NOT", "WS_GROUP"} alone gives false.
  for (std::size_t i = 0; i < styles.size(); ++i)
    if (styles[i] == style && (i == 0 || styles[i - 1] != "NOT")) return true;
  return false;
}

bool HasStyle(const rc::ControlTemplate& control, std::string_view style) { return HasStyle(control.styles, style); }

std::vector<BuiltControl> BuildControls(const rc::DialogTemplate& dialog, QWidget* parent,
                                        const BuildOptions& options) {
  std::vector<BuiltControl> built;
  QButtonGroup* radioGroup = nullptr;
  bool previousWasRadio = false;
  QLabel* previousStatic = nullptr;
  for (const rc::ControlTemplate& control : dialog.controls) {
    rc::ControlKind kind = control.kind;
    // From here on the resolved kind is used, so a CONTROL entry gets the same geometry and label
    // treatment as its short form.
    if (kind == rc::ControlKind::Custom) kind = KindOfCustom(control);
    QWidget* widget = nullptr;
    switch (kind) {
      case rc::ControlKind::PushButton:
      case rc::ControlKind::DefPushButton: {
        auto* button = new QPushButton(Text(control.text), parent);
        // In a QDialog a push button is auto-default from the start and would take over the
        // default role with the focus. Switched off, that role stays with the DefPushButton kind.
        button->setAutoDefault(false);
        button->setDefault(kind == rc::ControlKind::DefPushButton);
        widget = button;
        break;
      }
      case rc::ControlKind::LText:
      case rc::ControlKind::RText:
      case rc::ControlKind::CText:
        widget = MakeStatic(control, kind, parent);
        break;
      case rc::ControlKind::GroupBox:
        widget = new QGroupBox(Text(control.text), parent);
        break;
      case rc::ControlKind::AutoRadioButton: {
        // Left auto-exclusive, which is what makes screen readers call it a radio button; the
        // group below decides which buttons exclude each other.
        auto* radio = new QRadioButton(Text(control.text), parent);
        // Adjacent radio buttons share a group until another kind of control or WS_GROUP breaks
        // the run: radio 1, radio 2, edit, radio 3 gives the groups {1, 2} and {3}.
        if (!previousWasRadio || HasStyle(control, "WS_GROUP") || radioGroup == nullptr) {
          radioGroup = new QButtonGroup(parent);
          radioGroup->setExclusive(true);
        }
        radioGroup->addButton(radio, control.id);
        widget = radio;
        break;
      }
      case rc::ControlKind::AutoCheckBox:
        widget = new QCheckBox(Text(control.text), parent);
        break;
      case rc::ControlKind::ListBox:
        widget = new QListWidget(parent);
        if (HasStyle(control, "LBS_SORT") || HasStyle(control, "LBS_STANDARD"))
          static_cast<QListWidget*>(widget)->setSortingEnabled(true);
        break;
      case rc::ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        // An editable combo box owns a line edit, which NameLabelledControls names as well.
        combo->setEditable(!HasStyle(control, "CBS_DROPDOWNLIST"));
        widget = combo;
        break;
      }
      case rc::ControlKind::EditText:
        if (HasStyle(control, "ES_MULTILINE")) {
          auto* edit = new QPlainTextEdit(parent);
          edit->setReadOnly(HasStyle(control, "ES_READONLY"));
          widget = edit;
        } else {
          auto* edit = new QLineEdit(parent);
          edit->setReadOnly(HasStyle(control, "ES_READONLY"));
          if (HasStyle(control, "ES_PASSWORD")) edit->setEchoMode(QLineEdit::Password);
          if (HasStyle(control, "ES_RIGHT")) edit->setAlignment(Qt::AlignRight);
          widget = edit;
        }
        break;
      case rc::ControlKind::Icon: {
        auto* label = new QLabel(parent);
        if (options.iconProvider) label->setPixmap(options.iconProvider(control.text));
        widget = label;
        break;
      }
      case rc::ControlKind::ScrollBar:
        widget = new QScrollBar(HasStyle(control, "SBS_VERT") ? Qt::Vertical : Qt::Horizontal, parent);
        break;
      case rc::ControlKind::Custom: {
        auto factory = options.customClasses.find(control.className);
        widget = factory != options.customClasses.end() ? factory->second(control, parent) : nullptr;
        // Covers both an unregistered class and a factory that returned null, since the steps
        // after the switch dereference the widget.
        if (widget == nullptr) widget = new QWidget(parent);
        break;
      }
    }
    previousWasRadio = kind == rc::ControlKind::AutoRadioButton;
    widget->setObjectName(QString::number(control.id));
    QRect geometry = DialogUnitsToPixels(control.x, control.y, control.width, control.height);
    if (kind == rc::ControlKind::ComboBox) {
      // The template's height includes the dropped-down list.
      geometry.setHeight(std::min(geometry.height(), widget->sizeHint().height()));
    }
    if (kind == rc::ControlKind::Icon && geometry.width() == 0) geometry.setSize(QSize(32, 32));
    widget->setGeometry(geometry);
    if (HasStyle(control, "WS_DISABLED")) widget->setEnabled(false);
    // A control is visible unless the template says NOT WS_VISIBLE; testing with !HasStyle would
    // hide those that do not mention the style.
    if (IsUnset(control.styles, "WS_VISIBLE")) widget->setVisible(false);
    // The controls a group box frames are its siblings, not its children, so it goes to the bottom
    // of the stack, where it cannot cover them or take their clicks.
    if (kind == rc::ControlKind::GroupBox) widget->lower();
    QLabel* label = TakesLabel(kind, control) ? previousStatic : nullptr;
    // A buddy turns an "&" of the label into a mnemonic, which would change what it shows.
    if (label != nullptr && !label->text().contains(QLatin1Char('&'))) label->setBuddy(widget);
    // Set anew for each control, so a label reaches only the control directly after it. The cast
    // holds because the IsStatic kinds come from MakeStatic.
    previousStatic = IsStatic(kind) ? static_cast<QLabel*>(widget) : nullptr;
    // The source pointer leads into dialog.controls, so the template must outlive the result and
    // its vector must not change. The label is recorded even when it did not become a buddy, so
    // the control still gets its name.
    built.push_back({control.id, widget, &control, label});
  }
  NameLabelledControls(built);
  return built;
}

}  // namespace platform::ui
