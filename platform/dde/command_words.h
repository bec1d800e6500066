#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words of an item's command line, as the installer writes them and `progman` reads them:
// separated by spaces or tabs; a double quote starts and ends a quoted stretch in which spaces
// belong to the word, and inside it two double quotes stand for one. Backslashes are plain
// characters, since DOS paths are full of them.
namespace platform::dde {

// True when the word must be quoted to come back as one word: it is empty, or it holds a space,
// a tab, a double quote, or one of , ( ) [ ] that the command language around it reserves.
inline bool CommandWordNeedsQuotes(std::string_view word) {
  return word.empty() || word.find_first_of(" \t\",()[]") != std::string_view::npos;
}

inline std::string QuoteCommandWord(std::string_view word) {
  if (!CommandWordNeedsQuotes(word)) return std::string(word);
  std::string out = "\"";
  for (const char c : word) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

inline std::string JoinCommandWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += QuoteCommandWord(word);
  }
  return line;
}

inline std::vector<std::string> SplitCommandWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace platform::dde
