/*
 * Tests expanding and compressing single files, reading the name stored in a compressed file, and
 * cutting names to DOS form. Hand-made headers and a short hand-made stream pin the file layout
 * independently of the encoder, while generated data goes through CompressFile and back. The
 * failure tests check more than the result code: they list the scratch directory or reread the
 * destination, so that a leftover partial file or a damaged older one is noticed.
 */
#include "installer/support/formats/compressed_file.h"

#include <gtest/gtest.h>

#include "installer/support/formats/host_file.h"
#include "installer/support/formats/lzss.h"
#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"

namespace installer::formats {
namespace {

using test::Bytes;
using test::Concat;
using test::ReadBytes;
using test::TextBytes;
using test::WriteBytes;

// A header written by hand: magic, "HELLO.TXT" with its terminator and junk after it, size 11.
Bytes Header(const std::string& magic = "ZANLZSS2", const std::string& name = "HELLO.TXT",
             std::uint32_t size = 11) {
  Bytes h = TextBytes(magic);
  // The name can have at most 13 characters, since it is copied into this field without a check.
  // At exactly 13 there is no room for a terminator and none is written.
  Bytes field(13, 0xEE);
  std::copy(name.begin(), name.end(), field.begin());
  if (name.size() < 13) field[name.size()] = 0;
  h.insert(h.end(), field.begin(), field.end());
  // Lowest byte first: 11 is stored as 0B 00 00 00.
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  return h;
}

// "hello hello" as eight literals "hello he", then index 4078 ("hel") and "lo" spread over two
// groups: pins header size, flag order and absolute ring indexes.
const Bytes kHelloStream = {0xFF, 'h', 'e', 'l', 'l', 'o', ' ', 'h', 'e', 0x02, 0xEE, 0xF0, 'x'};

TEST(ExpandFile, HandMadeFileExpandsWithItsTime) {
  test_support::ScratchDir dir;
  WriteBytes(dir / "HELLO.TX_", Concat({Header(), kHelloStream}));
  // Set after the content is written, as writing would change the time again.
  test::SetMtime(dir / "HELLO.TX_", 740000000);
  EXPECT_EQ(host::ExpandFile(dir / "HELLO.TX_", dir / "hello.txt"), kOk);
  // Eight literals give "hello he", the match "hel", and the last literal "x". That makes 12 bytes
  // although the header says 11, so a stream that yields more than the stated size is expected to
  // succeed whole.
  EXPECT_EQ(ReadBytes(dir / "hello.txt"), TextBytes("hello hehelx"));
  EXPECT_EQ(test::Mtime(dir / "hello.txt"), 740000000);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"HELLO.TX_", "hello.txt"}));
}

TEST(ExpandFile, HeaderOnlyGivesAnEmptyFile) {
  test_support::ScratchDir dir;
  WriteBytes(dir / "E", Header("ZANLZSS2", "HELLO.TXT", 0));
  EXPECT_EQ(host::ExpandFile(dir / "E", dir / "out"), kOk);
  EXPECT_TRUE(std::filesystem::exists(dir / "out"));
  EXPECT_EQ(std::filesystem::file_size(dir / "out"), 0u);
}

TEST(ExpandFile, BadHeadersAreInvalidFormatAndLeaveNothing) {
  const Bytes header = Header();
  struct Case {
    const char* what;
    Bytes file;
  };
  // A complete header has 8 + 13 + 4 = 25 bytes, so the 24-byte case lacks just the last byte of
  // the size.
  const Case cases[] = {
      {"lower-case magic", Concat({Header("zanlzss2"), kHelloStream})},
      {"split magic", Concat({Header("ZANSPLIT"), kHelloStream})},
      {"24 bytes", Bytes(header.begin(), header.end() - 1)},
      {"empty file", {}},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    WriteBytes(dir / "IN", c.file);
    EXPECT_EQ(host::ExpandFile(dir / "IN", dir / "out"), kInvalidFormat) << c.what;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"IN"}) << c.what;
  }
}

