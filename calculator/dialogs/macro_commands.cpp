/*
 * Shows two dialogs for the user's macros: one edits their names and key strokes, the other runs
 * one of them. Both find their controls by adding the macro's index to a first id, and both work
 * on the macro arrays in the shared settings. The editor copies its fields back through a transfer
 * callback and then writes the settings; the runner notes which button was pressed and feeds the
 * key strokes to the engine once the dialog has closed.
 */
#include <QLabel>
#include <QLineEdit>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/dialog_resources.h"
#include "platform/ui/dialog_window.h"

namespace calculator::dialogs {
namespace {

// The ids in each group run on from the first one, so the keys field of macro 5 is 911 + 4 = 915.
constexpr int kFirstNameField = 901;
constexpr int kFirstKeysField = 911;
constexpr int kFirstRunButton = 921;
constexpr int kFirstRunName = 1001;

}  // namespace

void DefineMacros(CommandContext& context) {
  session::Settings& settings = context.settings;
  platform::ui::DialogWindow dialog(DialogTemplateNamed("MACRO"), context.window);
  for (int k = 0; k < session::kMacroCount; ++k) {
    const auto index = static_cast<std::size_t>(k);
    auto* name = dialog.ControlAs<QLineEdit>(kFirstNameField + k);
    auto* keys = dialog.ControlAs<QLineEdit>(kFirstKeysField + k);
    for (QLineEdit* field : {name, keys}) {
      field->setMaxLength(static_cast<int>(session::kMacroTextCapacity));
      KeepToOneLine(*field);
    }
    name->setText(ToQString(settings.MacroNames[index]));
    keys->setText(ToQString(settings.MacroKeys[index]));
    // The grid's headings and row numbers are separate labels; the names join them.
    name->setAccessibleName(QStringLiteral("Name of macro %1").arg(k + 1));
    keys->setAccessibleName(QStringLiteral("Key strokes of macro %1").arg(k + 1));
  }
  // Cancel leaves the arrays as they were, because the fields reach the settings through this
  // callback alone.
  dialog.SetTransferOnOk([&dialog, &settings] {
    for (int k = 0; k < session::kMacroCount; ++k) {
      const auto index = static_cast<std::size_t>(k);
      settings.MacroNames[index] = dialog.ControlAs<QLineEdit>(kFirstNameField + k)->text().toStdString();
      settings.MacroKeys[index] = dialog.ControlAs<QLineEdit>(kFirstKeysField + k)->text().toStdString();
    }
  });
  dialog.Execute();
  // This runs after Cancel too; the file then gets the values already in memory.
  WriteSettingsOf(context);
}

void RunMacro(CommandContext& context) {
  // Macros count from 1 here, so 0 can stand for no button pressed and keeps the index below from
  // becoming -1.
  int chosen = 0;
  platform::ui::DialogWindow dialog(DialogTemplateNamed("RUN"), context.window);
  for (int k = 1; k <= session::kMacroCount; ++k) {
    const auto index = static_cast<std::size_t>(k - 1);
    const QString macroName = ToQString(context.settings.MacroNames[index]);
    dialog.ControlAs<QLabel>(kFirstRunName + k - 1)->setText(macroName);
    // The small button says nothing on the screen; a screen reader says which macro it runs.
    dialog.Control(kFirstRunButton + k - 1)
        ->setAccessibleName(macroName.isEmpty() ? QStringLiteral("Run macro %1").arg(k)
                                                : QStringLiteral("Run macro %1, %2").arg(k).arg(macroName));
    // k is captured by value, since the loop variable has moved on by the time a button is
    // pressed.
    dialog.SetCommandHandler(kFirstRunButton + k - 1, [&dialog, &chosen, k] {
      chosen = k;
      dialog.CloseWindow(platform::ui::kIdOk);
    });
  }
  if (dialog.Execute() != platform::ui::kIdOk || chosen == 0) return;
  for (char ch : context.settings.MacroKeys[static_cast<std::size_t>(chosen - 1)]) context.engine.FeedCharacter(ch);
}

}  // namespace calculator::dialogs
