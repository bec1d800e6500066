#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/progman/desktop_export.h"
#include "platform/progman/group_store.h"

// What `progman` does with one request line of its socket; the window and the socket
// are the caller's.
namespace platform::progman {

class ProgmanService {
 public:
  // Without XDG directories nothing is exported.
  explicit ProgmanService(std::optional<XdgDirectories> xdg);

  // The reply line (without its newline) for one request line.
  std::string HandleRequestLine(std::string_view line);

  // True when every command of the string was understood and carried out; commands that
  // are not understood or not well formed are ignored.
  bool Execute(std::string_view commands);

  const GroupStore& Store() const { return store_; }

  std::function<void(bool visible)> onWindowVisibility;
  std::function<void()> onGroupsChanged;

 private:
  bool ExportCurrentGroup();

  std::optional<XdgDirectories> xdg_;
  GroupStore store_;
};

}  // namespace platform::progman