TEST(ExpandFile, FailureKeepsAnExistingDestination) {
  test_support::ScratchDir dir;
  WriteBytes(dir / "out", TextBytes("old"));
  // Longer than a header, so that the refusal comes from the content and not from a short read.
  WriteBytes(dir / "IN", TextBytes("not compressed at all, but long enough"));
  EXPECT_EQ(host::ExpandFile(dir / "IN", dir / "out"), kInvalidFormat);
  EXPECT_EQ(host::ExpandFile(dir / "MISSING", dir / "out"), 2);
  EXPECT_EQ(ReadBytes(dir / "out"), TextBytes("old"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN", "out"}));
}

TEST(ExpandFile, SuccessReplacesAnExistingDestination) {
  test_support::ScratchDir dir;
  // Far longer than the 12 bytes that replace it, so any remainder of the old content would show.
  WriteBytes(dir / "out", Bytes(100000, 'z'));
  WriteBytes(dir / "IN", Concat({Header(), kHelloStream}));
  EXPECT_EQ(host::ExpandFile(dir / "IN", dir / "out"), kOk);
  EXPECT_EQ(ReadBytes(dir / "out"), TextBytes("hello hehelx"));
}

TEST(ExpandFile, OntoItselfIsRefusedUntouched) {
  test_support::ScratchDir dir;
  Bytes file = Concat({Header(), kHelloStream});
  WriteBytes(dir / "IN", file);
  // The extra "." makes the two paths differ as text while they name one file.
  EXPECT_EQ(host::ExpandFile(dir / "IN", dir / "." / "IN"), kSameFile);
  EXPECT_EQ(ReadBytes(dir / "IN"), file);
}

TEST(ExpandFile, FullDiskGivesFiveAndNoFile) {
  test_support::ScratchDir dir;
  Bytes data = test::MixedData(300000, 8);
  WriteBytes(dir / "plain", data);
  ASSERT_EQ(host::CompressFile(dir / "plain", dir / "IN", "PLAIN"), kOk);
  {
    // The expanded file needs 300000 bytes, so writing fails partway; the listing afterwards shows
    // whether the partial output is gone.
    test::FileSizeLimit limit(100000);
    EXPECT_EQ(host::ExpandFile(dir / "IN", dir / "out"), kAccessDenied);
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN", "plain"}));
}

TEST(ExpandFile, ReadFailureWhileDecodingGives29AndNoFile) {
  // Hands out part of a valid stream, then fails.
  class FailingSource final : public ByteSource {
   public:
    explicit FailingSource(Bytes data) : data_(std::move(data)) {}
    std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override {
      // The first call delivers at most half of the stream and each later one fails, so the
      // decoder meets the error after it has had valid input.
      if (done_) return -1;
      done_ = true;
      std::size_t n = std::min(count, data_.size() / 2);
      std::copy_n(data_.begin(), n, buffer);
      return static_cast<std::ptrdiff_t>(n);
    }

   private:
    Bytes data_;
    bool done_ = false;
  };
  const Bytes plain = test::MixedData(500000, 2);
  MemorySource plain_source(plain);
  MemorySink stream;
  // Encoded straight into memory, without a file header: DecodeInto takes the bare stream and is
  // told the expected size separately.
  LzssEncode(plain_source, stream);
  test_support::ScratchDir dir;
  {
    // The block ends the life of the uncommitted output file before the directory is checked,
    // since only then must nothing be left of it.
    FailingSource source(stream.bytes);
    HostFilePort files;
    ResultCode error = kOk;
    std::unique_ptr<OutputFile> out = files.CreateReplacing(dir / "out", error);
    ASSERT_TRUE(out);
    EXPECT_EQ(DecodeInto(source, *out, FileStamp(), static_cast<std::uint32_t>(plain.size())), kReadError);
  }
  EXPECT_TRUE(dir.Names().empty());
}

// A file cut short decodes to fewer bytes than its header's size: it is damaged, the result is
// 11 and the file that stood under the destination's name stays.
TEST(ExpandFile, ATruncatedFileIsInvalidFormatAndLeavesTheDestination) {
  test_support::ScratchDir dir;
  Bytes data = test::MixedData(40000, 6);
  WriteBytes(dir / "plain", data);
  ASSERT_EQ(host::CompressFile(dir / "plain", dir / "FULL", "PLAIN"), kOk);
  const Bytes full = ReadBytes(dir / "FULL");
  // The cuts leave the header alone, the header with one and with two bytes of the stream, half
  // the file, and all but the last byte.
  for (std::size_t cut : {std::size_t{25}, std::size_t{26}, std::size_t{27}, full.size() / 2, full.size() - 1}) {
    WriteBytes(dir / "CUT", Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    // Written anew for each cut, so that one round cannot hide damage done in another.
    WriteBytes(dir / "out", TextBytes("earlier"));
    EXPECT_EQ(host::ExpandFile(dir / "CUT", dir / "out"), kInvalidFormat) << cut;
    EXPECT_EQ(ReadBytes(dir / "out"), TextBytes("earlier")) << cut;
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"CUT", "FULL", "out", "plain"}));
}

TEST(ExpandFile, RoundTripsThroughCompressFile) {
  test_support::ScratchDir dir;
  // Besides the empty and the one-byte file, the sizes lie just below, at and just above 8192, at
  // twice that, and far beyond it.
  for (std::size_t size : {0, 1, 8191, 8192, 8193, 16384, 3000000}) {
    Bytes data = test::MixedData(size, static_cast<unsigned>(size) + 1);
    WriteBytes(dir / "source.bin", data);
    test::SetMtime(dir / "source.bin", 760000000);
    ASSERT_EQ(host::CompressFile(dir / "source.bin", dir / "SOURCE.BI_", "SOURCE.BIN"), kOk);
    Bytes packed = ReadBytes(dir / "SOURCE.BI_");
    // Stops the test before the fixed offsets below could reach past the end of a short file.
    ASSERT_GE(packed.size(), kCompressedHeaderSize);
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 8), TextBytes("ZANLZSS2"));
    EXPECT_EQ(StoredName(packed.data() + 8), "SOURCE.BIN");
    // The size stands at offset 21, after 8 bytes of magic and 13 of name. The top byte is widened
    // to unsigned first, because shifting a value of 128 or more by 24 does not fit an int.
    std::uint32_t stored_size = packed[21] | (packed[22] << 8) | (packed[23] << 16) |
                                (std::uint32_t{packed[24]} << 24);
    EXPECT_EQ(stored_size, size);
    EXPECT_EQ(test::Mtime(dir / "SOURCE.BI_"), 760000000);
    ASSERT_EQ(host::ExpandFile(dir / "SOURCE.BI_", dir / "back.bin"), kOk);
    EXPECT_EQ(ReadBytes(dir / "back.bin"), data) << "size " << size;
    EXPECT_EQ(test::Mtime(dir / "back.bin"), 760000000);
  }
}

