#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/dde/dde_protocol.h"
#include "platform/progman/progman_command.h"

// The input is one execute string sent to the group manager, and also read as the reply to a
// group listing: whatever a listing decodes to must encode back to a listing of the same items.
// Every command read from it, written again, must read back as that one command; and each of its
// names, written as the name of a command, must stay the name of that one command.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace progman = platform::progman;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const progman::Command& command : progman::ParseExecuteString(text)) {
    if (std::holds_alternative<progman::IgnoredCommand>(command)) continue;
    const std::vector<progman::Command> readBack = progman::ParseExecuteString(progman::FormatCommand(command));
    if (readBack.size() != 1 || readBack.front() != command) std::abort();
  }
  if (!text.empty()) {
    const std::string arbitrary(text);
    progman::AddItemCommand item = progman::AddItemOf(arbitrary, arbitrary);
    item.iconFile = arbitrary;
    item.iconIndex = 7;
    item.workingDirectory = arbitrary;
    item.form = progman::AddItemForm::kWithWorkingDirectory;
    for (const progman::Command& command :
         {progman::Command{progman::CreateGroupCommand{arbitrary}}, progman::Command{item}}) {
      const std::vector<progman::Command> readBack = progman::ParseExecuteString(progman::FormatCommand(command));
      if (readBack.size() != 1 || readBack.front() != command) std::abort();
    }
  }
  if (auto items = platform::dde::DecodeListing(text)) {
    if (platform::dde::DecodeListing(platform::dde::EncodeListing(*items)) != items) std::abort();
  }
  return 0;
}
