/*
 * Turns the text of a resource script into dialogs, accelerator tables and strings, and answers
 * lookups on the result. Lexer first cuts the whole text into tokens closed by an End token;
 * Parser then reads one statement after another by recursive descent and moves each finished
 * resource into a ResourceScript. Both stages record a line and a message on failure and return
 * false up the chain, which leaves the result without a script. Tokens carry their line because
 * style lists, accelerator options and picture statements end with it.
 */
#include "platform/rc/resource_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::rc {
namespace {

enum class TokenKind { Word, String, Number, Comma, Bar, End };

// Owns a copy of its text, so the parser and its results do not depend on the caller's buffer.
struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // word or string contents
  // Set for Number tokens only. Their text keeps the source spelling, such as 0x10L, which is what
  // a style list stores.
  long number = 0;
  int line = 0;
};

// The dot lets an unquoted file name such as demo.ico pass as one word. The cast matters because
// isalnum is undefined for negative char values.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '&';
}

// Splits the script into tokens; comments and preprocessor lines are dropped.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // Appends tokens until the text ends or something cannot be read. On failure the tokens gathered
  // so far stay in the vector, without an End token, so they must not be parsed.
  bool Run(std::vector<Token>& tokens, int& errorLine, std::string& error) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // Tested before isspace, which also accepts a line break and would lose the line count.
      if (c == '\n') {
        ++line_;
        ++pos_;
        atLineStart_ = true;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
        continue;
      }
      // A # starts a directive only as the first thing on its line, with white space allowed
      // before it. Elsewhere it falls through to the unexpected character error.
      if (atLineStart_ && c == '#') {
        SkipLine();
        continue;
      }
      atLineStart_ = false;
      if (c == '/' && Peek(1) == '/') {
        // SkipLine stops in front of the line break, so the loop still counts it.
        SkipLine();
        continue;
      }
      if (c == '/' && Peek(1) == '*') {
        // The skip counts lines up to the end of the text; going back to the start makes the error
        // point at the comment that was never closed.
        int startLine = line_;
        if (!SkipBlockComment()) {
          line_ = startLine;
          return Fail(errorLine, error, "unterminated comment");
        }
        continue;
      }
      if (c == ',') {
        tokens.push_back({TokenKind::Comma, ",", 0, line_});
        ++pos_;
      } else if (c == '|') {
        tokens.push_back({TokenKind::Bar, "|", 0, line_});
        ++pos_;
      } else if (c == '"') {
        Token token{TokenKind::String, {}, 0, line_};
        if (!ReadString(token.text)) return Fail(errorLine, error, "unterminated string");
        tokens.push_back(std::move(token));
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '-' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
        // Digits are also word characters, so numbers have to be tried before words. A minus sign
        // counts only with a digit right after it.
        Token token{TokenKind::Number, {}, 0, line_};
        if (!ReadNumber(token)) return Fail(errorLine, error, "bad number");
        tokens.push_back(std::move(token));
      } else if (IsWordChar(c) || c == '{' || c == '}') {
        Token token{TokenKind::Word, {}, 0, line_};
        if (c == '{' || c == '}') {
          // A brace is a word of its own even with no space around it, so that the parser can
          // treat it like BEGIN or END.
          token.text = std::string(1, c);
          ++pos_;
        } else {
          while (pos_ < text_.size() && IsWordChar(text_[pos_])) token.text += text_[pos_++];
        }
        tokens.push_back(std::move(token));
      } else {
        return Fail(errorLine, error, std::string("unexpected character '") + c + "'");
      }
    }
    tokens.push_back({TokenKind::End, {}, 0, line_});
    return true;
  }

 private:
  // Gives a zero character past the end, so callers can look ahead without checking the length.
  char Peek(size_t ahead) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  void SkipLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  bool SkipBlockComment() {
    pos_ += 2;
    while (pos_ + 1 < text_.size()) {
      if (text_[pos_] == '*' && text_[pos_ + 1] == '/') {
        pos_ += 2;
        return true;
      }
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    return false;
  }

  // Expects pos_ on the opening quote and leaves it after the closing one. The text is decoded on
  // the way: "Say ""hi""" gives Say "hi".
  bool ReadString(std::string& out) {
    ++pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      // The line count has not moved yet, so the error names the line on which the string stands.
      if (c == '\n') return false;
      if (c == '"') {
        // Two quotes in a row stand for one quote inside the text; a single one ends it.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          out += '"';
          ++pos_;
          continue;
        }
        return true;
      }
      if (c == '\\' && pos_ < text_.size()) {
        char e = text_[pos_++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'a': out += '\a'; break;
          case '\\': out += '\\'; break;
          case '"': out += '"'; break;
          default:
            // An unknown escape keeps its backslash, so \d stays two characters.
            out += '\\';
            out += e;
        }
        continue;
      }
      out += c;
    }
    return false;
  }

  // Reads an optional minus sign, decimal or 0x digits and an optional L. The caller has made sure
  // that a digit is there, so the first reads stay inside the text.
  bool ReadNumber(Token& token) {
    size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    int base = 10;
    if (text_[pos_] == '0' && (Peek(1) == 'x' || Peek(1) == 'X')) {
      base = 16;
      pos_ += 2;
    }
    // The run below takes hexadecimal digits for either base. For 12ab in base 10, from_chars
    // stops after 12, short of the end of the run, and the number is rejected instead of being
    // split into 12 and a word.
    size_t digitsStart = pos_;
    while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    unsigned long value = 0;
    auto [end, ec] = std::from_chars(text_.data() + digitsStart, text_.data() + pos_, value, base);
    // The limit of 2147483647 applies before the sign is added, so a value of either sign fits an
    // int and the parser can narrow it without loss.
    if (ec != std::errc() || end != text_.data() + pos_ || value > 0x7fffffffUL) return false;
    if (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l')) ++pos_;  // long suffix
    token.number = negative ? -static_cast<long>(value) : static_cast<long>(value);
    token.text = std::string(text_.substr(start, pos_ - start));
    return true;
  }

  // Returns false so that callers can report and leave in one statement.
  bool Fail(int& errorLine, std::string& error, std::string message) {
    errorLine = line_;
    error = std::move(message);
    return false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  bool atLineStart_ = true;
};

// Compares without regard to case, but only the token is raised to upper case, so word must be
// given in capitals. A quoted "BEGIN" is a String token and does not match.
bool WordIs(const Token& token, std::string_view word) {
  if (token.kind != TokenKind::Word || token.text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(token.text[i])) != word[i]) return false;
  }
  return true;
}

