#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/support/formats/file_port.h"
#include "installer/support/formats/result_codes.h"

namespace installer::formats {

// First piece: "ZANSPLIT", version 512 (16 bits), the joined file's name as a length byte and up
// to 12 characters in a 13-byte field, the total size (32 bits); data from offset 27.
// Continuation pieces: "ZANSPLI0", data from offset 8. Numbers are little-endian.
inline constexpr char kSplitMagic[] = "ZANSPLIT";
inline constexpr char kSplitContinuationMagic[] = "ZANSPLI0";
inline constexpr std::uint16_t kSplitVersion = 512;
inline constexpr std::size_t kSplitNameField = 13;
inline constexpr std::size_t kSplitHeaderSize = 8 + 2 + kSplitNameField + 4;
inline constexpr std::size_t kContinuationHeaderSize = 8;
inline constexpr int kLastPieceNumber = 999;

// The name of piece `number` of the split file whose first piece is `path`: the number replaces
// the end of the extension (".EX0", ".EX1", ".E10", ".100"); numbers above 999 count as 999.
std::string PieceFileName(const std::string& path, int number);

// The name held in a length-prefixed 13-byte name field.
std::string SplitStoredName(const std::uint8_t* field);

// Finds the continuation pieces of a join.
class PieceFinder {
 public:
  virtual ~PieceFinder() = default;
  // Looks for piece `number` (from 1). `sought` receives the path under which the piece was
  // looked for; false when the piece cannot be had.
  virtual bool Find(int number, std::string& sought) = 0;
  // Called with true before a piece is copied and with false after it.
  virtual void Busy(bool) {}
};

struct JoinOutcome {
  ResultCode code = kOk;
  std::string joinedName;   // the name from the first piece's header, once read
  std::string missingPiece;  // where a missing piece was sought (code 2)
};

// Where the joined file of the given name goes.
using JoinedFilePath = std::function<std::string(const std::string& name)>;

// Joins the pieces into the file that `joined_path` names for the name in the header, giving it
// the first piece's time. Nothing is left under the joined file's name unless the join succeeds.
JoinOutcome JoinPieces(FilePort& files, const std::string& first_piece, const JoinedFilePath& joined_path,
                       PieceFinder& finder);

namespace host {

// Joins with the pieces from the directory of `first_piece`, without asking for disks. On
// success `first_piece` receives the joined file's path, when a piece is missing its path.
ResultCode JoinSplitFile(std::string& first_piece, const std::filesystem::path& dest_dir);

struct SplitOptions {
  std::uint64_t pieceSize = 0;  // largest piece file, header included
  // When given, piece n is at most pieceSizes[n] long (header included) instead of pieceSize,
  // and the file must fit into the pieces listed.
  std::vector<std::uint64_t> pieceSizes;
  std::string storedName;        // the joined file's name, 1 to 12 characters
  std::vector<std::filesystem::path> disks;  // when given, piece n goes into disks[n]
};

// Writes the pieces of `source`; `first_piece`'s extension must end in "0". On failure no piece
// is left. `written` receives the pieces' paths.
ResultCode SplitFile(const std::filesystem::path& source, const std::filesystem::path& first_piece,
                     const SplitOptions& options, std::vector<std::filesystem::path>* written);

}  // namespace host
}  // namespace installer::formats
