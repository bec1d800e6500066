/*
 * Inspects files, directories and INI values on a DOS machine and answers with digests, name lists
 * and states that can be compared with a record. Hashing goes through DigestOf, which pulls from a
 * ByteSource: a DOS file, an open descriptor, bytes in memory, or the tee that CopyVerified puts
 * round its input so that hashing drives the copying. INI lookups load the whole file through
 * ReadDosFile and parse it afresh. Nothing is kept between calls, so an answer holds for the
 * moment it was taken.
 */
#include "installer/uninstall/installed_state.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <memory>

#include "installer/support/formats/dos_file_port.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/profile/ini_document.h"
#include "platform/profile/profile.h"

namespace installer::uninstall {
namespace {

constexpr std::size_t kMaxIniBytes = 1u << 20;

struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// Writes the high half of a byte first, so 0x3A becomes 3a, and the text has twice as many
// characters as there were bytes.
std::string HexOf(const unsigned char* bytes, unsigned length) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < length; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// How a source tells its end: only by a read of nothing, or already by a read shorter than asked
// (a DOS file handle, whose reads fill the buffer unless the end comes first).
enum class SourceEnd { kEmptyRead, kShortRead };

// Feeds a whole source into a SHA-256 digest; nothing when reading fails or the size passes 4 GiB.
std::optional<FileDigest> DigestOf(installer::formats::ByteSource& source, SourceEnd end) {
  DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<std::uint8_t, 65536> buffer{};
  std::uint64_t total = 0;
  std::string head;
  for (;;) {
    const std::ptrdiff_t got = source.Read(buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    // The head comes from the first read alone, while total is still 0; if that read brings 3
    // bytes, the head has 3.
    if (total == 0) head.assign(reinterpret_cast<const char*>(buffer.data()), std::min<std::size_t>(4, static_cast<std::size_t>(got)));
    total += static_cast<std::uint64_t>(got);
    // The size is kept in 32 bits, and stopping here keeps the cast at the end exact:
    // 4,294,967,295 bytes still pass, one more does not.
    if (total > 0xFFFFFFFFu) return std::nullopt;
    if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1)
      return std::nullopt;
    // With kShortRead a 70,000-byte file ends at its second read, of 4,464 bytes, without a third.
    // A file of exactly 65,536 bytes fills the buffer, so its end shows as an empty read above.
    if (end == SourceEnd::kShortRead && static_cast<std::size_t>(got) < buffer.size()) break;
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return std::nullopt;
  return FileDigest{static_cast<std::uint32_t>(total), HexOf(digest.data(), length), std::move(head)};
}

// The bytes of an open host file, from its start.
class OpenFileSource : public installer::formats::ByteSource {
 public:
  explicit OpenFileSource(int fd) : fd_(fd) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t size) override {
    for (;;) {
      // pread takes its own offset and leaves the descriptor's position alone, so reading starts
      // at byte 0 wherever the caller had got to, and the caller's position survives.
      const ssize_t got = ::pread(fd_, buffer, size, offset_);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) offset_ += got;
      return got;
    }
  }

 private:
  int fd_;
  off_t offset_ = 0;
};

}  // namespace

std::optional<FileDigest> DigestOfOpenFile(int fd) {
  OpenFileSource source(fd);
  return DigestOf(source, SourceEnd::kEmptyRead);
}

std::optional<FileDigest> DigestOfDosFile(platform::dos::Machine& machine, std::string_view path) {
  installer::formats::DosFilePort port(machine);
  installer::formats::ResultCode error = 0;
  // Opening asks for an existing regular file.
  std::unique_ptr<installer::formats::InputFile> file = port.OpenRead(std::string(path), error);
  if (!file) return std::nullopt;
  return DigestOf(*file, SourceEnd::kShortRead);
}

std::string Sha256Hex(std::string_view bytes) {
  installer::formats::MemorySource source(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size());
  std::optional<FileDigest> digest = DigestOf(source, SourceEnd::kEmptyRead);
  // An empty string means that hashing failed; empty input still yields a digest of 64 characters.
  return digest ? digest->sha256 : std::string();
}