// A control whose statement is a keyword, a quoted text if hasText is set, then id, x, y, width
// and height. ICON and CONTROL order their fields differently and are read by code of their own in
// Control.
struct ControlSyntax {
  const char* keyword;
  ControlKind kind;
  bool hasText;
};

constexpr ControlSyntax kControlSyntax[] = {
    {"PUSHBUTTON", ControlKind::PushButton, true},
    {"DEFPUSHBUTTON", ControlKind::DefPushButton, true},
    {"LTEXT", ControlKind::LText, true},
    {"RTEXT", ControlKind::RText, true},
    {"CTEXT", ControlKind::CText, true},
    {"GROUPBOX", ControlKind::GroupBox, true},
    {"AUTORADIOBUTTON", ControlKind::AutoRadioButton, true},
    {"AUTOCHECKBOX", ControlKind::AutoCheckBox, true},
    {"LISTBOX", ControlKind::ListBox, false},
    {"COMBOBOX", ControlKind::ComboBox, false},
    {"EDITTEXT", ControlKind::EditText, false},
    {"SCROLLBAR", ControlKind::ScrollBar, false},
};

// Holds the tokens and one position that only moves forward. The reading methods return true with
// the position after what they read, or false once Fail has noted the error.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // Reads statements until the End token. The script is built locally and handed over only when
  // all of them succeeded, so a caller does not see a half-read one.
  ParseResult Run() {
    ResourceScript script;
    while (Current().kind != TokenKind::End) {
      if (!Statement(script)) {
        ParseResult failed;
        failed.errorLine = errorLine_;
        failed.errorMessage = error_;
        return failed;
      }
    }
    ParseResult result;
    result.script = std::move(script);
    return result;
  }

 private:
  // Needs at least one token, which the End token provides; Advance does not move past the last
  // one, so the index stays valid.
  const Token& Current() const { return tokens_[index_]; }
  const Token& Next() const { return tokens_[std::min(index_ + 1, tokens_.size() - 1)]; }
  void Advance() {
    if (index_ + 1 < tokens_.size()) ++index_;
  }

  // Keeps the first error and takes its line from the current token, so it has to be called before
  // moving past the offending one.
  bool Fail(std::string message) {
    if (error_.empty()) {
      errorLine_ = Current().line;
      error_ = std::move(message);
    }
    return false;
  }

  bool Statement(ResourceScript& script) {
    if (WordIs(Current(), "STRINGTABLE")) {
      Advance();
      return StringTable(script);
    }
    const Token& name = Current();
    if (name.kind != TokenKind::Word && name.kind != TokenKind::Number &&
        name.kind != TokenKind::String) {
      return Fail("resource name expected");
    }
    // Names are kept as text whatever their form, so 100 and 0x64 both become "100". This is a
    // copy, since the position moves on before the resource is read.
    std::string resourceName = name.kind == TokenKind::Number ? std::to_string(name.number)
                                                             : name.text;
    Advance();
    if (WordIs(Current(), "DIALOG")) {
      Advance();
      return Dialog(script, std::move(resourceName));
    }
    if (WordIs(Current(), "ACCELERATORS")) {
      Advance();
      return Accelerators(script, std::move(resourceName));
    }
    if (WordIs(Current(), "ICON") || WordIs(Current(), "BITMAP")) {
      // Pictures come with the program as separate files; the line only names them.
      int line = Current().line;
      while (Current().kind != TokenKind::End && Current().line == line) Advance();
      return true;
    }
    return Fail("DIALOG, ACCELERATORS or STRINGTABLE expected");
  }

  bool ExpectComma() {
    if (Current().kind != TokenKind::Comma) return Fail("',' expected");
    Advance();
    return true;
  }

  // Returns true in either case so that it can stand in a chain of conditions.
  bool SkipOptionalComma() {
    if (Current().kind == TokenKind::Comma) Advance();
    return true;
  }

  bool Number(int& out) {
    if (Current().kind != TokenKind::Number) return Fail("number expected");
    out = static_cast<int>(Current().number);
    Advance();
    return true;
  }

  bool Text(std::string& out) {
    if (Current().kind != TokenKind::String) return Fail("quoted text expected");
    out = Current().text;
    Advance();
    return true;
  }

  // Fills the targets in order, with a comma required between them but not after the last. Targets
  // before a failure are already written; callers then drop the whole resource.
  bool NumbersSeparated(std::initializer_list<int*> outs) {
    bool first = true;
    for (int* out : outs) {
      if (!first && !ExpectComma()) return false;
      if (!Number(*out)) return false;
      first = false;
    }
    return true;
  }

  // A style expression: words and numbers joined by '|', up to a comma or the end of the line.
  void Styles(std::vector<std::string>& styles, int line) {
    while (Current().line == line &&
           (Current().kind == TokenKind::Word || Current().kind == TokenKind::Number ||
            Current().kind == TokenKind::Bar)) {
      // Bars are dropped and other words stay separate, so "WS_CAPTION | NOT WS_VISIBLE" gives
      // WS_CAPTION, NOT and WS_VISIBLE.
      if (Current().kind != TokenKind::Bar) styles.push_back(Current().text);
      Advance();
    }
  }

  bool Begin() {
    if (WordIs(Current(), "BEGIN") || WordIs(Current(), "{")) {
      Advance();
      return true;
    }
    return Fail("BEGIN expected");
  }

  // END and } are interchangeable, whichever form opened the block.
  bool AtEnd() const { return WordIs(Current(), "END") || WordIs(Current(), "}"); }

  bool Dialog(ResourceScript& script, std::string name) {
    DialogTemplate dialog;
    dialog.name = std::move(name);
    // Load and memory options may stand before the rectangle.
    while (Current().kind == TokenKind::Word && !WordIs(Current(), "BEGIN")) Advance();
    if (!NumbersSeparated({&dialog.x, &dialog.y, &dialog.width, &dialog.height})) return false;
    // The options may come in any order, and a repeated CLASS, CAPTION or FONT replaces the
    // earlier value, while a repeated STYLE adds to the list.
    while (!WordIs(Current(), "BEGIN") && !WordIs(Current(), "{")) {
      int line = Current().line;
      if (WordIs(Current(), "STYLE")) {
        Advance();
        Styles(dialog.styles, line);
      } else if (WordIs(Current(), "CLASS")) {
        Advance();
        if (!Text(dialog.className)) return false;
      } else if (WordIs(Current(), "CAPTION")) {
        Advance();
        if (!Text(dialog.caption)) return false;
      } else if (WordIs(Current(), "FONT")) {
        Advance();
        if (!Number(dialog.fontSize) || !ExpectComma() || !Text(dialog.fontFace)) return false;
      } else {
        // The End token also arrives here, which stops the loop when the script breaks off before
        // BEGIN.
        return Fail("dialog option or BEGIN expected");
      }
    }
    if (!Begin()) return false;
    while (!AtEnd()) {
      // Checked before Control so that a script that breaks off is reported as lacking END, not as
      // having a bad control.
      if (Current().kind == TokenKind::End) return Fail("END expected");
      ControlTemplate control;
      if (!Control(control)) return false;
      dialog.controls.push_back(std::move(control));
    }
    Advance();
    script.dialogs.push_back(std::move(dialog));
    return true;
  }

  // Reads one control statement. The line of its keyword is noted first because it bounds the
  // trailing styles.
  bool Control(ControlTemplate& control) {
    int line = Current().line;
    for (const ControlSyntax& syntax : kControlSyntax) {
      if (!WordIs(Current(), syntax.keyword)) continue;
      Advance();
      control.kind = syntax.kind;
      if (syntax.hasText && (!Text(control.text) || !ExpectComma())) return false;
      if (!NumbersSeparated({&control.id, &control.x, &control.y, &control.width,
                             &control.height})) {
        return false;
      }
      return OptionalStyles(control, line);
    }
    if (WordIs(Current(), "ICON")) {
      Advance();
      control.kind = ControlKind::Icon;
      if (Current().kind == TokenKind::String || Current().kind == TokenKind::Word ||
          Current().kind == TokenKind::Number) {
        control.text = Current().text;
        Advance();
      } else {
        return Fail("icon name expected");
      }
      if (!ExpectComma() || !NumbersSeparated({&control.id, &control.x, &control.y})) return false;
      // Width and height are optional for an icon. A comma followed by a number starts them; any
      // other comma is left for the styles. ICON "DEMO", -1, 5, 5 keeps both at 0.
      if (Current().kind == TokenKind::Comma && Next().kind == TokenKind::Number) {
        Advance();
        if (!NumbersSeparated({&control.width, &control.height})) return false;
      }
      return OptionalStyles(control, line);
    }
    if (WordIs(Current(), "CONTROL")) {
      Advance();
      control.kind = ControlKind::Custom;
      if (!Text(control.text) || !ExpectComma() || !Number(control.id) || !ExpectComma()) {
        return false;
      }
      if (Current().kind == TokenKind::String || Current().kind == TokenKind::Word) {
        control.className = Current().text;
        Advance();
      } else {
        return Fail("control class expected");
      }
      if (!ExpectComma()) return false;
      // The line is that of the token after the comma, so the styles may stand below the CONTROL
      // keyword. The list may also be empty.
      Styles(control.styles, Current().line);
      if (!ExpectComma()) return false;
      return NumbersSeparated({&control.x, &control.y, &control.width, &control.height});
    }
    return Fail("control statement expected");
  }

  // Takes each further comma on the control's own line and adds what follows to the same list, so
  // several comma-separated groups end up together.
  bool OptionalStyles(ControlTemplate& control, int line) {
    while (Current().kind == TokenKind::Comma && Current().line == line) {
      Advance();
      Styles(control.styles, line);
    }
    return true;
  }

  bool Accelerators(ResourceScript& script, std::string name) {
    AcceleratorTable table;
    table.name = std::move(name);
    if (!Begin()) return false;
    while (!AtEnd()) {
      if (Current().kind == TokenKind::End) return Fail("END expected");
      Accelerator entry;
      if (!AcceleratorEntry(entry)) return false;
      table.entries.push_back(entry);
    }
    Advance();
    script.acceleratorTables.push_back(std::move(table));
    return true;
  }

  bool AcceleratorEntry(Accelerator& entry) {
    int line = Current().line;
    // The reference stays good across Advance, which changes only the index, and is needed again
    // after the options are read.
    const Token& key = Current();
    if (key.kind == TokenKind::String) {
      if (key.text.size() == 1) {
        entry.keyCode = static_cast<unsigned char>(key.text[0]);
      } else if (key.text.size() == 2 && key.text[0] == '^' &&
                 std::isalpha(static_cast<unsigned char>(key.text[1]))) {
        // Control characters count from '@': "^P" gives 80 - 64 = 16, and "^p" gives the same
        // because the letter is raised first.
        entry.keyCode = std::toupper(static_cast<unsigned char>(key.text[1])) - '@';
      } else {
        return Fail("accelerator key must be one character or ^letter");
      }
    } else if (key.kind == TokenKind::Word) {
      std::optional<int> code = VirtualKeyCode(key.text);
      if (!code) return Fail("unknown virtual key " + key.text);
      entry.keyCode = *code;
    } else if (key.kind == TokenKind::Number) {
      entry.keyCode = static_cast<int>(key.number);
    } else {
      return Fail("accelerator key expected");
    }
    Advance();
    if (!ExpectComma() || !Number(entry.command)) return false;
    while (Current().kind == TokenKind::Comma && Current().line == line) {
      Advance();
      // ASCII and NOINVERT are accepted without changing the entry. Modifiers are stored for
      // character entries too, though FindAccelerator compares them only for virtual keys.
      if (WordIs(Current(), "VIRTKEY")) {
        entry.virtualKey = true;
      } else if (WordIs(Current(), "ASCII") || WordIs(Current(), "NOINVERT")) {
      } else if (WordIs(Current(), "CONTROL")) {
        entry.control = true;
      } else if (WordIs(Current(), "SHIFT")) {
        entry.shift = true;
      } else if (WordIs(Current(), "ALT")) {
        entry.alt = true;
      } else {
        return Fail("accelerator option expected");
      }
      Advance();
    }
    // Can be judged only now, as VIRTKEY comes after the key. Without it VK_BACK would be stored
    // as the character code 8.
    if (key.kind == TokenKind::Word && !entry.virtualKey) {
      return Fail("a named key needs VIRTKEY");
    }
    return true;
  }

  bool StringTable(ResourceScript& script) {
    while (Current().kind == TokenKind::Word && !WordIs(Current(), "BEGIN") &&
           !WordIs(Current(), "{")) {
      Advance();  // load and memory options
    }
    if (!Begin()) return false;
    while (!AtEnd()) {
      if (Current().kind == TokenKind::End) return Fail("END expected");
      int id = 0;
      std::string text;
      if (!Number(id) || !SkipOptionalComma() || !Text(text)) return false;
      // A repeated id replaces the earlier text, unlike repeated dialogs or tables, which are all
      // kept and of which the lookup returns the first.
      script.strings[id] = std::move(text);
    }
    Advance();
    return true;
  }

  std::vector<Token> tokens_;
  size_t index_ = 0;
  int errorLine_ = 0;
  std::string error_;
};

}  // namespace

