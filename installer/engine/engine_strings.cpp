/*
 * Fills the string table from a resource script held in memory, formats messages by their id and
 * lowers the case of ANSI text.
 */
#include <cstddef>
#include <memory>
#include <string_view>

#include "installer/engine/installer.h"
#include "platform/rc/resource_script.h"

extern const char kInstallStringsRc[];
extern const std::size_t kInstallStringsRc_size;

namespace installer::engine {

void UseInstallerStrings() {
  auto table = std::make_shared<MapStringTable>();
  auto parsed = platform::rc::ParseResourceScript(std::string_view(kInstallStringsRc, kInstallStringsRc_size));
  // A script that fails to parse still leads to a new table being set, an empty one.
  if (parsed.script) {
    for (const auto& [id, text] : parsed.script->strings) table->Set(static_cast<std::uint16_t>(id), text);
  }
  SetStringTable(std::move(table));
}

std::string MessageText(std::uint16_t id, std::initializer_list<FormatArg> args) {
  return FormatText(ResourceText(id), args);
}

std::string AnsiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    // Covers A to Z and the accented capitals: 0xC4 becomes 0xE4, while 0xD7, the multiplication
    // sign, stays as it is.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) c = static_cast<char>(u + 32);
  }
  return out;
}

}  // namespace installer::engine
