/*
 * Translates requests and group listings to and from the single text lines that carry them, and
 * names and prepares the directory that holds the socket and lock file. EncodeRequest and
 * ParseRequestLine serve the two ends of a request, EncodeListing and DecodeListing those of a
 * listing. MakePrivateDirectory creates or tightens the directory, while IsPrivateDirectory only
 * looks at it.
 */
#include "platform/dde/dde_protocol.h"

#include "platform/dos/dos_machine.h"
#include "platform/text/percent_escape.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::dde {

namespace {

std::string_view VerbOf(RequestKind kind) {
  switch (kind) {
    case RequestKind::Ping: return kRequestPing;
    case RequestKind::Execute: return kRequestExecute;
    case RequestKind::Hide: return kRequestHide;
    case RequestKind::Show: return kRequestShow;
    case RequestKind::List: return kRequestList;
    case RequestKind::Unknown: break;
  }
  return {};
}

}  // namespace

Request ParseRequestLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t space = line.find(' ');
  const std::string_view verb = line.substr(0, space);
  // Only the first space separates; later ones belong to the payload.
  const std::string_view payload = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  Request request;
  if (verb == kRequestExecute) {
    request.kind = RequestKind::Execute;
    request.payload = std::string(payload);
  } else if (verb == kRequestList && space != std::string_view::npos && !payload.empty()) {
    request.kind = RequestKind::List;
    request.payload = std::string(payload);
  } else if (space == std::string_view::npos) {
    if (verb == kRequestPing) request.kind = RequestKind::Ping;
    else if (verb == kRequestHide) request.kind = RequestKind::Hide;
    else if (verb == kRequestShow) request.kind = RequestKind::Show;
  }
  return request;
}

std::optional<std::string> EncodeRequest(RequestKind kind, std::string_view payload) {
  const std::string_view verb = VerbOf(kind);
  if (verb.empty()) return std::nullopt;
  // These characters would break the one-line framing. The length 3 is needed because a view made
  // from the bare literal would end before its zero byte.
  if (payload.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos) return std::nullopt;
  std::string line(verb);
  if (kind == RequestKind::List && payload.empty()) return std::nullopt;
  if (kind == RequestKind::Execute || kind == RequestKind::List) {
    line += ' ';
    line += payload;
  }
  line += '\n';
  // The limit counts the newline as well.
  if (line.size() > kMaxLineLength) return std::nullopt;
  return line;
}

// Fields are escaped before they are joined because DecodeListing splits at tabs. No items gives
// kReplyOk alone.
std::string EncodeListing(const std::vector<ListedItem>& items) {
  std::string line(kReplyOk);
  for (const ListedItem& item : items) {
    line += '\t';
    platform::text::AppendPercentEscaped(line, item.name, platform::text::HexDigits::Upper);
    line += '\t';
    platform::text::AppendPercentEscaped(line, item.commandLine, platform::text::HexDigits::Upper);
  }
  return line;
}

std::optional<std::vector<ListedItem>> DecodeListing(std::string_view line) {
  if (!line.starts_with(kReplyOk)) return std::nullopt;
  line.remove_prefix(kReplyOk.size());
  std::vector<ListedItem> items;
  std::vector<std::string> fields;
  while (!line.empty()) {
    // Refuses a longer word that merely begins with kReplyOk.
    if (line.front() != '\t') return std::nullopt;
    line.remove_prefix(1);
    const std::size_t tab = line.find('\t');
    std::optional<std::string> field = text::PercentUnescaped(line.substr(0, tab));
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    // The tab stays at the front for the next round's check, so a line ending in a tab still
    // yields a last, empty field.
    line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab);
  }
  // Fields come in pairs of name and command line; an odd count means a damaged listing.
  if (fields.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < fields.size(); i += 2) items.push_back({fields[i], fields[i + 1]});
  return items;
}

std::filesystem::path DefaultPrefix() { return platform::dos::Machine::DefaultPrefix(); }

std::filesystem::path RunDirectory(const std::filesystem::path& prefix) { return prefix / "run"; }

std::filesystem::path ProgmanSocketPath(const std::filesystem::path& prefix) {
  return RunDirectory(prefix) / "progman.sock";
}

std::filesystem::path ProgmanLockPath(const std::filesystem::path& prefix) {
  return RunDirectory(prefix) / "progman.lock";
}

bool MakePrivateDirectory(const std::filesystem::path& dir, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = dir.string() + ": " + why;
    return false;
  };
  std::error_code ec;
  // The error is not looked at here, since a missing parent makes the mkdir below fail and report
  // it.
  if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a directory is refused as well.
  if (::lstat(dir.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail("not a directory");
  if (st.st_uid != ::geteuid()) return fail("owned by another user");
  // Someone else may already have put a socket or lock file of their own in it.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fail("writable by group or others");
  // Only read or search rights for others can be left here: mode 0755 is tightened to 0700, while
  // 0775 was refused above.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return fail(std::strerror(errno));
  return true;
}

// Changes nothing and is stricter than MakePrivateDirectory: an existing directory of mode 0755 is
// refused, not tightened.
bool IsPrivateDirectory(const std::filesystem::path& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace platform::dde
