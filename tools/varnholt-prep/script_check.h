#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/script_store.h"

// The author's check of a plain installation script: the mistakes that varnholt-install would
// pass over in silence or report only part way through an installation, each tied to the line
// of the script it is about. mkdist runs the same check before it makes any disk.
namespace installer::prep {

enum class Severity { kError, kWarning, kNote };

struct Finding {
  int line = 0;  // file line, from 1
  Severity severity = Severity::kError;
  std::string text;
  std::string file{};  // an included file the line is in; empty for the script itself
};

// Every finding for the script's lines, ordered by line. With a source folder, the files the
// script names are looked for there too (the [FILES] files, BITMAP FILE and INSTALL DLL).
std::vector<Finding> CheckScript(const std::vector<installer::ScriptLine>& lines,
                                 const std::filesystem::path* sourceDir);

// "FILE:LINE: error: text", the form editors and build tools jump to; FILE is the finding's own
// file when it has one.
std::string FindingText(std::string_view file, const Finding& finding);

bool HasErrors(const std::vector<Finding>& findings);

// check SCRIPT [SOURCE-DIR]: the findings on `out`; status 0 without errors, 1 with errors or
// an unreadable script or source folder, 2 for a wrong command line.
int RunCheck(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace installer::prep