// Matches the exact spelling, so unlike the script's keywords a name in small letters is not
// found. The parser turns an empty result into an error.
std::optional<int> VirtualKeyCode(std::string_view name) {
  static constexpr std::pair<std::string_view, int> kNames[] = {
      {"VK_BACK", kVkBack},     {"VK_TAB", kVkTab},       {"VK_RETURN", kVkReturn},
      {"VK_ESCAPE", kVkEscape}, {"VK_INSERT", kVkInsert}, {"VK_DELETE", kVkDelete},
      {"VK_F1", 0x70},          {"VK_SPACE", 0x20},
  };
  for (const auto& [known, code] : kNames) {
    if (known == name) return code;
  }
  return std::nullopt;
}

// The order of the entries decides between two that match. Modifiers must agree exactly: Insert
// with Control and Shift does not match an entry with Control alone. For a typed character they
// are ignored, since Ctrl+P is already character 16.
std::optional<int> FindAccelerator(const AcceleratorTable& table, const KeyPress& key) {
  for (const Accelerator& entry : table.entries) {
    if (entry.virtualKey) {
      if (!key.isCharacter && entry.keyCode == key.code && entry.control == key.control &&
          entry.shift == key.shift && entry.alt == key.alt) {
        return entry.command;
      }
    } else if (key.isCharacter && entry.keyCode == key.code) {
      return entry.command;
    }
  }
  return std::nullopt;
}

