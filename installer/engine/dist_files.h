#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Compressed and split distribution files, reached by DOS paths of the current machine.
namespace installer::engine {

// 0, or the error code of the failed expansion.
std::uint16_t ExpandDosFile(std::string_view source, std::string_view dest);

// The name stored in a compressed file's header; the file-name part of the path when the
// header cannot be read.
std::string ReadCompressedDosName(std::string_view path);

// Where the continuation piece `number` (from 1) of a split file is: its DOS path, after any
// disk prompts; empty when it cannot be had.
using PieceLocator = std::function<std::string(int number)>;

// Joins a split file into destDir. 0 with `source` changed to the joined file's DOS path, or
// the error code (2 with `source` changed to the path of a missing piece).
std::uint16_t JoinSplitDosFile(std::string& source, std::string_view destDir, const PieceLocator& locate);

// The file-name part of the piece `number` of the split file whose first piece is `path`.
std::string PieceName(std::string_view path, int number);

// The two-line description of a file for the replace prompt; empty when it does not exist.
std::string DosFileInfoText(std::string_view path);

}  // namespace installer::engine
