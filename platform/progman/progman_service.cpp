#include "platform/progman/progman_service.h"

#include "platform/dde/dde_protocol.h"

namespace platform::progman {

namespace dde = platform::dde;

ProgmanService::ProgmanService(std::optional<XdgDirectories> xdg) : xdg_(std::move(xdg)) {
  store_.Load();
}

std::string ProgmanService::HandleRequestLine(std::string_view line) {
  const dde::Request request = dde::ParseRequestLine(line);
  switch (request.kind) {
    case dde::RequestKind::Ping:
      return std::string(dde::kReplyOk);
    case dde::RequestKind::Execute:
      return std::string(Execute(request.payload) ? dde::kReplyOk : dde::kReplyFail);
    case dde::RequestKind::Hide:
    case dde::RequestKind::Show:
      if (onWindowVisibility) onWindowVisibility(request.kind == dde::RequestKind::Show);
      return std::string(dde::kReplyOk);
    case dde::RequestKind::Unknown:
      break;
  }
  return std::string(dde::kReplyError);
}

bool ProgmanService::Execute(std::string_view commands) {
  bool allDone = true;
  bool changed = false;
  for (const Command& command : ParseExecuteString(commands)) {
    bool done = false;
    if (const auto* create = std::get_if<CreateGroupCommand>(&command)) {
      done = store_.CreateGroup(create->name) && ExportCurrentGroup();
    } else if (const auto* replace = std::get_if<ReplaceItemCommand>(&command)) {
      done = store_.ReplaceItem(replace->name) && ExportCurrentGroup();
    } else if (const auto* add = std::get_if<AddItemCommand>(&command)) {
      done = store_.AddItem(*add) && ExportCurrentGroup();
    } else if (const auto* del = std::get_if<DeleteItemCommand>(&command)) {
      done = store_.DeleteItem(del->name) && ExportCurrentGroup();
    } else if (const auto* gone = std::get_if<DeleteGroupCommand>(&command)) {
      StoredGroup removed;
      done = store_.DeleteGroup(gone->name, removed);
      if (done && xdg_) done = RemoveGroupExport(removed.hostPath, *xdg_);
    }
    changed = changed || done;
    allDone = allDone && done;
  }
  if (changed && onGroupsChanged) onGroupsChanged();
  return allDone;
}

bool ProgmanService::ExportCurrentGroup() {
  const StoredGroup* group = store_.CurrentGroup();
  if (!group) return false;
  if (!xdg_ || !group->writable) return true;
  return ExportGroup(group->group, group->hostPath, *xdg_);
}

}  // namespace platform::progman
