#include <cstddef>
#include <cstdint>
#include <span>

#include "installer/core/script_store.h"
#include "tools/varnholt-prep/script_check.h"

// A plain script as an author writes it: its lines with their numbers, its sections, and the
// author's check over all of them (without a source folder, so no file is touched).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<installer::ScriptLine> lines = installer::ParseScriptLines(std::span(data, size), false);
  installer::ScriptSections(lines);
  for (const installer::prep::Finding& finding : installer::prep::CheckScript(lines, nullptr)) {
    installer::prep::FindingText("fuzz.inf", finding);
  }
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  installer::ScriptFileBytes(texts, true);
  return 0;
}