TEST(ReadCompressedName, ReadsTheStoredName) {
  test_support::ScratchDir dir;
  WriteBytes(dir / "TABULON.EX_", Concat({Header("ZANLZSS2", "TABULON.EXE"), kHelloStream}));
  std::string name;
  EXPECT_EQ(host::ReadCompressedName(name, dir / "TABULON.EX_"), kOk);
  EXPECT_EQ(name, "TABULON.EXE");
}

TEST(ReadCompressedName, FailuresKeepThePathsName) {
  const Bytes header = Header();
  const Bytes wrong = Header("ZANLZSS1");
  struct Case {
    const char* what;
    Bytes file;
    ResultCode code;
  };
  // Magic and name take 21 bytes, and the size is not needed for the name. One byte fewer is
  // therefore a read error, while 21 bytes are enough to judge the magic. The remaining names are
  // refused because they would be more than a plain file name.
  const Case cases[] = {
      {"20 bytes", Bytes(header.begin(), header.begin() + 20), kReadError},
      {"21 bytes with a wrong magic", Bytes(wrong.begin(), wrong.begin() + 21), kInvalidFormat},
      {"a parent directory", Header("ZANLZSS2", "../EVIL.EXE"), kInvalidFormat},
      {"two dots", Header("ZANLZSS2", ".."), kInvalidFormat},
      {"a backslash", Header("ZANLZSS2", "SYS\\EVIL"), kInvalidFormat},
      {"a slash", Header("ZANLZSS2", "/etc/passwd"), kInvalidFormat},
      {"a drive", Header("ZANLZSS2", "C:EVIL.EXE"), kInvalidFormat},
      {"a control character", Header("ZANLZSS2", "EVIL\x1B.EXE"), kInvalidFormat},
      {"an empty name", Header("ZANLZSS2", ""), kInvalidFormat},
  };
  for (const Case& c : cases) {
    test_support::ScratchDir dir;
    WriteBytes(dir / "PACKED.EX_", c.file);
    // Filled beforehand to show that a failure replaces the old value with the path's own file
    // name.
    std::string name = "previous";
    EXPECT_EQ(host::ReadCompressedName(name, dir / "PACKED.EX_"), c.code) << c.what;
    EXPECT_EQ(name, "PACKED.EX_") << c.what;
  }
  std::string name;
  // A file that cannot be opened gives kOpenDenied here, whereas ExpandFile reports a missing
  // source as 2.
  EXPECT_EQ(host::ReadCompressedName(name, "/nonexistent/dir/GONE.EX_"), kOpenDenied);
  EXPECT_EQ(name, "GONE.EX_");
}

TEST(ReadCompressedName, ThirteenCharactersWithoutTerminatorAreTheLimit) {
  test_support::ScratchDir dir;
  // The name fills its field, so the reader has to stop at the field's end; the next byte, 0x0B,
  // already belongs to the size.
  Bytes file = Header("ZANLZSS2", "ABCDEFGHIJKLM");
  WriteBytes(dir / "P", file);
  std::string name;
  EXPECT_EQ(host::ReadCompressedName(name, dir / "P"), kOk);
  EXPECT_EQ(name, "ABCDEFGHIJKLM");
}

TEST(DosNameOf, CutsToUpperCaseEightDotThree) {
  EXPECT_EQ(DosNameOf("tabulon.exe"), "TABULON.EXE");
  // Name and extension are cut separately, to eight and three characters. The last case shows that
  // the extension starts at the first dot and that whatever follows a second one is dropped.
  EXPECT_EQ(DosNameOf("averylongname.text"), "AVERYLON.TEX");
  EXPECT_EQ(DosNameOf("readme"), "README");
  EXPECT_EQ(DosNameOf("archive.tar.gz"), "ARCHIVE.TAR");
}

}  // namespace
}  // namespace installer::formats
