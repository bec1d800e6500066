#include "platform/progman/progman_command.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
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

// Walks an argument list and tells which characters lie inside a quoted argument: a quote opens
// one only as the first character of an argument (after blanks), a doubled quote stays inside.
class ArgumentScanner {
 public:
  // True when the character at `i` (already looked at through this call) is outside quotes.
  // Returns the number of characters consumed (2 for a doubled quote inside quotes).
  std::size_t Step(std::string_view text, std::size_t i, bool& outside) {
    const char c = text[i];
    if (quoted_) {
      outside = false;
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') return 2;
        quoted_ = false;
      }
      return 1;
    }
    outside = true;
    if (c == ',') {
      atStart_ = true;
    } else if (atStart_ && c == '"') {
      quoted_ = true;
      atStart_ = false;
      outside = false;
    } else if (!IsBlank(c)) {
      atStart_ = false;
    }
    return 1;
  }

 private:
  bool quoted_ = false;
  bool atStart_ = true;
};

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> pieces;
  ArgumentScanner scanner;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    bool outside = false;
    const std::size_t step = scanner.Step(text, i, outside);
    if (outside && text[i] == ',') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
    i += step;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// A quoted argument without its quotes; any other text trimmed, as it is.
std::string Unquoted(std::string_view text) {
  text = Trim(text);
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  std::string inner;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '"') {
      if (i + 2 >= text.size() || text[i + 1] != '"') return std::string(text);
      ++i;
    }
    inner += text[i];
  }
  return inner;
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
  item.commandLine = Unquoted(p[0]);
  auto blankOrNumber = [](std::string_view s) { return Trim(s).empty() || ParseInteger(s).has_value(); };
  if (n >= 7 && ParseInteger(p[n - 4]) && blankOrNumber(p[n - 3]) && blankOrNumber(p[n - 2])) {
    item.name = Unquoted(Rejoin(p, 1, n - 6));
    item.iconFile = Unquoted(p[n - 5]);
    item.iconIndex = static_cast<std::uint16_t>(*ParseInteger(p[n - 4]));
    item.workingDirectory = Unquoted(p[n - 1]);
    item.form = AddItemForm::kWithWorkingDirectory;
  } else if (n >= 4 && ParseInteger(p[n - 1])) {
    item.name = Unquoted(Rejoin(p, 1, n - 3));
    item.iconFile = Unquoted(p[n - 2]);
    item.iconIndex = static_cast<std::uint16_t>(*ParseInteger(p[n - 1]));
    item.form = AddItemForm::kWithIcon;
  } else {
    item.name = Unquoted(Rejoin(p, 1, n - 1));
  }
  if (item.commandLine.empty() || item.name.empty()) return std::nullopt;
  return item;
}

Command Interpret(std::string_view verb, std::string_view arguments, std::string_view whole) {
  const std::string argument = Unquoted(arguments);
  if (EqualsNoCase(verb, "CreateGroup") && !argument.empty()) return CreateGroupCommand{argument};
  if (EqualsNoCase(verb, "ReplaceItem") && !argument.empty()) return ReplaceItemCommand{argument};
  if (EqualsNoCase(verb, "DeleteItem") && !argument.empty()) return DeleteItemCommand{argument};
  if (EqualsNoCase(verb, "DeleteGroup") && !argument.empty()) return DeleteGroupCommand{argument};
  if (EqualsNoCase(verb, "AddItem")) {
    if (std::optional<AddItemCommand> item = ParseAddItem(arguments)) return *std::move(item);
  }
  return IgnoredCommand{std::string(whole)};
}

