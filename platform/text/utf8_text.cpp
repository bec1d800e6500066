/*
 * Finds character boundaries by telling continuation bytes from others, without validating the
 * sequences.
 */
#include "platform/text/utf8_text.h"

#include <algorithm>

namespace platform::text {

std::size_t Utf8CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char byte) { return !IsUtf8ContinuationByte(byte); }));
}

std::string CutUtf8Characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  std::size_t characters = 0;
  while (end < text.size()) {
    if (!IsUtf8ContinuationByte(text[end])) {
      // Tested only where a character starts, so the last one kept retains its continuation bytes.
      if (characters == count) break;
      ++characters;
    }
    ++end;
  }
  return std::string(text.substr(0, end));
}

}  // namespace platform::text
