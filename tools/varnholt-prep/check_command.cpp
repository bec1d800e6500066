#include "tools/varnholt-prep/script_check.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <system_error>

// The check command and the reading of a plain script from a host file.
namespace installer::prep {

namespace fs = std::filesystem;

bool ReadPlainScript(const fs::path& path, std::vector<installer::ScriptLine>& lines, std::string& why) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    why = "script not found: " + path.string();
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    why = "cannot read script " + path.string();
    return false;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bytes.push_back('\r');
    bytes.push_back(static_cast<std::uint8_t>(text[i]));
  }
  lines = installer::ParseScriptLines(bytes, false);
  return true;
}

int RunCheck(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  std::vector<std::string> positional;
  for (const std::string& w : words) {
    if (w.size() > 1 && w[0] == '-') {
      err << "varnholt-prep: unknown option " << w << "\nusage: varnholt-prep check SCRIPT [SOURCE-DIR]\n";
      return 2;
    }
    positional.push_back(w);
  }
  if (positional.empty() || positional.size() > 2) {
    err << "varnholt-prep: Incorrect number of parameter(s)\nusage: varnholt-prep check SCRIPT [SOURCE-DIR]\n";
    return 2;
  }
  std::optional<fs::path> source;
  if (positional.size() == 2) {
    source = positional[1];
    std::error_code ec;
    if (!fs::is_directory(*source, ec)) {
      err << "varnholt-prep: source directory not found: " << source->string() << '\n';
      return 1;
    }
  }
  std::vector<installer::ScriptLine> lines;
  std::string why;
  if (!ReadPlainScript(positional[0], lines, why)) {
    err << "varnholt-prep: " << why << '\n';
    return 1;
  }
  const std::vector<Finding> findings = CheckScript(lines, source ? &*source : nullptr);
  for (const Finding& f : findings) out << FindingText(positional[0], f) << '\n';
  return HasErrors(findings) ? 1 : 0;
}

}  // namespace installer::prep
