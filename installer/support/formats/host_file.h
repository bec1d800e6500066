#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "installer/support/formats/byte_stream.h"
#include "installer/support/formats/file_port.h"
#include "installer/support/formats/result_codes.h"
#include "platform/dos/dos_codes.h"
#include "platform/files/atomic_write.h"
#include "platform/files/unique_fd.h"

namespace installer::formats {

// The DOS error code that stands for a host errno value.
inline ResultCode DosCodeOfErrno(int error, platform::dos::IoContext context = platform::dos::IoContext::Other) {
  return platform::dos::ErrorFromErrno(error, context);
}

using platform::files::UniqueFd;

// Opens a file for reading; on failure `error` receives errno.
UniqueFd OpenForReading(const std::filesystem::path& path, int& error);

// Reads until `count` bytes are in or the file ends; -1 when a read failed.
std::ptrdiff_t ReadFully(int fd, void* buffer, std::size_t count);

// True when both paths name one existing file.
bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override;
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Writes everything it is given; a full disk counts as a short write, any other failure keeps
// its errno.
class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool Write(const std::uint8_t* data, std::size_t count) override;
  bool short_write() const { return shortWrite_; }
  int error() const { return error_; }
  std::uint64_t written() const { return written_; }

 private:
  int fd_;
  bool shortWrite_ = false;
  int error_ = 0;
  std::uint64_t written_ = 0;
};

// The result code of a failed FdSink write: `short_code` for a full disk, else the DOS code.
ResultCode WriteFailureCode(const FdSink& sink, ResultCode short_code);

// A new file that takes the place of `target` only when committed: it is written under a
// temporary name in the target's directory and renamed at the end (platform::files::AtomicFile,
// without a sync: the tools write many files that can be made again), so no partial file ever
// stands under the target's name. Uncommitted, the temporary file is removed.
//
// An output that is no regular file is never replaced: "-" is standard output, and a device, FIFO
// or socket is written to as it is. A symbolic link is written through: a link to such an output
// is written to, a link to a regular file replaces that file (the link stays), and a link that
// points nowhere is refused (access denied), as it would make a file at a place nobody named.
class ReplacingFile {
 public:
  // 0, or the DOS code of why the file cannot be made (a directory or read-only file in the way,
  // a missing or read-only directory, a link to nothing).
  ResultCode Create(const std::filesystem::path& target);
  int fd() const { return direct_ ? direct_.get() : file_.fd(); }
  // Gives the file the modification time of `from` (a stat of the source); an output written to
  // as it is keeps its own.
  void CopyTimes(const struct stat& from) { SetTime(from.st_mtim); }
  void SetTime(const struct timespec& mtime);
  ResultCode Commit();
  void Discard() {
    file_.Discard();
    direct_.reset();
  }

 private:
  ResultCode OpenDirect(const std::filesystem::path& target);

  platform::files::AtomicFile file_;
  UniqueFd direct_;  // an output written to as it is, not replaced
};

// Files on host paths.
class HostFilePort final : public FilePort {
 public:
  bool SameFile(const std::string& a, const std::string& b) override { return IsSameFile(a, b); }
  std::unique_ptr<InputFile> OpenRead(const std::string& path, ResultCode& error) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& path, ResultCode& error) override;
};

// True when `name` can only name a file inside the directory it is joined to: not empty, no path
// separator, drive, control character or "..".
bool IsPlainFileName(const std::string& name);

// The file-name part of a path, after the last backslash, slash or colon.
std::string NamePartOf(const std::string& path);

}  // namespace installer::formats
