#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "calculator/engine/command_codes.h"
#include "calculator/tally/tally_roll.h"

// Everything the calculator knows about a control besides its place in tabulon.rc, in one
// row per control: what screen readers call it, the tip over its button, how the engine takes
// its command in each layout, and whether the dialog commands carry it out. Adding a key means
// a row here, its button in tabulon.rc and its behaviour (an engine command or a dialog
// command); the accessible names, the tips, the engine's dispatch and the registration of the
// dialog commands all read this table.
namespace calculator {

// How the engine takes a command code in one layout.
enum class Dispatch : std::uint8_t {
  Key,     // as a typed key: the low byte of the code goes to the keyboard road
  Engine,  // an engine command (Engine::RunEngineCommand)
  Shell,   // handed to the windows through EngineHost::RunShellCommand
};

// Every field has a default, so that a row names only what it uses.
struct ControlEntry {
  CommandCode id = 0;
  // What screen readers call the control; empty where the caption already says it.
  std::string_view name = {};
  // Shown when the mouse rests on the button; empty for none.
  std::string_view tip = {};
  Dispatch full = Dispatch::Key;
  Dispatch compact = Dispatch::Key;
  // Carried out by the dialog commands (a dialog, a file or the clipboard) once the windows
  // hand it over.
  bool dialogCommand = false;
};

// Every row, in the order of the full layout's controls, then the compact layout's own.
std::span<const ControlEntry> ControlTable();

// The row of a control id; nullptr when the control has none.
const ControlEntry* FindControlEntry(int controlId);

// How the engine takes the code in the layout: Dispatch::Key for codes without a row.
Dispatch DispatchOf(CommandCode code, Layout layout);

bool IsDialogCommand(CommandCode code);

}  // namespace calculator
