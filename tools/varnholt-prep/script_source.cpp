/*
 * Flattens a script and the files it pulls in into one text, then carries findings on that text
 * back to the lines they came from. Expander goes through a file line by line, recursing at
 * includes and passing ordinary lines through constant substitution. Constants live in one table
 * for the whole run, so those set in an included file hold for later lines of the file that
 * included it. Directives leave no line of their own in the text, so its line numbers drift from
 * the source; PlaceFindings undoes that with the list of origins.
 */
#include "tools/varnholt-prep/script_source.h"

#include <algorithm>
#include <map>

#include "installer/core/script_store.h"

namespace installer::prep {
namespace {

constexpr int kDeepestInclude = 16;
constexpr std::string_view kDefine = "#define";
constexpr std::string_view kInclude = "#include";

std::string_view TrimmedView(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsName(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsNameChar); }

// The file's lines without their ends: CR LF or LF end a line; in a file without LF, CR does.
std::vector<std::string_view> FileLines(std::string_view text) {
  // A lone CR ends lines only when the text has no LF at all: "A\rB" gives two lines, "A\rB\n" one
  // that keeps its inner CR.
  const char end = text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos ? '\r' : '\n';
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t cut = text.find(end);
    std::string_view line = text.substr(0, cut);
    if (end == '\n' && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return lines;
}

// The directive word of a line ("#define" or "#include" followed by a space), when it has one.
std::optional<std::string_view> Directive(std::string_view line, std::string_view& rest) {
  const std::string_view t = TrimmedView(line);
  for (std::string_view word : {kDefine, kInclude}) {
    // The length test comes first to keep t[word.size()] in range. As t is trimmed, a bare
    // "#define" fails it and goes on as an ordinary line.
    if (t.size() > word.size() && t.substr(0, word.size()) == word && (t[word.size()] == ' ' || t[word.size()] == '\t')) {
      rest = TrimmedView(t.substr(word.size()));
      return word;
    }
  }
  return std::nullopt;
}

// One object serves one run, since the result is moved out at the end. The reader is held by
// reference and must outlive that run.
class Expander {
 public:
  explicit Expander(const IncludeReader& read) : read_(read) {}

  ExpandedScript Run(std::string_view text, const std::string& folder) {
    File(text, "", folder, 0);
    return std::move(result_);
  }

 private:
  void Report(const SourceLine& at, Severity severity, std::string text) {
    result_.findings.push_back({at.line, severity, std::move(text), at.file});
  }

  void File(std::string_view text, const std::string& name, const std::string& folder, int depth) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // The mark goes before the text is split, as its bytes would otherwise stand before the first
    // line and hide a directive there.
    if (installer::HasByteOrderMark(std::span(bytes, text.size()))) {
      text.remove_prefix(installer::kByteOrderMark.size());
      Report({name, 1}, Severity::kNote, "the UTF-8 byte-order mark at the start is skipped; scripts are read in "
                                          "code page 1252 (Windows Western)");
    }
    int number = 0;
    for (std::string_view line : FileLines(text)) {
      const SourceLine at{name, ++number};
      std::string_view rest;
      const auto directive = Directive(line, rest);
      if (!directive) {
        Emit(at, line);
      } else if (*directive == kDefine) {
        DefineName(at, rest);
      } else {
        Include(at, rest, folder, depth);
      }
    }
  }

  // One CR LF and one origin are added together; adding either alone would shift the findings on
  // later lines. Comment lines skip substitution, so an undefined {#NAME} in one is no error.
  void Emit(const SourceLine& at, std::string_view line) {
    const std::string_view t = TrimmedView(line);
    const bool comment = !t.empty() && t.front() == ';';
    result_.text += comment ? std::string(line) : Expanded(at, line);
    result_.text += "\r\n";
    result_.origins.push_back(at);
  }

  // The line with every {#NAME} replaced by its value; an unknown name is an error and stays.
  std::string Expanded(const SourceLine& at, std::string_view line) {
    std::string out;
    // Works left to right without looking into inserted values. With A defined as 1 and B
    // undefined, "{#A}-{#B}" becomes "1-{#B}" plus one error. A "{#" with no "}" after it ends the
    // search, and the rest is copied as it stands.
    while (true) {
      const std::size_t open = line.find("{#");
      if (open == std::string_view::npos) break;
      const std::size_t close = line.find('}', open);
      if (close == std::string_view::npos) break;
      out += line.substr(0, open);
      const std::string_view name = line.substr(open + 2, close - open - 2);
      auto value = defines_.find(std::string(name));
      if (value != defines_.end()) {
        out += value->second.text;
      } else {
        out += line.substr(open, close - open + 1);
        Report(at, Severity::kError, "{#" + std::string(name) + "} is not defined; define it first with #define " +
                                          (IsName(name) ? std::string(name) : std::string("NAME")) + " value");
      }
      line.remove_prefix(close + 1);
    }
    out += line;
    return out;
  }

  void DefineName(const SourceLine& at, std::string_view rest) {
    const std::size_t space = rest.find_first_of(" \t");
    const std::string_view name = rest.substr(0, space);
    if (!IsName(name)) {
      Report(at, Severity::kError, "#define needs a name of letters, digits and _ before its value");
      return;
    }
    // Constants in the value are replaced now, so they must be defined on earlier lines. A name
    // alone gets an empty value.
    const std::string value = Expanded(at, space == std::string_view::npos ? "" : TrimmedView(rest.substr(space)));
    // emplace leaves an existing entry untouched, so on a repeat the first value stays in force
    // and `it` gives the place to name in the error.
    auto [it, added] = defines_.emplace(std::string(name), Constant{value, at});
    if (!added) {
      const SourceLine& first = it->second.at;
      Report(at, Severity::kError, std::string(name) + " is defined already (" +
                                        (first.file.empty() ? "" : first.file + ":") + "line " +
                                        std::to_string(first.line) + ")");
    }
  }

  void Include(const SourceLine& at, std::string_view rest, const std::string& folder, int depth) {
    if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
      Report(at, Severity::kError, "#include needs a file name in quotes: #include \"FILE\"");
      return;
    }
    const std::string name(rest.substr(1, rest.size() - 2));
    const std::string path = name.empty() || name.front() == '/' || folder.empty() ? name : folder + "/" + name;
    // Paths are compared as spelled, so a loop that spells its file differently each time is
    // stopped by the depth limit. A file already finished is off the list and may be included
    // again.
    if (depth >= kDeepestInclude || std::find(open_.begin(), open_.end(), path) != open_.end()) {
      Report(at, Severity::kError, "#include \"" + name + "\" includes a file that is being included already");
      return;
    }
    std::string why;
    std::optional<std::string> text = read_(path, why);
    if (!text) {
      Report(at, Severity::kError, "#include \"" + name + "\": " + why);
      return;
    }
    const std::size_t slash = path.find_last_of('/');
    open_.push_back(path);
    File(*text, path, slash == std::string::npos ? std::string() : path.substr(0, slash), depth + 1);
    open_.pop_back();
  }

