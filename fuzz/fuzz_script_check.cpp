#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "installer/core/files_line.h"
#include "installer/core/script_store.h"
#include "tools/varnholt-prep/script_check.h"

// A plain script as an author writes it: its lines with their numbers, its sections, and the
// author's check over all of them (without a source folder, so no file is touched). Every value
// read as a [FILES] line reads back the same from the text written for it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<installer::ScriptLine> lines = installer::ParseScriptLines(std::span(data, size), false);
  for (const installer::ScriptSection& section : installer::ScriptSections(lines)) {
    for (const installer::ScriptEntry& entry : section.entries) {
      const std::optional<installer::FilesLine> line = installer::ParseFilesLine(entry.value);
      if (!line) continue;
      const std::optional<std::string> text = installer::FormatFilesLine(*line);
      if (text && installer::ParseFilesLine(*text) != line) std::abort();
    }
  }
  for (const installer::prep::Finding& finding : installer::prep::CheckScript(lines, nullptr)) {
    installer::prep::FindingText("fuzz.inf", finding);
  }
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  installer::ScriptFileBytes(texts, true);
  return 0;
}
