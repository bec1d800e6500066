/*
 * Keeps the settings in a small text file and reads them back by line position. FormatSettings
 * lays out the lines and WriteSettings hands them to an atomic file write; ParseSettings takes one
 * line after another from a LineReader and converts each value. The two must agree on the number
 * and order of lines, because the text before "=" is not checked. ReadSettings ties the parts
 * together: it falls back to the defaults when the file is missing or bad, and moves a bad file
 * aside before writing a new one. Text limits count UTF-8 characters, not bytes.
 */
#include "calculator/session/settings.h"

#include "platform/text/utf8_text.h"

#include "platform/files/atomic_write.h"
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace calculator::session {
namespace {

constexpr std::string_view kSettingsFileName = "Tabulon.ini";
// Applied to the value after the key has been removed, not to the whole line.
constexpr std::size_t kLineCapacity = 255;

// Removes spaces alone; tabs and other white space stay part of the value.
std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view TrimLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The text up to its first line break: a value never spans lines of the file.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

// Splits file content into lines as a line-oriented text reader would: CR LF
// or LF ends a line.
class LineReader {
 public:
  // Keeps a view, so the content must outlive the reader.
  explicit LineReader(std::string_view content) : rest_(content) {}

  // An empty line once the content is used up.
  std::string Next() {
    // Lets a file that ends early be read to the last position: the missing values come out as
    // empty text.
    if (rest_.empty()) return {};
    std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    // A last line without a line break is still returned; the remainder then becomes empty.
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
  }

 private:
  std::string_view rest_;
};

std::string ColourText(const ColourComponents& colour) {
  // Three components of at most five digits, two commas and the closing zero need 18 bytes.
  char buffer[32];
  // Pads each number to three places, so 0,255,0 becomes "  0,255,  0"; ReadSettingsNumber strips
  // the blanks again.
  std::snprintf(buffer, sizeof buffer, "%3u,%3u,%3u", unsigned{colour.red}, unsigned{colour.green},
                unsigned{colour.blue});
  return buffer;
}

const char* YesNo(bool flag) { return flag ? "Yes" : "No"; }

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 must be made
    // unsigned first.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The settings file is a few hundred bytes; one far larger, or a FIFO or device under its name,
// is not a settings file and is treated like unreadable content.
constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

// Missing and Unusable are kept apart because ReadSettings moves an unusable file aside first,
// while a missing one is simply created.
enum class SettingsFile { Missing, Read, Unusable };

SettingsFile ReadWholeFile(const std::string& path, std::string& content) {
  platform::files::ReadResult read = platform::files::ReadRegularFile(path, kMaxSettingsFileBytes);
  switch (read.status) {
    case platform::files::OpenStatus::Ok: content = std::move(read.content); return SettingsFile::Read;
    case platform::files::OpenStatus::NotRegular:
    case platform::files::OpenStatus::TooLarge: return SettingsFile::Unusable;
    default: return SettingsFile::Missing;
  }
}

// The replaced file keeps its permissions; a new one gets what the user's
// umask gives any new file.
mode_t NewFileMode(const std::string& target) {
  struct stat info {};
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  return platform::files::NewFileMode();
}

}  // namespace

std::string CutCharacters(std::string_view text, std::size_t count) {
  return platform::text::CutUtf8Characters(text, count);
}

std::size_t CharacterCount(std::string_view text) { return platform::text::Utf8CharacterCount(text); }

bool StorableBitmapPath(std::string_view path) {
  return CharacterCount(path) <= kPathCapacity && path.find_first_of("\r\n") == std::string_view::npos;
}

std::uint32_t PackColour(const ColourComponents& colour) {
  // Components are 16 bits wide, so the masks keep a value above 255 from spilling into its
  // neighbour. Red 1, green 2, blue 3 gives 0x030201.
  return (colour.red & 0xFFu) | ((colour.green & 0xFFu) << 8) | ((colour.blue & 0xFFu) << 16);
}

FontDescription BuiltInPrinterFont() {
  // Fields not set below stay 0 from the struct's own defaults.
  FontDescription font;
  font.Height = -13;
  font.Weight = 400;
  font.OutPrecision = 3;
  font.ClipPrecision = 2;
  font.PitchAndFamily = 2;
  font.FaceName = "Arial";
  return font;
}

std::string ProgramDirectoryFromExecutable(std::string_view executablePath) {
  std::size_t slash = executablePath.find_last_of('/');
  // The slash is kept: "/opt/t/tabulon" gives "/opt/t/", and a bare "tabulon" gives "./".
  std::string directory =
      slash == std::string_view::npos ? std::string("./") : std::string(executablePath.substr(0, slash + 1));
  if (directory.back() != '/') directory += '/';
  return directory;
}

// The name is appended as it is, so programDirectory must end in a separator.
std::string SettingsFilePath(const std::string& programDirectory) {
  std::string exact = programDirectory + std::string(kSettingsFileName);
  std::error_code error;
  // The exact spelling wins over other variants and saves the directory scan.
  if (std::filesystem::exists(exact, error)) return exact;
  std::vector<std::string> matches;
  // The error_code forms keep an unreadable directory from throwing; with no match found, the
  // exact name is returned as if the file were new.
  for (std::filesystem::directory_iterator it(programDirectory, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = it->path().filename().string();
    if (SameNameIgnoringCase(name, kSettingsFileName)) matches.push_back(name);
  }
  if (matches.empty()) return exact;
  // Directory order is not defined, so sorting makes the choice repeatable. Capitals sort first:
  // "TABULON.INI" is taken before "tabulon.ini".
  std::sort(matches.begin(), matches.end());
  return programDirectory + matches.front();
}

void PutDefaults(Settings& settings, const std::string& programDirectory) {
  settings.DisplayForeground = {0, 255, 0};
  settings.DisplayBackground = {0, 0, 0};
  settings.CalculatorBackground = {191, 191, 191};
  settings.CalculatorForeground = {0, 0, 0};
  // Cut to the limit ParseSettings applies, so a long default path is not shortened further by
  // that limit when read back.
  settings.BitmapPath = CutCharacters(programDirectory + "sandblst.bmp", kPathCapacity);
  settings.UseBitmap = true;
  settings.KeepOnTop = false;
  settings.NextFileSlot = 1;
  settings.CompactActive = false;
  settings.MacroNames = {"Gross up for VAT @ 17.5%", "Calculate VAT @ 17.5%", "Extract VAT from gross",
                         "Extract net from gross", ""};
  settings.MacroKeys = {"+ 17.5 %", "* 17.5 %", "* 17.5 / 117.5 =", "/ 1.175 =", ""};
}

std::string FormatSettings(const Settings& s) {
  std::string out;
  auto line = [&out](std::string_view text) {
    // Each value passes through here, so a macro text "a\nb" is written as "a" and still fills one
    // line.
    out += FirstLine(text);
    out += "\r\n";
  };
  char height[16];
  std::snprintf(height, sizeof height, "%3d", int{s.PrinterFont.Height});
  line("[Tabulon]");
  line("[Colours]");
  line("Display foreground=" + ColourText(s.DisplayForeground));
  line("Display backgound=" + ColourText(s.DisplayBackground));
  line("Calculator foreground=" + ColourText(s.CalculatorForeground));
  line("Calculator backgound=" + ColourText(s.CalculatorBackground));
  line("Bitmap for backgound=" + s.BitmapPath);
  line("[Options]");
  line(std::string("Use bitmap=") + YesNo(s.UseBitmap));
  line(std::string("Keep on top=") + YesNo(s.KeepOnTop));
  line("[Font]");
  line(std::string("lfHeight=") + height);
  line("lfFaceName=" + s.PrinterFont.FaceName);
  line("lfWeight=" + std::to_string(s.PrinterFont.Weight));
  line("lfItalic=" + std::to_string(unsigned{s.PrinterFont.Italic}));
  line("[Sundry items]");
  line("Next file slot=" + std::to_string(s.NextFileSlot));
  // Names and keys alternate, one pair for each macro; ParseSettings reads them in the same pairs.
  for (int k = 0; k < kMacroCount; ++k) {
    line("Macro name=" + s.MacroNames[k]);
    line("Macro keys=" + s.MacroKeys[k]);
  }
  line(std::string("Using Small Window=") + YesNo(s.CompactActive));
  return out;
}

int WriteSettings(const Settings& settings, const std::string& programDirectory) {
  // Looked up once, so the permissions are taken from the same path that is then replaced.
  const std::string target = SettingsFilePath(programDirectory);
  return platform::files::WriteFileAtomically(target, FormatSettings(settings), NewFileMode(target));
}

std::string SettingsValueOfLine(std::string_view line) {
  // Splits at the first "=" alone: "Macro keys=* 17.5 / 117.5 =" yields "* 17.5 / 117.5 =". A
  // section line without "=" comes back whole, which lets ParseSettings compare the first line
  // with "[Tabulon]".
  std::size_t equals = line.find('=');
  if (equals != std::string_view::npos) line = line.substr(equals + 1);
  // The trimmed view points into the temporary string from CutCharacters, so it must be copied
  // within this statement. Cutting comes first, so blanks left at the cut are trimmed too.
  return std::string(TrimTrailingBlanks(CutCharacters(line, kLineCapacity)));
}

// Gives 0 for text that is not wholly a number and for numbers outside 16 bits: "12x" and "40000"
// both read as 0. The range makes the callers' casts to int16_t lossless.
int ReadSettingsNumber(std::string_view text) {
  text = TrimLeadingBlanks(TrimTrailingBlanks(text));
  // from_chars accepts a minus sign but no plus sign or leading blanks, so those are removed
  // first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects trailing text, where from_chars alone would accept the "12" of "12x".
  if (error != std::errc{} || end != text.data() + text.size()) return 0;
  if (value < -32768 || value > 32767) return 0;
  return value;
}

ColourComponents ReadSettingsColour(std::string_view text) {
  ColourComponents colour;
  std::uint16_t* parts[3] = {&colour.red, &colour.green, &colour.blue};
  // "12,300,7" gives red 12, green 0, blue 7: a part out of range keeps its 0 and the next is
  // still read. Missing parts stay 0 and text after the third is ignored.
  for (int i = 0; i < 3; ++i) {
    std::size_t comma = text.find(',');
    int value = ReadSettingsNumber(text.substr(0, comma));
    if (value >= 0 && value <= 255) *parts[i] = static_cast<std::uint16_t>(value);
    // Stops before remove_prefix, because npos + 1 would wrap to 0 and the same text would be read
    // again.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return colour;
}

bool ParseSettings(std::string_view content, Settings& s) {
  LineReader reader(content);
  // Checked before any field is assigned, so a foreign file changes nothing. After this line
  // nothing can fail: bad values fall back one by one.
  if (SettingsValueOfLine(reader.Next()) != "[Tabulon]") return false;
  auto next = [&reader] { return SettingsValueOfLine(reader.Next()); };
  // Section lines are consumed unchecked; leaving out one of these calls would shift every value
  // after it.
  next();  // [Colours]
  s.DisplayForeground = ReadSettingsColour(next());
  s.DisplayBackground = ReadSettingsColour(next());
  s.CalculatorForeground = ReadSettingsColour(next());
  s.CalculatorBackground = ReadSettingsColour(next());
  s.BitmapPath = CutCharacters(next(), kPathCapacity);
  next();  // [Options]
  // The match is exact: "yes", "1" or a missing line all mean false.
  s.UseBitmap = next() == "Yes";
  s.KeepOnTop = next() == "Yes";
  next();  // [Font]
  s.PrinterFont.Height = static_cast<std::int16_t>(ReadSettingsNumber(next()));
  s.PrinterFont.FaceName = CutCharacters(next(), kFaceNameCapacity);
  s.PrinterFont.Weight = static_cast<std::int16_t>(ReadSettingsNumber(next()));
  // Keeps the low byte, so 256 reads as 0 and -1 as 255.
  s.PrinterFont.Italic = static_cast<std::uint8_t>(ReadSettingsNumber(next()) & 0xFF);
  next();  // [Sundry items]
  s.NextFileSlot = static_cast<std::int16_t>(ReadSettingsNumber(next()));
  for (int k = 0; k < kMacroCount; ++k) {
    std::string name = next();
    // An empty value leaves the entry that s already holds.
    if (!name.empty()) s.MacroNames[k] = CutCharacters(name, kMacroTextCapacity);
    std::string keys = next();
    if (!keys.empty()) s.MacroKeys[k] = CutCharacters(keys, kMacroTextCapacity);
  }
  next();  // "Using Small Window=": the program always starts in the full layout
  return true;
}

ReadOutcome ReadSettings(Settings& settings, const std::string& programDirectory,
                         const std::function<void(std::string_view)>& showMessage) {
  // For a program whose settings file and default bitmap share one directory.
  return ReadSettings(settings, programDirectory, programDirectory, showMessage);
}

ReadOutcome ReadSettings(Settings& settings, const std::string& settingsDirectory, const std::string& bitmapDirectory,
                         const std::function<void(std::string_view)>& showMessage) {
  std::string content;
  const std::string path = SettingsFilePath(settingsDirectory);
  const SettingsFile file = ReadWholeFile(path, content);
  // Parsing is tried only on content that was read. A wrong first line goes on below like an
  // unusable file, with settings still as the caller passed them.
  if (file == SettingsFile::Read && ParseSettings(content, settings)) return ReadOutcome::Read;
  PutDefaults(settings, bitmapDirectory);
  if (file == SettingsFile::Missing) {
    WriteSettings(settings, settingsDirectory);
    return ReadOutcome::Created;
  }
  // The user's macros and colours are in the bad file: it is kept before the defaults replace it.
  const KeptAside kept = KeepDamagedFile(path);
  // WriteSettings looks the name up again. Once a bad "TABULON.INI" has been moved, the new file
  // is "Tabulon.ini" unless another spelling is present; the ".damaged" names cannot match.
  if (kept.status == 0) WriteSettings(settings, settingsDirectory);
  // Calling an empty std::function throws, so a caller may pass none to get no message.
  if (showMessage) showMessage(BadSettingsMessage(kept));
  return ReadOutcome::Recreated;
}

std::string BadSettingsMessage(const KeptAside& kept) {
  std::string message(kBadSettingsMessage);
  if (kept.status == 0) return message + "\nThe old file has been kept as " + kept.path;
  // On failure kept.path is the name that was tried, not where the file is, and status is the
  // errno value that strerror puts into words.
  return message + "\nThe old file could not be kept as " + kept.path + " (" + std::strerror(kept.status) +
         "); it is left as it is and the default settings are used for this run";
}

}  // namespace calculator::session
