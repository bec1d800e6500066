#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/dde/dde_protocol.h"
#include "platform/progman/desktop_export.h"
#include "platform/progman/group_store.h"

// What `progman` does with one request line of its socket; the window and the socket
// are the caller's.
//
// Group commands change the groups in memory; Flush writes the changed group files and
// menu entries, each once. It runs before the reply to any request that is not a group
// command (PING, HIDE, SHOW), and the caller runs it when a client leaves, shortly after a
// change, and at the end; so a whole installation's items cost one write of each file.
namespace platform::progman {

class ProgmanService {
 public:
  // The groups of `machine`, which outlives the service. Without XDG directories nothing is
  // exported; without an icon writer no icons.
  ProgmanService(platform::dos::Machine& machine, std::optional<XdgDirectories> xdg,
                 IconThemeWriter* icons = nullptr);
  // Flushes what is pending.
  ~ProgmanService();
  ProgmanService(const ProgmanService&) = delete;
  ProgmanService& operator=(const ProgmanService&) = delete;

  // The reply line (without its newline) for one request line.
  std::string HandleRequestLine(std::string_view line);

  // True when every command of the string was understood and carried out; commands that
  // are not understood or not well formed are ignored.
  bool Execute(std::string_view commands);

  bool HasPendingChanges() const { return !pendingExport_.empty() || store_.HasUnsavedChanges(); }
  // Writes the changed group files and the changed groups' menu entries; the first file that
  // could not be written, with the reason. What failed is tried again at the next Flush.
  WriteStatus Flush();
  // Flush, with a failure passed to onWriteFailed; true when everything was written.
  bool FlushAndTell();

  const GroupStore& Store() const { return store_; }
  const platform::dos::Machine& DosMachine() const { return machine_; }
  // The items of the group of that name (either case), as they are now; nothing when there is
  // no such group.
  std::optional<std::vector<platform::dde::ListedItem>> ListGroup(std::string_view name) const;

  std::function<void(bool visible)> onWindowVisibility;
  // After a Flush that wrote something.
  std::function<void()> onGroupsChanged;
  // A file that could not be written by the Flush of a request or for a new group, or a file of
  // a deleted group that could not be removed.
  std::function<void(const WriteStatus& failure)> onWriteFailed;

 private:
  // Carries out one command; false when it was not understood or not done.
  bool Carry(const Command& command);
  bool DeleteGroup(const std::string& name);

  platform::dos::Machine& machine_;
  std::optional<XdgDirectories> xdg_;
  IconThemeWriter* icons_;
  GroupStore store_;
  std::set<std::filesystem::path> pendingExport_;  // group files whose entries are out of date
};

}  // namespace platform::progman
