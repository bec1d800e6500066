#include "tools/varnholt-prep/prep_options.h"

namespace varnholt::prep {

std::optional<Arguments> ParseArguments(const std::vector<std::string>& words,
                                        const std::vector<std::string>& allowed_options, std::string& bad) {
  Arguments parsed;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      std::string name = w.substr(2);
      std::string value;
      std::size_t eq = name.find('=');
      if (eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
      } else if (i + 1 < words.size()) {
        value = words[++i];
      } else {
        bad = w + " needs a value";
        return std::nullopt;
      }
      bool known = false;
      for (const auto& a : allowed_options) known = known || a == name;
      if (!known) bad = "unknown option --" + name;
      if (known && parsed.options.count(name)) bad = "--" + name + " given twice";
      if (!bad.empty()) return std::nullopt;
      parsed.options[name] = value;
    } else {
      parsed.positional.push_back(w);
    }
  }
  return parsed;
}

}  // namespace varnholt::prep