  struct Constant {
    std::string text;
    SourceLine at;
  };

  const IncludeReader& read_;
  ExpandedScript result_;
  std::map<std::string, Constant> defines_;
  std::vector<std::string> open_;
};

}  // namespace

ExpandedScript ExpandScript(std::string_view text, const std::string& folder, const IncludeReader& read) {
  return Expander(read).Run(text, folder);
}

std::vector<Finding> CheckPlainScript(const PlainScript& script, const std::filesystem::path* sourceDir) {
  std::vector<Finding> findings = CheckScript(script.lines, sourceDir);
  // Only the check's findings still carry line numbers of the expanded text. The expansion's own
  // are joined afterwards, because moving them too would misplace them.
  PlaceFindings(findings, script.origins);
  findings.insert(findings.end(), script.findings.begin(), script.findings.end());
  SortFindings(findings);
  return findings;
}

void SortFindings(std::vector<Finding>& findings) {
  // The sort is stable, so findings that compare equal keep the order they were joined in, the
  // check's before the expansion's.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::pair(!a.file.empty(), a.line) < std::pair(!b.file.empty(), b.line);
  });
}

void PlaceFindings(std::vector<Finding>& findings, const std::vector<SourceLine>& origins) {
  for (Finding& f : findings) {
    if (f.line < 1 || static_cast<std::size_t>(f.line) > origins.size()) continue;
    const SourceLine& at = origins[static_cast<std::size_t>(f.line) - 1];
    f.line = at.line;
    f.file = at.file;
  }
}

}  // namespace installer::prep