std::optional<std::string> ReadDosFile(platform::dos::Machine& machine, std::string_view path, std::size_t limit) {
  installer::formats::DosFilePort port(machine);
  installer::formats::ResultCode error = 0;
  if (!port.IsExistingFile(std::string(path))) return std::nullopt;
  std::unique_ptr<installer::formats::InputFile> file = port.OpenRead(std::string(path), error);
  if (!file) return std::nullopt;
  std::string bytes;
  std::array<std::uint8_t, 16384> buffer{};
  for (;;) {
    const std::ptrdiff_t got = file->Read(buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    // An empty file comes back as an empty string, which differs from the empty optional of a
    // failure.
    if (got == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
    bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
  }
}

IniValueState ReadIniValue(platform::dos::Machine& machine, std::string_view file, std::string_view section, std::string_view key) {
  IniValueState state;
  const std::optional<std::string> text = ReadDosFile(machine, platform::profile::ProfilePath(machine, file), kMaxIniBytes);
  // A missing, unreadable or oversized file leaves the defaults: nothing exists, no value, no
  // keys.
  if (!text) return state;
  state.fileExists = true;
  const platform::profile::IniDocument document = platform::profile::IniDocument::Parse(*text);
  state.sectionExists = document.HasSection(section);
  state.value = document.Value(section, key);
  state.keys = document.Keys(section);
  return state;
}

VerifiedCopy CopyVerified(platform::dos::Machine& machine, std::string_view from, std::string_view to, const FileDigest& expected) {
  installer::formats::DosFilePort port(machine);
  installer::formats::ResultCode error = 0;
  // A source that is gone counts as not matching the record, whereas one that exists but will not
  // open counts as a failure.
  if (!port.IsExistingFile(std::string(from))) return VerifiedCopy::kNotAsRecorded;
  std::unique_ptr<installer::formats::InputFile> in = port.OpenRead(std::string(from), error);
  if (!in) return VerifiedCopy::kFailed;
  std::unique_ptr<installer::formats::OutputFile> out = port.CreateReplacing(std::string(to), error);
  if (!out) return VerifiedCopy::kFailed;
  // The digest is taken of the very bytes that are written, so what lands is what was checked.
  struct Tee final : installer::formats::ByteSource {
    installer::formats::ByteSource& source;
    installer::formats::OutputFile& sink;
    bool failed = false;
    Tee(installer::formats::ByteSource& s, installer::formats::OutputFile& o) : source(s), sink(o) {}
    std::ptrdiff_t Read(std::uint8_t* to, std::size_t count) override {
      const std::ptrdiff_t got = source.Read(to, count);
      // A failed write reaches DigestOf as a read error, which ends its loop at once.
      if (got > 0 && !sink.Write(to, static_cast<std::size_t>(got))) {
        failed = true;
        return -1;
      }
      return got;
    }
  } tee(*in, *out);
  const std::optional<FileDigest> digest = DigestOf(tee, SourceEnd::kEmptyRead);
  if (tee.failed) return VerifiedCopy::kFailed;
  if (!digest) return VerifiedCopy::kFailed;
  // The bytes have gone to the output by now, but returning without Commit leaves the file at the
  // destination as it was.
  if (digest->size != expected.size || digest->sha256 != expected.sha256)
    return VerifiedCopy::kNotAsRecorded;
  return out->Commit() == 0 ? VerifiedCopy::kCopied : VerifiedCopy::kFailed;
}

std::vector<std::string> DirectoryEntries(platform::dos::Machine& machine, std::string_view directory) {
  std::vector<std::string> names;
  std::string pattern(directory);
  AppendPath(pattern, "*.*");
  platform::dos::FindState state;
  for (auto found = machine.FindFirst(pattern, 0x16, state); found.ok(); found = machine.FindNext(state)) {
    if (found.value.name != "." && found.value.name != "..") names.push_back(found.value.name);
  }
  // Sorting makes the result independent of the order in which the search finds the names.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> MissingDirectories(platform::dos::Machine& machine, std::string_view path) {
  // A full path keeps its spelling, so that the record names directories as the installer does.
  const bool full = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
  std::string dir = full ? std::string(path) : ExpandPath(machine, path);
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  std::vector<std::string> missing;
  if (dir.size() < 4) return missing;
  // Starts behind the root's backslash and cuts at the next ones: C:\APP\SUB gives C:\APP first,
  // then, with no separator left, substr takes the whole path and the loop ends.
  for (std::size_t pos = dir.find('\\', 3);; pos = dir.find('\\', pos + 1)) {
    const std::string level = dir.substr(0, pos);
    if (!IsDosDirectory(machine, level)) missing.push_back(level);
    if (pos == std::string::npos) break;
  }
  return missing;
}

bool IsDosDirectory(platform::dos::Machine& machine, std::string_view path) {
  auto where = machine.Resolve(path);
  // A path can resolve without existing, so ok() alone is not enough.
  return where.ok() && where.value.exists && where.value.isDirectory;
}

}  // namespace installer::uninstall
