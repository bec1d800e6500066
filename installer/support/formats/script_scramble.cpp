/*
 * Turns installation scripts into their scrambled form and back, in memory or from file to file.
 * Both directions end in the same XOR; they differ in the clean-up before it, which is why a round
 * trip gives back the text as the loader sees it and not necessarily the original bytes.
 */
#include "installer/support/formats/script_scramble.h"

#include <cerrno>

#include "installer/support/formats/byte_stream.h"
#include "installer/support/formats/host_file.h"

namespace installer::formats {
namespace {

constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kSpace = 32;

void TabsToSpaces(std::vector<std::uint8_t>& bytes) {
  for (auto& b : bytes) {
    if (b == kTab) b = kSpace;
  }
}

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// Every line end as CR LF, the only one the loader takes: editors also save LF alone or CR alone.
std::vector<std::uint8_t> WithCrLf(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b == kCr || b == kLf) {
      out.push_back(kCr);
      out.push_back(kLf);
      // CR LF is one line end, so its LF is skipped here; LF CR counts as two.
      if (b == kCr && i + 1 < bytes.size() && bytes[i + 1] == kLf) ++i;
    } else {
      out.push_back(b);
    }
  }
  return out;
}

}  // namespace

void ScrambleBytes(std::span<std::uint8_t> bytes, std::uint8_t key) {
  for (auto& b : bytes) b = static_cast<std::uint8_t>(b ^ key);
}

std::vector<std::uint8_t> ScrambleScript(std::vector<std::uint8_t> plain) {
  // Line ends and tabs have to be replaced before the key is applied, since afterwards CR, LF and
  // TAB no longer have their own values: CR, 0x0D, has become 0x85.
  plain = WithCrLf(plain);
  TabsToSpaces(plain);
  ScrambleBytes(plain);
  return plain;
}

std::vector<std::uint8_t> UnscrambleScript(std::vector<std::uint8_t> scrambled) {
  // A raw 0x09 turns into 0x20 and then into 0xA8, so a plain 0x81 does not survive the round
  // trip.
  TabsToSpaces(scrambled);
  ScrambleBytes(scrambled);
  return scrambled;
}

namespace host {

ResultCode ConvertScriptFile(const std::filesystem::path& source, const std::filesystem::path& dest,
                             ScrambleDirection direction) {
  if (IsSameFile(source, dest)) return kSameFile;
  int error = 0;
  UniqueFd in = OpenForReading(source, error);
  if (!in) return DosCodeOfErrno(error);
  FdSource reader(in.get());
  MemorySink content;
  std::vector<std::uint8_t> buffer(1 << 16);
  if (CopyStream(reader, content, buffer) != StreamStatus::kOk) return kReadError;
  std::vector<std::uint8_t> bytes = direction == ScrambleDirection::kScramble
                                        ? ScrambleScript(std::move(content.bytes))
                                        : UnscrambleScript(std::move(content.bytes));
  // The destination is first touched here, after the source has been read whole and converted, so
  // a failed read leaves it as it was.
  ReplacingFile out;
  if (ResultCode code = out.Create(dest); code != kOk) return code;
  FdSink writer(out.fd());
  if (!writer.Write(bytes.data(), bytes.size())) return WriteFailureCode(writer, kWriteError);
  return out.Commit();
}

}  // namespace host
}  // namespace installer::formats
