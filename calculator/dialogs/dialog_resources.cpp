/*
 * Gives the dialogs their templates, parsed from a script compiled into the program, and provides
 * the one-line text prompt. The prompt relies on KeepToOneLine, which watches a field and cuts any
 * text with a line break as soon as it arrives.
 */
#include "calculator/dialogs/dialog_resources.h"

#include <QInputDialog>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern const char kTabulonDialogScript[];
extern const std::size_t kTabulonDialogScript_size;

namespace calculator::dialogs {

const platform::rc::ResourceScript& DialogResources() {
  // Parsed on the first call and kept until the program ends, so references to its templates stay
  // valid throughout.
  static const platform::rc::ResourceScript script = [] {
    platform::rc::ParseResult parsed = platform::rc::ParseResourceScript(
        std::string_view(kTabulonDialogScript, kTabulonDialogScript_size));
    if (!parsed.script) {
      std::fprintf(stderr, "dialogs.rc(%d): %s\n", parsed.errorLine, parsed.errorMessage.c_str());
      std::abort();
    }
    return std::move(*parsed.script);
  }();
  return script;
}

const platform::rc::DialogTemplate& DialogTemplateNamed(std::string_view name) {
  const platform::rc::DialogTemplate* dialog = DialogResources().FindDialog(name);
  if (dialog == nullptr) {
    // The name is a string_view and need not end in a null character, so its length is passed
    // along.
    std::fprintf(stderr, "dialogs.rc: no dialog %.*s\n", static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return *dialog;
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<std::string> AskText(QWidget* owner, std::string_view caption, std::string_view prompt,
                                   const std::string& text, int maxLength) {
  QInputDialog dialog(owner);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(ToQString(caption));
  dialog.setLabelText(ToQString(prompt));
  dialog.setTextValue(ToQString(text));
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMaxLength(maxLength);
    KeepToOneLine(*edit);
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The limit counts UTF-16 units, so the UTF-8 string returned can have more bytes than
  // maxLength.
  return dialog.textValue().left(maxLength).toStdString();
}

namespace {

// Position of the earliest line feed or carriage return, or -1 for none: "ab\r\ncd" gives 2.
qsizetype LineBreakIn(const QString& text) {
  const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
  const qsizetype carriageReturn = text.indexOf(QLatin1Char('\r'));
  if (lineFeed < 0) return carriageReturn;
  if (carriageReturn < 0) return lineFeed;
  return std::min(lineFeed, carriageReturn);
}

QString FirstLineOf(const QString& text) {
  const qsizetype lineBreak = LineBreakIn(text);
  return lineBreak < 0 ? text : text.left(lineBreak);
}

}  // namespace

void KeepToOneLine(QLineEdit& edit) {
  // The last accepted text, shared with the handler so that it lives as long as the connection.
  auto before = std::make_shared<QString>(edit.text());
  QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit, before](const QString& text) {
    if (LineBreakIn(text) < 0) {
      *before = text;
      return;
    }
    // What was inserted lies between the part that the old and the new text share at their
    // start and the part they share at their end.
    const qsizetype shortest = std::min(before->size(), text.size());
    qsizetype head = 0;
    while (head < shortest && before->at(head) == text.at(head)) ++head;
    // The tail may not reach into the head, or repeated characters would count twice. Pasting
    // "X\nY" in the middle of "abcd" gives "abX\nYcd": head 2, tail 2, inserted "X", kept "abXcd",
    // cursor at 3.
    qsizetype tail = 0;
    while (tail < shortest - head && before->at(before->size() - 1 - tail) == text.at(text.size() - 1 - tail)) ++tail;
    const QString inserted = FirstLineOf(text.mid(head, text.size() - head - tail));
    // Cut once more, as the shared parts can hold a break if the field already had one when it was
    // set up.
    const QString kept = FirstLineOf(text.left(head) + inserted + text.right(tail));
    *before = kept;
    // This raises textChanged again, but the text now has no break, so the nested call just stores
    // it and returns.
    edit.setText(kept);
    edit.setCursorPosition(static_cast<int>(std::min(kept.size(), head + inserted.size())));
  });
}

}  // namespace calculator::dialogs
