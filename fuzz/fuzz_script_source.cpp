#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/varnholt-prep/script_source.h"

// A plain script with constants and included files: the input is the script, and every file it
// includes is the input again (so includes nest until the depth limit stops them).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int reads = 0;
  installer::prep::ExpandedScript expanded =
      installer::prep::ExpandScript(text, "dir", [&](const std::string&, std::string& why) {
        if (++reads > 64) {
          why = "too many";
          return std::optional<std::string>();
        }
        return std::optional<std::string>(text);
      });
  for (const installer::prep::Finding& finding : expanded.findings) installer::prep::FindingText("f.inf", finding);
  return 0;
}