// The ")]" that closes a command opened at `from`: the first one outside quotes followed by
// the end of the text or by the next command, so that names may hold brackets and parentheses.
// A quote that is never closed was no quoting: then the first fitting ")]" counts.
std::size_t FindCommandEnd(std::string_view text, std::size_t from, bool quotes = true) {
  ArgumentScanner scanner;
  for (std::size_t at = from; at < text.size();) {
    bool outside = true;
    const std::size_t step = quotes ? scanner.Step(text, at, outside) : 1;
    if (outside && text.compare(at, 2, ")]") == 0) {
      std::size_t next = at + 2;
      while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
      if (next == text.size() || text[next] == '[') return at;
    }
    at += step;
  }
  return quotes ? FindCommandEnd(text, from, false) : std::string_view::npos;
}

using Quoting = std::string (*)(std::string_view);

std::string AsWritten(std::string_view text) { return std::string(text); }
// An empty argument reads back empty without quotes.
std::string QuotedUnlessEmpty(std::string_view text) { return text.empty() ? std::string() : QuoteArgument(text); }

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The form that carries every field of the item, or the longer one it names.
AddItemForm FormToWrite(const AddItemCommand& item) {
  AddItemForm needed = AddItemForm::kCommandAndName;
  if (!item.workingDirectory.empty())
    needed = AddItemForm::kWithWorkingDirectory;
  else if (!item.iconFile.empty() || item.iconIndex != 0)
    needed = AddItemForm::kWithIcon;
  return std::max(needed, item.form);
}

std::string WithArguments(std::string_view verb, std::initializer_list<std::string_view> arguments,
                          Quoting quote) {
  std::string text = "[" + std::string(verb) + "(";
  bool first = true;
  for (const std::string_view argument : arguments) {
    if (!first) text += ", ";
    text += quote(argument);
    first = false;
  }
  return text + ")]";
}

std::string Written(const Command& command, Quoting quote) {
  return std::visit(
      Overloaded{
          [&](const CreateGroupCommand& c) { return WithArguments("CreateGroup", {c.name}, quote); },
          [&](const ReplaceItemCommand& c) { return WithArguments("ReplaceItem", {c.name}, quote); },
          [&](const DeleteItemCommand& c) { return WithArguments("DeleteItem", {c.name}, quote); },
          [&](const DeleteGroupCommand& c) { return WithArguments("DeleteGroup", {c.name}, quote); },
          [&](const AddItemCommand& c) {
            const std::string index = std::to_string(c.iconIndex);
            switch (FormToWrite(c)) {
              case AddItemForm::kCommandAndName: return WithArguments("AddItem", {c.commandLine, c.name}, quote);
              case AddItemForm::kWithIcon:
                return WithArguments("AddItem", {c.commandLine, c.name, c.iconFile, index}, quote);
              case AddItemForm::kWithWorkingDirectory: break;
            }
            // The two blank arguments stand for a hot key and a minimised start, which are not kept.
            std::string text = WithArguments("AddItem", {c.commandLine, c.name, c.iconFile, index}, quote);
            text.resize(text.size() - 2);
            return text + ", , , " + quote(c.workingDirectory) + ")]";
          },
          [](const IgnoredCommand& c) { return c.text; },
      },
      command);
}

}  // namespace

AddItemCommand AddItemOf(std::string commandLine, std::string name) {
  AddItemCommand item;
  item.commandLine = std::move(commandLine);
  item.name = std::move(name);
  return item;
}

std::string FormatCommand(const Command& command) {
  std::string plain = Written(command, AsWritten);
  if (std::holds_alternative<IgnoredCommand>(command)) return plain;
  Command asWritten = command;
  if (auto* item = std::get_if<AddItemCommand>(&asWritten)) item->form = FormToWrite(*item);
  const std::vector<Command> readBack = ParseExecuteString(plain);
  if (readBack.size() == 1 && readBack.front() == asWritten) return plain;
  return Written(command, QuotedUnlessEmpty);
}

std::string QuoteArgument(std::string_view text) {
  const bool plain = text.find_first_of(",()[]\"") == std::string_view::npos && !text.empty() &&
                     !IsBlank(text.front()) && !IsBlank(text.back());
  if (plain) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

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
