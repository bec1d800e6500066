/*
 * Reads, expands and writes files that hold a 25-byte header followed by an LZSS stream. Expansion
 * checks the header, decodes into an output that takes the destination's name only on Commit, and
 * compares the bytes written with the header's size before it stamps and commits. Reading a name
 * and expanding run over a FilePort, with thin host wrappers that supply a HostFilePort;
 * compression works directly on host file descriptors. Failures return early and drop the
 * uncommitted output.
 */
#include "installer/support/formats/compressed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "installer/support/formats/host_file.h"
#include "installer/support/formats/lzss.h"
#include "platform/files/little_endian.h"

namespace installer::formats {

using platform::files::Le32;

std::string StoredName(const std::uint8_t* field) {
  std::size_t n = 0;
  while (n < kStoredNameField && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// The cut at the first dot means "archive.tar.gz" gives "ARCHIVE.TAR" and "longfilename.html"
// gives "LONGFILE.HTM". A name without a dot gets no extension and no dot.
std::string DosNameOf(const std::string& host_name) {
  std::string base = host_name;
  std::string ext;
  std::size_t dot = host_name.find('.');
  if (dot != std::string::npos) {
    base = host_name.substr(0, dot);
    ext = host_name.substr(dot + 1);
    // Without a second dot find returns npos, the largest size_t, so the minimum is 3; a nearer
    // second dot cuts earlier, as in "a.b.c", whose extension is "b".
    ext = ext.substr(0, std::min<std::size_t>(ext.find('.'), 3));
  }
  std::string name = base.substr(0, 8);
  if (dot != std::string::npos) name += "." + ext;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

ResultCode ReadCompressedName(FilePort& files, std::string& name, const std::string& path) {
  name = NamePartOf(path);
  ResultCode error = kOk;
  std::unique_ptr<InputFile> in = files.OpenRead(path, error);
  // The port's own error code is dropped here, unlike in ExpandFile: every failed open gives
  // kOpenDenied.
  if (!in) return kOpenDenied;
  std::uint8_t header[kMagicSize + kStoredNameField];
  if (!ReadExactly(*in, header, sizeof header)) return kReadError;
  if (std::memcmp(header, kCompressedMagic, kMagicSize) != 0) return kInvalidFormat;
  std::string stored = StoredName(header + kMagicSize);
  // The name comes from the file's bytes, so it is checked before it replaces the name part of the
  // path that `name` already holds.
  if (!IsPlainFileName(stored)) return kInvalidFormat;
  name = stored;
  return kOk;
}

ResultCode ExpandFile(FilePort& files, const std::string& source, const std::string& dest) {
  // This comes before anything is created, because with one file on both sides the commit would
  // replace the input.
  if (files.SameFile(source, dest)) return kSameFile;
  ResultCode error = kOk;
  std::unique_ptr<InputFile> in = files.OpenRead(source, error);
  if (!in) return error;
  std::unique_ptr<OutputFile> out = files.CreateReplacing(dest, error);
  if (!out) return error;
  std::uint8_t magic[kMagicSize], name[kStoredNameField], size[4];
  // The reads run in header order and stop at the first failure. The stored name is read only to
  // get past it, which leaves the input at offset 25, where the decoder starts. A short header is
  // kInvalidFormat here, while ReadCompressedName calls it kReadError.
  if (!ReadExactly(*in, magic, sizeof magic) || std::memcmp(magic, kCompressedMagic, kMagicSize) != 0 ||
      !ReadExactly(*in, name, sizeof name) || !ReadExactly(*in, size, sizeof size)) {
    return kInvalidFormat;
  }
  const std::uint32_t expected_size = Le32(size);
  return DecodeInto(*in, *out, in->Stamp(), expected_size);
}

ResultCode DecodeInto(ByteSource& stream, OutputFile& out, const FileStamp& stamp, std::uint32_t expected_size) {
  StreamStatus status;
  try {
    status = LzssDecode(stream, out);
  } catch (const std::bad_alloc&) {
    // Returning without Commit leaves the output to its destructor, as on the other failure paths.
    return kNotEnoughMemory;
  }
  switch (status) {
    case StreamStatus::kOk: break;
    case StreamStatus::kReadFailed: return kReadError;
    case StreamStatus::kWriteFailed: return WriteFailureCode(out, kAccessDenied);
  }
  // A stream that ends before the size in the header was cut short: the file is damaged.
  if (out.written() < expected_size) return kInvalidFormat;
  // The stamp must be set before Commit, since an output such as DosOutputFile closes its handle
  // there.
  out.SetStamp(stamp);
  ResultCode code = out.Commit();
  return code == kWriteError ? kAccessDenied : code;
}

namespace host {

ResultCode ReadCompressedName(std::string& name, const std::filesystem::path& path) {
  HostFilePort files;
  return formats::ReadCompressedName(files, name, path.string());
}

ResultCode ExpandFile(const std::filesystem::path& source, const std::filesystem::path& dest) {
  HostFilePort files;
  return formats::ExpandFile(files, source.string(), dest.string());
}

ResultCode CompressFile(const std::filesystem::path& source, const std::filesystem::path& dest,
                        const std::string& storedName, unsigned threads) {
  // The 13-byte field must keep a closing zero, so 12 characters fit and 13 are refused.
  if (storedName.size() >= kStoredNameField || !IsPlainFileName(storedName)) {
    return kWrongParameter;
  }
  if (IsSameFile(source, dest)) return kSameFile;
  int error = 0;
  UniqueFd in = OpenForReading(source, error);
  if (!in) return DosCodeOfErrno(error);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return DosCodeOfErrno(errno);
  // The header has 32 bits for the size. Testing here refuses an oversized source before any
  // output is created.
  if (static_cast<std::uint64_t>(st.st_size) > 0xFFFFFFFFu) return kWrongParameter;
  ReplacingFile out;
  if (ResultCode code = out.Create(dest); code != kOk) return code;

  // Zero filling terminates and pads the stored name, and holds the place of the size, which is
  // known only after encoding.
  std::uint8_t header[kCompressedHeaderSize] = {};
  std::memcpy(header, kCompressedMagic, kMagicSize);
  std::memcpy(header + kMagicSize, storedName.data(), storedName.size());
  FdSource reader(in.get());
  FdSink writer(out.fd());
  LzssEncodeResult result;
  if (writer.Write(header, sizeof header)) {
    try {
      result = LzssEncode(reader, writer, threads);
    } catch (const std::bad_alloc&) {
      return kNotEnoughMemory;
    }
  } else {
    result.status = StreamStatus::kWriteFailed;
  }
  switch (result.status) {
    case StreamStatus::kOk: break;
    case StreamStatus::kReadFailed: return kReadError;
    case StreamStatus::kWriteFailed:
      return WriteFailureCode(writer, kWriteError);
  }
  // The limit is applied again to the bytes really read, since the source may have grown after
  // fstat.
  if (result.inputSize > 0xFFFFFFFFu) return kWrongParameter;
  // The size read may differ from what stat said if the file changed meanwhile.
  std::uint32_t size = static_cast<std::uint32_t>(result.inputSize);
  // Low byte first, as Le32 reads it: a size of 0x00012345 becomes 45 23 01 00.
  std::uint8_t size_bytes[4] = {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                                static_cast<std::uint8_t>(size >> 16),
                                static_cast<std::uint8_t>(size >> 24)};
  // The size goes to offset 8 + 13 = 21. pwrite takes its own offset, so the descriptor needs no
  // seek back.
  if (::pwrite(out.fd(), size_bytes, 4, kMagicSize + kStoredNameField) != 4) {
    return DosCodeOfErrno(errno);
  }
  // The times are copied after the last write, because a later write would set the modification
  // time anew.
  out.CopyTimes(st);
  return out.Commit();
}

}  // namespace host
}  // namespace installer::formats
