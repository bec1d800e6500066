/*
 * Carries text between the system clipboard and the engine: the display or the whole tally roll
 * goes out, and pasted text comes in as single characters. Each command gives up after a message
 * when there is no clipboard.
 */
#include <QClipboard>
#include <QGuiApplication>

#include "calculator/dialogs/calculator_commands.h"
#include "calculator/dialogs/dialog_resources.h"
#include "calculator/tally/clipboard_text.h"

namespace calculator::dialogs {
namespace {

// The system clipboard; a program without one says so as a busy clipboard would.
QClipboard* OpenClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) ShowCalculatorMessage(nullptr, kClipboardBusyMessage);
  return clipboard;
}

}  // namespace

void CopyDisplay(CommandContext& context) {
  QClipboard* clipboard = OpenClipboard();
  if (clipboard == nullptr) return;
  const EngineState& state = context.engine.State();
  // The engine keeps the sign apart from the digits, so both are needed to build the copied text.
  clipboard->setText(ToQString(DisplayCopyText(state.DisplayNegative, state.DisplayText)));
}

void TransferTallyRoll(CommandContext& context) {
  QClipboard* clipboard = OpenClipboard();
  if (clipboard == nullptr) return;
  // Cleared before the text is built, so an empty roll leaves an empty clipboard, not the previous
  // contents.
  clipboard->clear();
  const std::string text = TallyTransferText(context.engine.Roll().Lines());
  if (!text.empty()) clipboard->setText(ToQString(text));
}

void PasteText(CommandContext& context) {
  QClipboard* clipboard = OpenClipboard();
  if (clipboard == nullptr) return;
  const std::string text = clipboard->text().toStdString();
  ReplayPastedText(text, [&context](char ch) { context.engine.FeedCharacter(ch); });
}

}  // namespace calculator::dialogs
