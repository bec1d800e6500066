/*
 * Checks that a file split into numbered pieces joins back to the same bytes, and that bad input
 * is refused. Hand-built headers test the join against known bytes, while later tests feed it what
 * SplitFile wrote. A first piece opens with 27 bytes (8 of magic, 2 of version, 13 of name, 4 of
 * total size), a later one with 8 bytes of magic, and data follows. JoinSplitFile changes its path
 * argument: to the output file on success, to the piece it could not find on kFileNotFound.
 */
#include "installer/support/formats/split_file.h"

#include <gtest/gtest.h>

#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"

namespace installer::formats {
namespace {

using test::Bytes;
using test::Concat;
using test::ReadBytes;
using test::TextBytes;
using test::WriteBytes;

// The number takes as many places at the end of the three-character extension as it has digits, so
// EX0 gives EX9, then E10, then 100. Numbers are held to 0 through 999: 1000 gives 999 and -1
// gives 0. An extension shorter than the number grows, as B0 does to 10, and a long name is first
// cut to 8 and 3 characters.
TEST(PieceFileName, NumbersReplaceTheEndOfTheExtension) {
  struct Case {
    const char* path;
    int number;
    const char* name;
  };
  const Case cases[] = {
      {"A:\\DISK1\\TABULON.EX0", 0, "A:\\DISK1\\TABULON.EX0"},
      {"A:\\DISK1\\TABULON.EX0", 1, "A:\\DISK1\\TABULON.EX1"},
      {"A:\\DISK1\\TABULON.EX0", 9, "A:\\DISK1\\TABULON.EX9"},
      {"A:\\DISK1\\TABULON.EX0", 10, "A:\\DISK1\\TABULON.E10"},
      {"A:\\DISK1\\TABULON.EX0", 99, "A:\\DISK1\\TABULON.E99"},
      {"A:\\DISK1\\TABULON.EX0", 100, "A:\\DISK1\\TABULON.100"},
      {"A:\\DISK1\\TABULON.EX0", 999, "A:\\DISK1\\TABULON.999"},
      {"A:\\DISK1\\TABULON.EX0", 1000, "A:\\DISK1\\TABULON.999"},
      {"A:\\DISK1\\TABULON.EX0", -1, "A:\\DISK1\\TABULON.EX0"},
      {"TABULON.EXE", 0, "TABULON.EX0"},
      {"DATA.B0", 1, "DATA.B1"},
      {"DATA.B0", 10, "DATA.10"},
      {"DATA.0", 1, "DATA.1"},
      {"DATA.0", 12, "DATA.12"},
      {"DATA", 3, "DATA.3"},
      {"AVERYLONGNAME.EXTRA0", 2, "AVERYLON.EX2"},
      {"A:DATA.EX0", 1, "A:DATA.EX1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PieceFileName(c.path, c.number), c.name) << c.path << " " << c.number;
  }
}

// Builds the 27-byte header with its numbers low byte first. A length_byte of 0xFF means the real
// length of the name; another value is stored as it stands, to forge a wrong length. The name must
// fit the 12 bytes after the length byte, or the copy runs past the field. The 'Z' fill puts junk
// behind the name, which a join must ignore.
Bytes FirstHeader(const std::string& magic, std::uint16_t version, const std::string& name,
                  std::uint32_t total, std::uint8_t length_byte = 0xFF, std::uint8_t fill = 'Z') {
  Bytes h = TextBytes(magic);
  h.push_back(static_cast<std::uint8_t>(version));
  h.push_back(static_cast<std::uint8_t>(version >> 8));
  Bytes field(13, fill);
  field[0] = length_byte == 0xFF ? static_cast<std::uint8_t>(name.size()) : length_byte;
  std::copy(name.begin(), name.end(), field.begin() + 1);
  h.insert(h.end(), field.begin(), field.end());
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(total >> (8 * i)));
  return h;
}

// A hand-made split file: "HELLO.TXT" of 11 bytes in three pieces.
struct HandMade {
  // The data is 4 + 4 + 3 = 11 bytes, exactly the total in the header, so the join is complete
  // after the third piece.
  explicit HandMade(const test_support::ScratchDir& dir) {
    WriteBytes(dir / "HELLO.TX0", Concat({FirstHeader("ZANSPLIT", 512, "HELLO.TXT", 11), TextBytes("hell")}));
    WriteBytes(dir / "HELLO.TX1", Concat({TextBytes("ZANSPLI0"), TextBytes("o wo")}));
    WriteBytes(dir / "HELLO.TX2", Concat({TextBytes("ZANSPLI0"), TextBytes("rld")}));
  }
};

TEST(JoinSplitFile, HandMadePiecesJoinWithTheFirstPiecesTime) {
  test_support::ScratchDir src, dst;
  HandMade pieces(src);
  test::SetMtime(src / "HELLO.TX0", 730000000);
  std::string path = (src / "HELLO.TX0").string();
  EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kOk);
  EXPECT_EQ(path, (dst / "HELLO.TXT").string());
  EXPECT_EQ(ReadBytes(dst / "HELLO.TXT"), TextBytes("hello world"));
  EXPECT_EQ(test::Mtime(dst / "HELLO.TXT"), 730000000);
  // The listing also shows that no temporary file stays beside the result.
  EXPECT_EQ(dst.Names(), std::vector<std::string>{"HELLO.TXT"});
}

// The 3 data bytes already reach the stored total, so the join must succeed although ONE.DA1 does
// not exist.
TEST(JoinSplitFile, AllDataInTheFirstPieceNeedsNoOtherPiece) {
  test_support::ScratchDir src, dst;
  WriteBytes(src / "ONE.DA0", Concat({FirstHeader("ZANSPLIT", 512, "ONE.DAT", 3), TextBytes("abc")}));
  std::string path = (src / "ONE.DA0").string();
  EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kOk);
  EXPECT_EQ(ReadBytes(dst / "ONE.DAT"), TextBytes("abc"));
}

