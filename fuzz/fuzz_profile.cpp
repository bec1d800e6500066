#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile/ini_document.h"

// The input is an INI file; the first line names a section and a key to look up, set and remove.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view query = input.substr(0, input.find('\n'));
  std::string_view section = query.substr(0, query.find('|'));
  std::string_view key = query.size() > section.size() ? query.substr(section.size() + 1) : std::string_view();
  platform::profile::IniDocument doc = platform::profile::IniDocument::Parse(input);
  doc.Value(section, key);
  doc.Keys(section);
  doc.HasSection(section);
  doc.Set(section, key, "value");
  doc.RemoveKey(section, key);
  doc.Serialize();
  doc.RemoveSection(section);
  platform::profile::IniDocument::Parse(doc.Serialize());
  return 0;
}