// Returns the first control with this id, or null; later ones sharing an id such as -1 are reached
// only through the list. The pointer is valid while the controls vector is unchanged.
const ControlTemplate* DialogTemplate::FindControl(int id) const {
  for (const ControlTemplate& control : controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// Compares names with regard to case. A numbered dialog is looked up by its decimal text, as in
// "100".
const DialogTemplate* ResourceScript::FindDialog(std::string_view name) const {
  for (const DialogTemplate& dialog : dialogs) {
    if (dialog.name == name) return &dialog;
  }
  return nullptr;
}

const AcceleratorTable* ResourceScript::FindAcceleratorTable(std::string_view name) const {
  for (const AcceleratorTable& table : acceleratorTables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Uses find rather than the index operator, which would add an empty string for an unknown id. An
// entry with empty text is thus told apart from a missing one, which gives null.
const std::string* ResourceScript::FindString(int id) const {
  auto it = strings.find(id);
  return it == strings.end() ? nullptr : &it->second;
}

ParseResult ParseResourceScript(std::string_view text) {
  std::vector<Token> tokens;
  // Scripts hold about one token in three or four bytes; room for them all at once spares the
  // copies of a growing vector.
  tokens.reserve(text.size() / 3 + 1);
  int errorLine = 0;
  std::string error;
  if (!Lexer(text).Run(tokens, errorLine, error)) {
    ParseResult failed;
    failed.errorLine = errorLine;
    failed.errorMessage = std::move(error);
    return failed;
  }
  return Parser(std::move(tokens)).Run();
}

}  // namespace platform::rc