TEST(JoinSplitFile, BadFirstPiecesAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    Bytes piece;
    ResultCode code;
  };
  // Each piece breaks one rule of the header. The length byte 13 is one more than the 12 name
  // bytes behind it. The 26 bytes of 'Z' have a wrong magic too, yet must give kReadError: a
  // header that is too short counts before its contents do.
  const Case cases[] = {
      {"version 0x0100", FirstHeader("ZANSPLIT", 0x0100, "HELLO.TXT", 11), kInvalidFormat},
      {"wrong magic", FirstHeader("ZANSPLI0", 512, "HELLO.TXT", 11), kInvalidFormat},
      {"lower-case magic", FirstHeader("zansplit", 512, "HELLO.TXT", 11), kInvalidFormat},
      {"empty name", FirstHeader("ZANSPLIT", 512, "", 11), kInvalidFormat},
      {"length byte beyond the field", FirstHeader("ZANSPLIT", 512, "HELLO.TXT", 11, 13), kInvalidFormat},
      {"total size 0", FirstHeader("ZANSPLIT", 512, "HELLO.TXT", 0), kInvalidFormat},
      {"name with a parent directory", FirstHeader("ZANSPLIT", 512, "../HELLO", 11), kInvalidFormat},
      {"name with a drive", FirstHeader("ZANSPLIT", 512, "C:HELLO", 11), kInvalidFormat},
      {"name with a backslash", FirstHeader("ZANSPLIT", 512, "A\\HELLO", 11), kInvalidFormat},
      {"name with a control character", FirstHeader("ZANSPLIT", 512, "HEL\nLO", 11), kInvalidFormat},
      {"header cut in the size", Bytes(26, 'Z'), kReadError},
      {"header cut in the magic", TextBytes("ZANS"), kReadError},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir src, dst;
    WriteBytes(src / "HELLO.TX0", c.piece);
    std::string path = (src / "HELLO.TX0").string();
    EXPECT_EQ(host::JoinSplitFile(path, dst.path()), c.code) << c.what;
    // A refused first piece must leave the caller's path as it was.
    EXPECT_EQ(path, (src / "HELLO.TX0").string()) << c.what;
    EXPECT_TRUE(dst.Names().empty()) << c.what;
  }
  test_support::ScratchDir dst;
  std::string missing = "/nonexistent/HELLO.TX0";
  EXPECT_EQ(host::JoinSplitFile(missing, dst.path()), kReadError);
}

// The cuts run from 0 to 26 bytes, so an empty file is covered too, and the full 27 bytes are left
// out.
TEST(JoinSplitFile, EveryCutInsideTheHeaderIsAReadError) {
  const Bytes header = FirstHeader("ZANSPLIT", 512, "HELLO.TXT", 11);
  for (std::size_t cut = 0; cut < header.size(); ++cut) {
    test_support::ScratchDir src, dst;
    WriteBytes(src / "HELLO.TX0", Bytes(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(cut)));
    std::string path = (src / "HELLO.TX0").string();
    EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kReadError) << cut;
    EXPECT_TRUE(dst.Names().empty()) << cut;
  }
}

