/*
 * Joins a file that was split into numbered pieces, and splits one into such pieces. The join
 * takes the file's name and total size from the first piece's header and then copies piece after
 * piece until that many bytes are written; the pieces carry no count of their own. It reaches
 * files through a port and a piece finder, and the host functions supply both for ordinary
 * directories. The split plans all piece sizes and paths before it writes, so that a bad request
 * fails with nothing created. Both directions derive piece names with the same function, which is
 * what lets a join find what a split wrote.
 */
#include "installer/support/formats/split_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "installer/support/formats/host_file.h"
#include "platform/files/little_endian.h"

namespace installer::formats {
namespace {

constexpr std::size_t kCopyBuffer = std::size_t{1} << 18;

using platform::files::Le16;
using platform::files::Le32;
using platform::files::PutLe32;

// Copies one piece's remaining data; kOk when the piece is exhausted.
ResultCode CopyPiece(InputFile& piece, OutputFile& joined, std::vector<std::uint8_t>& buffer) {
  // A negative count is a read failure and its code comes from the piece; zero is the end of the
  // piece. Write failures are reported from the joined file instead.
  for (;;) {
    std::ptrdiff_t n = piece.Read(buffer.data(), buffer.size());
    if (n < 0) return piece.error();
    if (n == 0) return kOk;
    if (!joined.Write(buffer.data(), static_cast<std::size_t>(n))) {
      return WriteFailureCode(joined, kWriteError);
    }
  }
}

}  // namespace

std::string PieceFileName(const std::string& path, int number) {
  number = std::clamp(number, 0, kLastPieceNumber);
  // The colon counts as a separator too, so a drive prefix without a backslash stays with the
  // directory.
  std::size_t cut = path.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  std::string name_part = path.substr(dir.size());
  // The extension starts at the first dot and keeps at most three characters after it: "A.TAR.GZ"
  // becomes "A.TA0" for piece 0. Without a dot the position is npos, and the minimum below still
  // cuts the name to eight.
  std::size_t dot = name_part.find('.');
  std::string name = name_part.substr(0, std::min<std::size_t>(dot, 8));
  std::string ext = dot == std::string::npos ? std::string() : name_part.substr(dot, 4);
  std::string digits = std::to_string(number);
  // The digits may overwrite the end of the extension only if at least one of its characters
  // remains. With ".EX_" the number 10 gives ".E10", while 100 fills all three places and ".C" has
  // no room even for 0, so these become ".100" and ".0".
  if (digits.size() + 1 < ext.size()) {
    ext.replace(ext.size() - digits.size(), digits.size(), digits);
  } else {
    ext = "." + digits;
  }
  return dir + name + ext;
}

std::string SplitStoredName(const std::uint8_t* field) {
  // Capping the length byte at 12 keeps the read inside the 13-byte field whatever the byte says.
  std::size_t n = std::min<std::size_t>(field[0], kSplitNameField - 1);
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

JoinOutcome JoinPieces(FilePort& files, const std::string& first_piece, const JoinedFilePath& joined_path,
                       PieceFinder& finder) {
  JoinOutcome outcome;
  ResultCode error = kOk;
  std::unique_ptr<InputFile> piece = files.OpenRead(first_piece, error);
  // Taken now because the piece is closed long before the joined file gets its time.
  const FileStamp first_stamp = piece ? piece->Stamp() : FileStamp();

  std::uint8_t magic[8], version[2], name_field[kSplitNameField], total_field[4];
  // The fields are read in file order, 8 + 2 + 13 + 4 = 27 bytes, which leaves the piece
  // positioned at its data for CopyPiece. A first piece that cannot be opened gives the same code
  // as a short one.
  if (!piece || !ReadExactly(*piece, magic, sizeof magic) ||
      !ReadExactly(*piece, version, sizeof version) ||
      !ReadExactly(*piece, name_field, sizeof name_field) ||
      !ReadExactly(*piece, total_field, sizeof total_field)) {
    outcome.code = kReadError;
    return outcome;
  }
  const std::string name = SplitStoredName(name_field);
  const std::uint32_t total = Le32(total_field);
  // The raw length byte is tested because SplitStoredName has already cut an excessive one to 12.
  // The name must pass before joined_path builds a path from it.
  if (std::memcmp(magic, kSplitMagic, 8) != 0 || Le16(version) != kSplitVersion ||
      name_field[0] == 0 || name_field[0] > kSplitNameField - 1 || total == 0 ||
      !IsPlainFileName(name)) {
    outcome.code = kInvalidFormat;
    return outcome;
  }
  outcome.joinedName = name;

  std::unique_ptr<OutputFile> joined = files.CreateReplacing(joined_path(name), error);
  if (!joined) {
    outcome.code = kFileNotFound;
    return outcome;
  }
  std::vector<std::uint8_t> buffer;
  try {
    buffer.resize(kCopyBuffer);
  } catch (const std::bad_alloc&) {
    outcome.code = kNotEnoughMemory;
    return outcome;
  }
  // Each turn starts with an open piece whose header has been read, copies its data and then opens
  // the next.
  for (int number = 0;;) {
    finder.Busy(true);
    ResultCode copied = CopyPiece(*piece, *joined, buffer);
    finder.Busy(false);
    if (ResultCode code = copied; code != kOk) {
      outcome.code = code;
      return outcome;
    }
    ++number;
    // Closed before the finder is asked for the next piece, so that none is held open during the
    // search.
    piece.reset();
    // With a total of 300 and pieces holding 100 and 200 data bytes, the join ends here after
    // piece 1 and never asks for piece 2.
    if (joined->written() == total) break;
    // Piece names end at 999; going on would read that piece again and again.
    if (number > kLastPieceNumber) {
      outcome.code = kInvalidFormat;
      return outcome;
    }
    std::string next;
    if (!finder.Find(number, next)) {
      outcome.code = kFileNotFound;
      outcome.missingPiece = next;
      return outcome;
    }
    piece = files.OpenRead(next, error);
    std::uint8_t piece_magic[kContinuationHeaderSize];
    if (!piece || !ReadExactly(*piece, piece_magic, sizeof piece_magic)) {
      outcome.code = kReadError;
      return outcome;
    }
    // A first piece found in this place is refused too: the two magics differ only in their eighth
    // byte.
    if (std::memcmp(piece_magic, kSplitContinuationMagic, 8) != 0) {
      outcome.code = kInvalidFormat;
      return outcome;
    }
  }
  joined->SetStamp(first_stamp);
  outcome.code = joined->Commit();
  return outcome;
}

namespace host {
namespace {

class DirectoryPieceFinder final : public PieceFinder {
 public:
  explicit DirectoryPieceFinder(std::filesystem::path first) : first_(std::move(first)) {}
  bool Find(int number, std::string& sought) override {
    std::filesystem::path path = first_.parent_path() / PieceFileName(first_.filename().string(), number);
    sought = path.string();
    // With an error code passed in, a directory that cannot be examined counts as a missing piece
    // instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  }

 private:
  std::filesystem::path first_;
};

}  // namespace

ResultCode JoinSplitFile(std::string& first_piece, const std::filesystem::path& dest_dir) {
  std::filesystem::path given(first_piece);
  // Another name of the set is led back to piece 0: "SETUP.EX_" and "SETUP.EX3" both become
  // "SETUP.EX0".
  std::filesystem::path first = given.parent_path() / PieceFileName(given.filename().string(), 0);
  DirectoryPieceFinder finder(first);
  HostFilePort files;
  JoinOutcome outcome = JoinPieces(
      files, first.string(), [&](const std::string& name) { return (dest_dir / name).string(); }, finder);
  if (outcome.code == kOk) {
    first_piece = (dest_dir / outcome.joinedName).string();
  } else if (outcome.code == kFileNotFound && !outcome.missingPiece.empty()) {
    // An empty missingPiece means that the joined file could not be created, which has the same
    // code; first_piece then keeps its value.
    first_piece = outcome.missingPiece;
  }
  return outcome.code;
}

ResultCode SplitFile(const std::filesystem::path& source, const std::filesystem::path& first_piece,
                     const SplitOptions& options, std::vector<std::filesystem::path>* written) {
  const std::string first_name = first_piece.filename().string();
  const std::string& stored = options.storedName;
  const std::vector<std::uint64_t>& sizes = options.pieceSizes;
  auto piece_limit = [&](std::uint64_t n) { return sizes.empty() ? options.pieceSize : sizes[n]; };
  // Every piece must have room for at least one data byte after its header. Otherwise the
  // subtraction in the plan below would give zero, and the loop would make no progress, or wrap to
  // a huge number.
  bool sizes_ok = sizes.empty() ? options.pieceSize > kSplitHeaderSize : sizes[0] > kSplitHeaderSize;
  for (std::size_t n = 1; n < sizes.size(); ++n) sizes_ok = sizes_ok && sizes[n] > kContinuationHeaderSize;
  if (stored.empty() || stored.size() > kSplitNameField - 1 || !IsPlainFileName(stored) || !sizes_ok ||
      PieceFileName(first_name, 0) != first_name || first_name.back() != '0') {
    return kWrongParameter;
  }
  int error = 0;
  UniqueFd in = OpenForReading(source, error);
  if (!in) return DosCodeOfErrno(error);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return DosCodeOfErrno(errno);
  const std::uint64_t total = static_cast<std::uint64_t>(st.st_size);
  // The header holds the total in 32 bits, and JoinPieces refuses a total of zero.
  if (total == 0 || total > 0xFFFFFFFFu) return kWrongParameter;

  // Data bytes of each piece, in order.
  std::vector<std::uint64_t> piece_data;
  // For 100 bytes and a piece size of 50 the plan is 23, 42 and 35: the first piece loses 27 bytes
  // to its header, the others 8.
  for (std::uint64_t left = total; left > 0;) {
    const std::uint64_t n = piece_data.size();
    if (n > kLastPieceNumber || (!sizes.empty() && n >= sizes.size())) return kWrongParameter;
    const std::uint64_t header = n == 0 ? kSplitHeaderSize : kContinuationHeaderSize;
    piece_data.push_back(std::min(left, piece_limit(n) - header));
    left -= piece_data.back();
  }
  const std::uint64_t pieces = piece_data.size();
  if (!options.disks.empty() && pieces > options.disks.size()) return kWrongParameter;

  std::vector<std::filesystem::path> paths;
  for (std::uint64_t n = 0; n < pieces; ++n) {
    std::string name = PieceFileName(first_name, static_cast<int>(n));
    paths.push_back(options.disks.empty() ? first_piece.parent_path() / name
                                          : options.disks[n] / name);
    // All paths are compared with the source before the first piece is created, so the split
    // cannot overwrite what it is still reading.
    if (IsSameFile(source, paths.back())) return kSameFile;
  }

  std::vector<std::uint8_t> buffer(kCopyBuffer);
  std::vector<std::filesystem::path> done;
  // Removes the pieces already committed; the one being written is not yet in the list.
  auto undo = [&done](ResultCode code) {
    for (const auto& p : done) ::unlink(p.c_str());
    return code;
  };
  for (std::uint64_t n = 0; n < pieces; ++n) {
    ReplacingFile out;
    if (ResultCode code = out.Create(paths[n]); code != kOk) return undo(code);
    FdSink sink(out.fd());
    // Zeroed so that the name field's unused bytes have a fixed value.
    std::uint8_t header[kSplitHeaderSize] = {};
    std::size_t header_size = kContinuationHeaderSize;
    std::uint64_t data = piece_data[n];
    if (n == 0) {
      std::memcpy(header, kSplitMagic, 8);
      header[8] = kSplitVersion & 0xFF;
      header[9] = kSplitVersion >> 8;
      header[10] = static_cast<std::uint8_t>(stored.size());
      std::memcpy(header + 11, stored.data(), stored.size());
      // The size follows the name field at offset 10 + 13 = 23 and ends the header at 27.
      PutLe32(header + 10 + kSplitNameField, static_cast<std::uint32_t>(total));
      header_size = kSplitHeaderSize;
    } else {
      std::memcpy(header, kSplitContinuationMagic, 8);
    }
    if (!sink.Write(header, header_size)) return undo(WriteFailureCode(sink, kWriteError));
    while (data > 0) {
      std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(data, buffer.size()));
      // The descriptor keeps its position from piece to piece, so each piece goes on where the
      // last one stopped. A short read means that the source no longer has the size the plan was
      // made for.
      std::ptrdiff_t got = ReadFully(in.get(), buffer.data(), chunk);
      if (got != static_cast<std::ptrdiff_t>(chunk)) return undo(kReadError);
      if (!sink.Write(buffer.data(), chunk)) return undo(WriteFailureCode(sink, kWriteError));
      data -= chunk;
    }
    out.CopyTimes(st);
    if (ResultCode code = out.Commit(); code != kOk) return undo(code);
    done.push_back(paths[n]);
  }
  if (written) *written = paths;
  return kOk;
}

}  // namespace host
}  // namespace installer::formats
