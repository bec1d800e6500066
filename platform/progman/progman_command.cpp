#include "platform/progman/progman_command.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace platform::progman {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::optional<long> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < -2147483648L || value > 4294967295L) return std::nullopt;
  return value;
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t comma = text.find(',');
    pieces.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return pieces;
    text.remove_prefix(comma + 1);
  }
}

// Pieces first..last (inclusive) put back together with the commas they were split at.
std::string Rejoin(const std::vector<std::string_view>& pieces, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t i = first; i <= last; ++i) {
    if (i > first) text += ',';
    text += pieces[i];
  }
  return std::string(Trim(text));
}

// Item names may hold commas while the other fields of the installer's forms do not;
// so the form is recognised from its tail and the name is whatever lies between.
std::optional<AddItemCommand> ParseAddItem(std::string_view arguments) {
  const std::vector<std::string_view> p = SplitAtCommas(arguments);
  const std::size_t n = p.size();
  if (n < 2) return std::nullopt;
  AddItemCommand item;
  item.commandLine = std::string(Trim(p[0]));
  auto blankOrNumber = [](std::string_view s) { return Trim(s).empty() || ParseInteger(s).has_value(); };
  if (n >= 7 && ParseInteger(p[n - 4]) && blankOrNumber(p[n - 3]) && blankOrNumber(p[n - 2])) {
    item.name = Rejoin(p, 1, n - 6);
    item.iconFile = std::string(Trim(p[n - 5]));
    item.iconIndex = static_cast<std::uint16_t>(*ParseInteger(p[n - 4]));
    item.workingDirectory = std::string(Trim(p[n - 1]));
  } else if (n >= 4 && ParseInteger(p[n - 1])) {
    item.name = Rejoin(p, 1, n - 3);
    item.iconFile = std::string(Trim(p[n - 2]));
    item.iconIndex = static_cast<std::uint16_t>(*ParseInteger(p[n - 1]));
  } else {
    item.name = Rejoin(p, 1, n - 1);
  }
  if (item.commandLine.empty() || item.name.empty()) return std::nullopt;
  return item;
}

Command Interpret(std::string_view verb, std::string_view arguments, std::string_view whole) {
  const std::string_view argument = Trim(arguments);
  if (EqualsNoCase(verb, "CreateGroup") && !argument.empty()) return CreateGroupCommand{std::string(argument)};
  if (EqualsNoCase(verb, "ReplaceItem") && !argument.empty()) return ReplaceItemCommand{std::string(argument)};
  if (EqualsNoCase(verb, "DeleteItem") && !argument.empty()) return DeleteItemCommand{std::string(argument)};
  if (EqualsNoCase(verb, "DeleteGroup") && !argument.empty()) return DeleteGroupCommand{std::string(argument)};
  if (EqualsNoCase(verb, "AddItem")) {
    if (std::optional<AddItemCommand> item = ParseAddItem(arguments)) return *std::move(item);
  }
  return IgnoredCommand{std::string(whole)};
}

// The ")]" that closes a command opened at `from`: the first one followed by the end of
// the text or by the next command, so that names may hold brackets and parentheses.
std::size_t FindCommandEnd(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find(")]", from); at != std::string_view::npos; at = text.find(")]", at + 1)) {
    std::size_t next = at + 2;
    while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
    if (next == text.size() || text[next] == '[') return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::vector<Command> ParseExecuteString(std::string_view text) {
  std::vector<Command> commands;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= text.size()) break;
    const std::string_view rest = text.substr(pos);
    if (text[pos] != '[') {
      commands.push_back(IgnoredCommand{std::string(rest)});
      break;
    }
    std::size_t cursor = pos + 1;
    while (cursor < text.size() && std::isalnum(static_cast<unsigned char>(text[cursor]))) ++cursor;
    const std::string_view verb = text.substr(pos + 1, cursor - pos - 1);
    while (cursor < text.size() && IsBlank(text[cursor])) ++cursor;
    if (cursor < text.size() && text[cursor] == '(') {
      const std::size_t end = FindCommandEnd(text, cursor + 1);
      if (end == std::string_view::npos) {
        commands.push_back(IgnoredCommand{std::string(rest)});
        break;
      }
      commands.push_back(
          Interpret(verb, text.substr(cursor + 1, end - cursor - 1), text.substr(pos, end + 2 - pos)));
      pos = end + 2;
      continue;
    }
    // No argument list: none of the commands understood here takes that form.
    const std::size_t close = text.find(']', cursor);
    const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
    commands.push_back(IgnoredCommand{std::string(text.substr(pos, end - pos))});
    pos = end;
  }
  return commands;
}

}  // namespace platform::progman