// The third piece is spoiled in three ways, after two good pieces have been read: the magic of a
// first piece, 6 bytes where 8 are needed, and no file at all. The same path variable serves all
// three calls, which works because the first two failures leave it alone. The missing file comes
// last since it changes the path to HELLO.TX2.
TEST(JoinSplitFile, BadContinuationPiecesEndTheJoinAndLeaveNothing) {
  test_support::ScratchDir src, dst;
  HandMade pieces(src);
  std::string path = (src / "HELLO.TX0").string();
  WriteBytes(src / "HELLO.TX2", Concat({TextBytes("ZANSPLIT"), TextBytes("rld")}));
  EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kInvalidFormat);
  WriteBytes(src / "HELLO.TX2", TextBytes("ZANSPL"));
  EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kReadError);
  EXPECT_EQ(path, (src / "HELLO.TX0").string());
  std::filesystem::remove(src / "HELLO.TX2");
  EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kFileNotFound);
  EXPECT_EQ(path, (src / "HELLO.TX2").string());
  EXPECT_TRUE(dst.Names().empty());
}

// The pieces hold 4 + 4 + 4 = 12 bytes against a total of 11. The join ends when the sizes are
// equal, not when the total is passed, so it goes on to ask for HELLO.TX3.
TEST(JoinSplitFile, PiecesBeyondTheTotalSizeNeverComplete) {
  test_support::ScratchDir src, dst;
  HandMade pieces(src);
  WriteBytes(src / "HELLO.TX2", Concat({TextBytes("ZANSPLI0"), TextBytes("rld!")}));
  std::string path = (src / "HELLO.TX0").string();
  EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kFileNotFound);
  EXPECT_EQ(path, (src / "HELLO.TX3").string());
  EXPECT_TRUE(dst.Names().empty());
}

// The pieces are made before the limit is set. The first adds 100000 - 27 = 99973 bytes and fits
// below 150000; the second would bring the output to 199965, so the write fails midway. The inner
// block ends the limit before the directory is checked.
TEST(JoinSplitFile, FullDiskGivesThirtyAndNoFile) {
  test_support::ScratchDir src, dst, work;
  Bytes data = test::MixedData(400000, 4);
  WriteBytes(work / "big.bin", data);
  host::SplitOptions options;
  options.pieceSize = 100000;
  options.storedName = "BIG.BIN";
  ASSERT_EQ(host::SplitFile(work / "big.bin", src / "BIG.BI0", options, nullptr), kOk);
  std::string path = (src / "BIG.BI0").string();
  {
    test::FileSizeLimit limit(150000);
    EXPECT_EQ(host::JoinSplitFile(path, dst.path()), kWriteError);
  }
  EXPECT_TRUE(dst.Names().empty());
}

TEST(SplitFile, RoundTripsWithPiecesNoLargerThanAsked) {
  test_support::ScratchDir work;
  // With pieces of 100 bytes the first holds 73 bytes of data, so 72, 73 and 74 lie on both sides
  // of the step from one piece to two.
  for (std::size_t size : {1, 72, 73, 74, 1000, 65536, 1000000}) {
    for (std::uint64_t pieceSize : {100, 4096, 300000}) {
      test_support::ScratchDir src, dst;
      Bytes data = test::MixedData(size, static_cast<unsigned>(size));
      WriteBytes(work / "data.bin", data);
      test::SetMtime(work / "data.bin", 750000000);
      host::SplitOptions options;
      options.pieceSize = pieceSize;
      options.storedName = "DATA.BIN";
      std::vector<std::filesystem::path> written;
      // The first piece holds pieceSize - 27 bytes and later ones pieceSize - 8; adding pieceSize
      // - 9 before dividing rounds up. For 74 bytes in pieces of 100, 1 byte is left over: 1 + (1
      // + 91) / 92 = 2 pieces.
      std::uint64_t pieces = size <= pieceSize - 27 ? 1 : 1 + (size - (pieceSize - 27) + pieceSize - 9) / (pieceSize - 8);
      // Numbers 0 to 999 name at most 1000 pieces. 1000000 bytes in pieces of 100 would need
      // 10870, so the split must be refused.
      if (pieces > 1000) {
        EXPECT_EQ(host::SplitFile(work / "data.bin", src / "DATA.BI0", options, &written), kWrongParameter);
        continue;
      }
      ASSERT_EQ(host::SplitFile(work / "data.bin", src / "DATA.BI0", options, &written), kOk);
      EXPECT_EQ(written.size(), pieces);
      for (const auto& p : written) EXPECT_LE(std::filesystem::file_size(p), pieceSize);
      std::string path = (src / "DATA.BI0").string();
      ASSERT_EQ(host::JoinSplitFile(path, dst.path()), kOk) << size << " " << pieceSize;
      EXPECT_EQ(ReadBytes(dst / "DATA.BIN"), data) << size << " " << pieceSize;
      EXPECT_EQ(test::Mtime(dst / "DATA.BIN"), 750000000);
    }
  }
}

