/*
 * Answers the request lines of the socket and carries group commands through the group store to
 * the exported menu entries. A command changes the store at once and, when it succeeds, marks the
 * current group's file in pendingExport_. Flush later saves the store, exports the marked groups
 * and keeps the failed ones marked. Deleting a group does not wait for a flush: its exported files
 * are removed right away.
 */
#include "platform/progman/progman_service.h"

#include "platform/dde/dde_protocol.h"

#include <cctype>

namespace platform::progman {

namespace dde = platform::dde;

namespace {

// Both names of a comparison are folded, so "Tools" finds "TOOLS". The cast to unsigned char is
// needed because std::toupper is undefined for the negative values that bytes above 0x7F have
// where char is signed.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

// Joins the lambdas into one callable, so that std::visit picks the branch by the command's type.
// With no catch-all branch, a new command type without a handler does not compile.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

ProgmanService::ProgmanService(platform::dos::Machine& machine, std::optional<XdgDirectories> xdg,
                               IconThemeWriter* icons)
    : machine_(machine), xdg_(std::move(xdg)), icons_(icons), store_(machine) {
  // Looks onWriteFailed up at each call instead of copying it, because callers can assign it only
  // after construction.
  store_.onWriteFailed = [this](const WriteStatus& failure) {
    if (onWriteFailed) onWriteFailed(failure);
  };
  store_.Load();
}

ProgmanService::~ProgmanService() {
  // Whoever listens may be gone already.
  onGroupsChanged = nullptr;
  onWindowVisibility = nullptr;
  onWriteFailed = nullptr;
  // The last chance to write; with no one left to tell, a failure here stays unsaid (the
  // callers flush and tell before they let the service go).
  (void)Flush();
}

std::string ProgmanService::HandleRequestLine(std::string_view line) {
  const dde::Request request = dde::ParseRequestLine(line);
  switch (request.kind) {
    case dde::RequestKind::Ping:
      // The reply is the OK one even when the flush fails; the failure goes to onWriteFailed
      // alone.
      FlushAndTell();
      return std::string(dde::kReplyOk);
    case dde::RequestKind::Execute:
      return std::string(Execute(request.payload) ? dde::kReplyOk : dde::kReplyFail);
    case dde::RequestKind::Hide:
    case dde::RequestKind::Show:
      FlushAndTell();
      if (onWindowVisibility) onWindowVisibility(request.kind == dde::RequestKind::Show);
      return std::string(dde::kReplyOk);
    case dde::RequestKind::List: {
      const std::optional<std::vector<dde::ListedItem>> items = ListGroup(request.payload);
      return items ? dde::EncodeListing(*items) : std::string(dde::kReplyFail);
    }
    case dde::RequestKind::Unknown:
      break;
  }
  return std::string(dde::kReplyError);
}

std::optional<std::vector<dde::ListedItem>> ProgmanService::ListGroup(std::string_view name) const {
  const std::string wanted = FoldedName(name);
  for (const StoredGroup& stored : store_.Groups()) {
    if (FoldedName(stored.group.name) != wanted) continue;
    std::vector<dde::ListedItem> items;
    for (const ProgramItem& item : stored.group.items) items.push_back({item.name, item.commandLine});
    return items;
  }
  return std::nullopt;
}

bool ProgmanService::Execute(std::string_view commands) {
  bool allDone = true;
  // Carry stands left of the &&, so a failed command does not stop those after it: false, then
  // true, runs both and returns false.
  for (const Command& command : ParseExecuteString(commands)) allDone = Carry(command) && allDone;
  return allDone;
}

bool ProgmanService::Carry(const Command& command) {
  // The store call is evaluated before this lambda runs, so a created group is marked if the store
  // has made it current.
  const auto changedCurrentGroup = [this](bool done) {
    const StoredGroup* group = store_.CurrentGroup();
    if (done && group && group->writable) pendingExport_.insert(group->hostPath);
    return done;
  };
  return std::visit(
      Overloaded{
          [&](const CreateGroupCommand& c) { return changedCurrentGroup(store_.CreateGroup(c.name)); },
          [&](const ReplaceItemCommand& c) { return changedCurrentGroup(store_.ReplaceItem(c.name)); },
          [&](const AddItemCommand& c) { return changedCurrentGroup(store_.AddItem(c)); },
          [&](const DeleteItemCommand& c) { return changedCurrentGroup(store_.DeleteItem(c.name)); },
          [&](const DeleteGroupCommand& c) { return DeleteGroup(c.name); },
          [](const IgnoredCommand&) { return false; },
      },
      command);
}

bool ProgmanService::DeleteGroup(const std::string& name) {
  StoredGroup removed;
  if (!store_.DeleteGroup(name, removed)) return false;
  // A path left here would keep HasPendingChanges true although its group is gone.
  pendingExport_.erase(removed.hostPath);
  bool done = true;
  if (xdg_) {
    const WriteStatus removal = RemoveGroupExport(removed.hostPath, *xdg_);
    if (!removal.ok()) {
      done = false;
      if (onWriteFailed) onWriteFailed(removal);
    }
  }
  if (onGroupsChanged) onGroupsChanged();
  return done;
}

bool ProgmanService::FlushAndTell() {
  const WriteStatus status = Flush();
  if (!status.ok() && onWriteFailed) onWriteFailed(status);
  return status.ok();
}

WriteStatus ProgmanService::Flush() {
  if (!HasPendingChanges()) return {};
  WriteStatus status = store_.SaveChanges();
  std::set<std::filesystem::path> failed;  // tried again at the next flush
  if (xdg_) {
    for (const StoredGroup& group : store_.Groups()) {
      if (pendingExport_.count(group.hostPath) == 0) continue;
      WriteStatus exported = ExportGroup(machine_, group.group, group.hostPath, *xdg_, icons_);
      // Asked before the status is moved into KeepFirstFailure.
      if (!exported.ok()) failed.insert(group.hostPath);
      KeepFirstFailure(status, std::move(exported));
    }
  }
  // With two groups marked and one failing, only that one stays marked. Without XDG directories
  // the set becomes empty.
  pendingExport_ = std::move(failed);
  if (onGroupsChanged) onGroupsChanged();
  return status;
}

}  // namespace platform::progman
