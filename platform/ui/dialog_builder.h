#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rc/resource_script.h"

// Turns a dialog template of a resource script into Qt widgets. One dialog unit
// is two pixels on both axes, which matches 10-point Arial at 96 dots per inch.
namespace platform::ui {

inline constexpr int kPixelsPerDialogUnit = 2;

QRect DialogUnitsToPixels(int x, int y, int width, int height);

// The template's font ("Arial" is served by its metric twin where it is missing),
// sized in pixels so the layout does not depend on the screen's resolution.
QFont DialogFont(const rc::DialogTemplate& dialog);
QFont DialogFont(std::string_view face, int pointSize);

// Caption text of a static control: "&" marks no mnemonic there, "&&" is one "&".
QString StaticText(std::string_view text);

struct BuiltControl {
  int id = 0;
  QWidget* widget = nullptr;  // owned by the parent widget
  const rc::ControlTemplate* source = nullptr;
  // The static text right before a field or a button without caption: the label that names it.
  QLabel* label = nullptr;
};

using CustomControlFactory = std::function<QWidget*(const rc::ControlTemplate&, QWidget* parent)>;

struct BuildOptions {
  // Picture for ICON controls, by resource name.
  std::function<QPixmap(std::string_view name)> iconProvider;
  // Widgets for CONTROL entries of a class this loader does not know.
  std::map<std::string, CustomControlFactory> customClasses;
};

bool HasStyle(const rc::ControlTemplate& control, std::string_view style);
bool HasStyle(const std::vector<std::string>& styles, std::string_view style);

// Creates the template's controls as children of parent, in template order. A static text
// followed by an entry field, a list, a combo box, a scroll bar or a button without caption
// labels it: it becomes the label's buddy, which screen readers follow.
std::vector<BuiltControl> BuildControls(const rc::DialogTemplate& dialog, QWidget* parent,
                                        const BuildOptions& options = {});

// Gives each labelled control the current text of its label as accessible name ("Name:" names
// it "Name"), unless the program named it otherwise. Labels filled in at run time count from
// the next call; DialogWindow calls it when it is shown.
void NameLabelledControls(const std::vector<BuiltControl>& controls);

}  // namespace platform::ui
