#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rc/resource_script.h"

class QLineEdit;
class QWidget;

namespace calculator::dialogs {

// The parsed resource script "dialogs.rc" compiled into the program.
const platform::rc::ResourceScript& DialogResources();
// A dialog template of that script; a missing one is a build fault.
const platform::rc::DialogTemplate& DialogTemplateNamed(std::string_view name);

// The input dialog: caption, prompt, one line of at most maxLength
// characters preset to text, OK and Cancel. Nothing when cancelled.
std::optional<std::string> AskText(QWidget* owner, std::string_view caption, std::string_view prompt,
                                   const std::string& text, int maxLength);

QString ToQString(std::string_view text);

// Makes a one-line field keep to one line, as a single-line edit control does: of text pasted
// or dropped into it only the first line is taken, and text set with a line break is cut there.
void KeepToOneLine(QLineEdit& edit);

}  // namespace calculator::dialogs
