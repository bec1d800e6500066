#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "calculator/session/file_places.h"

// The calculator's lasting settings and the small text file that keeps them
// beside the program. The file is read by line position, not by key.
namespace calculator::session {

struct ColourComponents {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
  friend bool operator==(const ColourComponents&, const ColourComponents&) = default;
};

// Red in the low byte, then green, then blue.
std::uint32_t PackColour(const ColourComponents& colour);

struct FontDescription {
  std::int16_t Height = 0;
  std::int16_t Width = 0;
  std::int16_t Escapement = 0;
  std::int16_t Orientation = 0;
  std::int16_t Weight = 0;
  std::uint8_t Italic = 0;
  std::uint8_t Underline = 0;
  std::uint8_t StrikeOut = 0;
  std::uint8_t CharSet = 0;
  std::uint8_t OutPrecision = 0;
  std::uint8_t ClipPrecision = 0;
  std::uint8_t Quality = 0;
  std::uint8_t PitchAndFamily = 0;
  std::string FaceName;
  friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

inline constexpr std::size_t kFaceNameCapacity = 31;
inline constexpr std::size_t kMacroTextCapacity = 30;
inline constexpr std::size_t kPathCapacity = 255;
inline constexpr int kMacroCount = 5;

// The first count characters of UTF-8 text; a character's bytes are never split.
std::string CutCharacters(std::string_view text, std::size_t count);
std::size_t CharacterCount(std::string_view text);

// A path the file can hold and give back whole: at most kPathCapacity characters, no line break.
bool StorableBitmapPath(std::string_view path);

struct Settings {
  ColourComponents DisplayForeground;
  ColourComponents DisplayBackground;
  ColourComponents CalculatorForeground;
  ColourComponents CalculatorBackground;
  std::string BitmapPath;
  bool UseBitmap = false;
  bool KeepOnTop = false;
  FontDescription PrinterFont;
  std::int16_t NextFileSlot = 0;
  std::array<std::string, kMacroCount> MacroNames;
  std::array<std::string, kMacroCount> MacroKeys;
  bool CompactActive = false;
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The font that printing starts with before the settings are read.
FontDescription BuiltInPrinterFont();

// The directory part of the program's path, always ending in a separator.
std::string ProgramDirectoryFromExecutable(std::string_view executablePath);

// The settings file inside programDirectory. Names are compared without regard
// to case, so an existing "TABULON.INI" is the same file as "Tabulon.ini".
std::string SettingsFilePath(const std::string& programDirectory);

// Replaces every field that has a default; PrinterFont keeps its value.
void PutDefaults(Settings& settings, const std::string& programDirectory);

// The 28 lines of the file, each ended by CR LF. A value holding a line break is written up
// to it, so that it cannot shift the lines after it.
std::string FormatSettings(const Settings& settings);

// 0 when the file was written, else an errno-style status; the file is replaced
// through a temporary file and a rename, so a failed write leaves the old one.
int WriteSettings(const Settings& settings, const std::string& programDirectory);

enum class ReadOutcome {
  Read,       // the file was read
  Created,    // no file: defaults put in and written
  Recreated,  // unreadable file or bad first line: the file kept aside, message shown, defaults put in and written
};

inline constexpr std::string_view kBadSettingsMessage = "Error in configration file - recreating";

// kBadSettingsMessage and, on a second line, where the bad file went (or why it stayed).
std::string BadSettingsMessage(const KeptAside& kept);

// Reads the file into settings, or puts in the defaults and writes them. A file that is there but
// cannot be used is first moved aside (KeepDamagedFile); when that fails it is not overwritten.
// showMessage receives the one message this can give.
ReadOutcome ReadSettings(Settings& settings, const std::string& programDirectory,
                         const std::function<void(std::string_view)>& showMessage);
// The same with the file in settingsDirectory and the default bitmap in bitmapDirectory.
ReadOutcome ReadSettings(Settings& settings, const std::string& settingsDirectory, const std::string& bitmapDirectory,
                         const std::function<void(std::string_view)>& showMessage);

// Applies file content to settings by position, as ReadSettings does after the
// file was opened; false when the first line is wrong (settings untouched).
bool ParseSettings(std::string_view content, Settings& settings);

// The reading rules of single values, exposed for their own tests. A line's value (the text
// after its first "=") is cut to 255 characters.
std::string SettingsValueOfLine(std::string_view line);
int ReadSettingsNumber(std::string_view text);
ColourComponents ReadSettingsColour(std::string_view text);

}  // namespace calculator::session
