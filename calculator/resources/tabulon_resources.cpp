/*
 * Turns the resource text linked into the program into one shared, read-only object.
 */
#include "calculator/resources/tabulon_resources.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Declared at global scope because the data are defined there; inside the namespace these would
// name other symbols.
extern const char kTabulonResourceScript[];
extern const std::size_t kTabulonResourceScript_size;

namespace calculator {

const platform::rc::ResourceScript& TabulonResources() {
  static const platform::rc::ResourceScript script = [] {
    platform::rc::ParseResult parsed = platform::rc::ParseResourceScript(
        std::string_view(kTabulonResourceScript, kTabulonResourceScript_size));
    if (!parsed.script) {
      std::fprintf(stderr, "tabulon.rc(%d): %s\n", parsed.errorLine, parsed.errorMessage.c_str());
      std::abort();
    }
    // The script is a member of parsed, so without std::move the return would copy it.
    return std::move(*parsed.script);
  }();
  return script;
}

}  // namespace calculator