// With 108 bytes a piece the data falls into 81, 100 and 69 bytes, one piece for each disk. The
// directories in disks replace that of the target path, which still gives the file names.
TEST(SplitFile, PiecesGoOntoTheirDisks) {
  test_support::ScratchDir work, d1, d2, d3, dst;
  Bytes data = test::MixedData(250, 1);
  WriteBytes(work / "f.bin", data);
  host::SplitOptions options;
  options.pieceSize = 108;
  options.storedName = "F.BIN";
  options.disks = {d1.path(), d2.path(), d3.path()};
  ASSERT_EQ(host::SplitFile(work / "f.bin", work / "F.BI0", options, nullptr), kOk);
  EXPECT_EQ(d1.Names(), std::vector<std::string>{"F.BI0"});
  EXPECT_EQ(d2.Names(), std::vector<std::string>{"F.BI1"});
  EXPECT_EQ(d3.Names(), std::vector<std::string>{"F.BI2"});
  Bytes first = ReadBytes(d1 / "F.BI0");
  // SplitFile must clear the unused bytes of the name field, hence the fill of 0 here instead of
  // junk.
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 27), FirstHeader("ZANSPLIT", 512, "F.BIN", 250, 5, 0));
  EXPECT_EQ(std::filesystem::file_size(d2 / "F.BI1"), 108u);
  // Two disks cannot take three pieces, and the split must say so.
  options.disks.pop_back();
  EXPECT_EQ(host::SplitFile(work / "f.bin", work / "F.BI0", options, nullptr), kWrongParameter);
}

TEST(SplitFile, PiecesOfGivenSizes) {
  test_support::ScratchDir work, d1, d2, d3, dst;
  Bytes data = test::MixedData(250, 2);
  WriteBytes(work / "f.bin", data);
  host::SplitOptions options;
  options.storedName = "F.BIN";
  options.disks = {d1.path(), d2.path(), d3.path()};
  // Less the headers these sizes hold 13 + 192 + 1 = 206 bytes, too few for 250.
  options.pieceSizes = {40, 200, 9};
  EXPECT_EQ(host::SplitFile(work / "f.bin", work / "F.BI0", options, nullptr), kWrongParameter);
  // The sum would be enough here, 1 + 0 + 492, but a second piece of 8 bytes is all header and
  // carries no data.
  options.pieceSizes = {28, 8, 500};
  EXPECT_EQ(host::SplitFile(work / "f.bin", work / "F.BI0", options, nullptr), kWrongParameter);
  options.pieceSizes = {40, 200, 500};
  ASSERT_EQ(host::SplitFile(work / "f.bin", work / "F.BI0", options, nullptr), kOk);
  EXPECT_EQ(std::filesystem::file_size(d1 / "F.BI0"), 40u);
  EXPECT_EQ(std::filesystem::file_size(d2 / "F.BI1"), 200u);
  // The last size is a limit and not a fixed length: 45 bytes remain after 13 + 192, and with the
  // header the piece has 53.
  EXPECT_EQ(std::filesystem::file_size(d3 / "F.BI2"), 250u - 13 - 192 + 8);
  // The join looks for the next piece beside the first, so the pieces are gathered in one
  // directory.
  std::filesystem::copy_file(d2 / "F.BI1", d1 / "F.BI1");
  std::filesystem::copy_file(d3 / "F.BI2", d1 / "F.BI2");
  std::string path = (d1 / "F.BI0").string();
  ASSERT_EQ(host::JoinSplitFile(path, dst.path()), kOk);
  EXPECT_EQ(ReadBytes(dst / "F.BIN"), data);
}

// Each call has one thing wrong: a target not named as piece 0 (F.BI0), an empty source, whose
// total of 0 a join refuses, a piece size that the header fills completely, and a stored name with
// a directory. Values are put back between calls so that one fault does not hide another. The last
// check shows that nothing was written.
TEST(SplitFile, RefusesWhatCannotBeJoined) {
  test_support::ScratchDir work;
  WriteBytes(work / "f.bin", Bytes(100, 1));
  WriteBytes(work / "empty", {});
  host::SplitOptions options;
  options.pieceSize = 50;
  options.storedName = "F.BIN";
  EXPECT_EQ(host::SplitFile(work / "f.bin", work / "F.BIN", options, nullptr), kWrongParameter);
  EXPECT_EQ(host::SplitFile(work / "empty", work / "F.BI0", options, nullptr), kWrongParameter);
  options.pieceSize = 27;
  EXPECT_EQ(host::SplitFile(work / "f.bin", work / "F.BI0", options, nullptr), kWrongParameter);
  options.pieceSize = 50;
  options.storedName = "../F.BIN";
  EXPECT_EQ(host::SplitFile(work / "f.bin", work / "F.BI0", options, nullptr), kWrongParameter);
  EXPECT_EQ(work.Names(), (std::vector<std::string>{"empty", "f.bin"}));
}

}  // namespace
}  // namespace installer::formats
