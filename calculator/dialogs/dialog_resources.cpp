#include "calculator/dialogs/dialog_resources.h"

#include <QInputDialog>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>

extern const char kTabulonDialogScript[];
extern const std::size_t kTabulonDialogScript_size;

namespace calculator::dialogs {

const platform::rc::ResourceScript& DialogResources() {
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
  if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(maxLength);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().left(maxLength).toStdString();
}

}  // namespace calculator::dialogs
