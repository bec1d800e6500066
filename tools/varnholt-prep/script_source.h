#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/varnholt-prep/script_check.h"

// The plain script as an author keeps it, before varnholt-install's reader sees it: constants
// defined once (`#define NAME value`, used as `{#NAME}`) and files pulled in (`#include "file"`).
// Expanding gives the lines of one script, each remembering the file and line it came from, so
// that findings point into the file that holds the line.
namespace installer::prep {

// Where an expanded line came from; `file` is empty for the script itself.
struct SourceLine {
  std::string file;
  int line = 0;
};

struct ExpandedScript {
  std::string text;                  // the lines, each ended by CR LF
  std::vector<SourceLine> origins;   // one per line of `text`
  std::vector<Finding> findings;     // about directives and byte-order marks, already placed
};

// Reads an included file: its bytes, or nothing with the reason.
using IncludeReader = std::function<std::optional<std::string>(const std::string& path, std::string& why)>;

// Expands `text`, the bytes of the script itself. An included file's name is taken relative to
// the folder of the file that includes it (`folder` for the script itself, "" for the current
// folder). A line ends at CR LF or LF; in a file without LF, at CR.
ExpandedScript ExpandScript(std::string_view text, const std::string& folder, const IncludeReader& read);

// A plain script read from its file and expanded: the lines varnholt-install would read, where
// each came from, and what the expansion found.
struct PlainScript {
  std::vector<installer::ScriptLine> lines;
  std::vector<SourceLine> origins;
  std::vector<Finding> findings;
};

// Reads and expands the script file (included files relative to it). False, with the reason, when
// the script itself cannot be read.
bool ReadPlainScript(const std::filesystem::path& path, PlainScript& script, std::string& why);

// The author's check over the expanded lines, every finding at the file and line it is about.
std::vector<Finding> CheckPlainScript(const PlainScript& script, const std::filesystem::path* sourceDir);

// The script's own findings first, then those of included files, each by line.
void SortFindings(std::vector<Finding>& findings);

// Moves each finding from its line in the expanded text to the file and line it came from.
void PlaceFindings(std::vector<Finding>& findings, const std::vector<SourceLine>& origins);

}  // namespace installer::prep
