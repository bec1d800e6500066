/*
 * Implements the file port on an emulated DOS machine, with one object owning each open handle.
 * Input is read in sequence through a 64 KB look-ahead buffer, and once the machine reports a
 * failure no more is read. Output goes to a temporary file beside the target and replaces it only
 * in Commit; an output destroyed before that deletes its temporary file. Callers write, then
 * stamp, then commit, because Commit closes the handle.
 */
#include "installer/support/formats/dos_file_port.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "installer/support/file_ops.h"
#include "installer/support/path_ops.h"

namespace installer::formats {
namespace {

// Reads ahead in blocks, so that a format's small header reads and the read that finds the end
// of a small file cost no call of their own: a read that returns fewer bytes than asked, exactly
// at the size the file had when it was opened, has met its end, and nothing is asked after it.
// A read that stops short anywhere else (a failing disk) is asked again, which tells the error.
class DosInputFile final : public InputFile {
 public:
  DosInputFile(platform::dos::Machine& machine, int handle) : machine_(machine), handle_(handle) {}
  ~DosInputFile() override { machine_.CloseFile(handle_); }
  // A copy would close the same handle a second time.
  DosInputFile(const DosInputFile&) = delete;
  DosInputFile& operator=(const DosInputFile&) = delete;

  // Bytes left in the look-ahead buffer go out first. For example, a first read of 8 bytes from a
  // 100-byte file fetches all 100 and sets ended_; a following read of 200 gets the other 92, and
  // the next one 0, both without a call to the machine.
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override {
    if (failed_) return -1;
    std::size_t given = TakeAhead(buffer, count);
    if (given == count || ended_) return static_cast<std::ptrdiff_t>(given);
    // Here the look-ahead buffer is used up, so reading straight into the caller's buffer keeps
    // the bytes in order. Large requests are thus spared a second copy.
    if (count - given >= kReadAhead) {
      const std::optional<std::size_t> got = ReadFromDisk(buffer + given, count - given);
      // Bytes already handed over are reported first; failed_ then makes the next call return -1.
      if (!got) return given > 0 ? static_cast<std::ptrdiff_t>(given) : -1;
      return static_cast<std::ptrdiff_t>(given + *got);
    }
    ahead_.resize(kReadAhead);
    const std::optional<std::size_t> got = ReadFromDisk(ahead_.data(), kReadAhead);
    // The buffer shrinks to what arrived, and to nothing after a failure, so TakeAhead cannot hand
    // out stale bytes.
    ahead_.resize(got.value_or(0));
    aheadAt_ = 0;
    if (!got) return given > 0 ? static_cast<std::ptrdiff_t>(given) : -1;
    return static_cast<std::ptrdiff_t>(given + TakeAhead(buffer + given, count - given));
  }
  FileStamp Stamp() override {
    FileStamp stamp;
    auto r = machine_.GetFileTime(handle_);
    if (r.ok()) {
      stamp.known = true;
      stamp.dos = r.value.Packed();
    }
    return stamp;
  }
  ResultCode error() const override { return error_; }

 private:
  static constexpr std::size_t kReadAhead = 64 * 1024;

  std::size_t TakeAhead(std::uint8_t* buffer, std::size_t count) {
    // aheadAt_ never passes the buffer's size, so the difference cannot wrap.
    const std::size_t n = std::min(count, ahead_.size() - aheadAt_);
    std::copy_n(ahead_.data() + aheadAt_, n, buffer);
    aheadAt_ += n;
    return n;
  }
  // Nothing when the read failed; the failure then stays for every later read.
  std::optional<std::size_t> ReadFromDisk(std::uint8_t* buffer, std::size_t count) {
    auto r = machine_.ReadFile(handle_, std::as_writable_bytes(std::span(buffer, count)));
    if (!r.ok()) {
      error_ = r.error;
      failed_ = true;
      return std::nullopt;
    }
    position_ += r.value;
    if (r.value < count && position_ == machine_.SizeWhenOpened(handle_)) ended_ = true;
    return r.value;
  }

  platform::dos::Machine& machine_;
  int handle_;
  std::vector<std::uint8_t> ahead_;
  std::size_t aheadAt_ = 0;
  std::uint64_t position_ = 0;  // read sequentially from the start
  bool ended_ = false;
  bool failed_ = false;
  // Gives error() a meaningful code before any machine call has supplied one.
  ResultCode error_ = platform::dos::kReadError;
};

class DosOutputFile final : public OutputFile {
 public:
  DosOutputFile(platform::dos::Machine& machine, int handle, std::string temp, std::string target)
      : machine_(machine), handle_(handle), temp_(std::move(temp)), target_(std::move(target)) {}
  // After a successful Commit handle_ is -1 and temp_ is empty, so neither step runs. Otherwise
  // the file is closed first and then deleted under its temporary name.
  ~DosOutputFile() override {
    if (handle_ >= 0) machine_.CloseFile(handle_);
    if (!temp_.empty()) machine_.DeleteFile(temp_);
  }
  DosOutputFile(const DosOutputFile&) = delete;
  DosOutputFile& operator=(const DosOutputFile&) = delete;

  bool Write(const std::uint8_t* data, std::size_t count) override {
    while (count > 0) {
      // One call writes at most 1 GiB, so 2.5 GiB goes out as 1, 1 and 0.5.
      std::size_t chunk = std::min<std::size_t>(count, 1u << 30);
      auto r = machine_.WriteFile(handle_, std::as_bytes(std::span(data, chunk)));
      if (!r.ok()) {
        error_ = r.error;
        return false;
      }
      // Counted before the test for a short write, so written() includes the part of a chunk that
      // was stored.
      written_ += r.value;
      if (r.value < chunk) {
        // The machine reported no error but stored less than asked. The flag lets a caller tell
        // this case from a failed call, as error_ keeps its earlier value.
        shortWrite_ = true;
        return false;
      }
      data += chunk;
      count -= chunk;
    }
    return true;
  }
  void SetStamp(const FileStamp& stamp) override {
    // A stamp that could not be read from the source leaves the output with the time the machine
    // gave it.
    if (stamp.known) machine_.SetFileTime(handle_, platform::dos::DateTime::FromPacked(stamp.dos));
  }
  ResultCode Commit() override {
    ResultCode code = machine_.CloseFile(handle_);
    // The handle is given up whatever CloseFile returned, so the destructor does not close it
    // again.
    handle_ = -1;
    if (code == platform::dos::kOk) code = machine_.ReplaceFile(temp_, target_);
    // temp_ is cleared only once the file bears the target's name. If closing or replacing failed,
    // it stays set and the destructor deletes the file.
    if (code == platform::dos::kOk) temp_.clear();
    return code;
  }
  bool short_write() const override { return shortWrite_; }
  ResultCode error() const override { return error_; }
  std::uint64_t written() const override { return written_; }

 private:
  platform::dos::Machine& machine_;
  int handle_;
  std::string temp_;
  std::string target_;
  bool shortWrite_ = false;
  ResultCode error_ = platform::dos::kWriteError;
  std::uint64_t written_ = 0;
};

}  // namespace

bool DosFilePort::SameFile(const std::string& a, const std::string& b) {
  return installer::SameFile(a, b);
}

std::unique_ptr<InputFile> DosFilePort::OpenRead(const std::string& path, ResultCode& error) {
  auto r = machine_.OpenFile(path, platform::dos::kOpenRead);
  error = r.error;
  if (!r.ok()) return nullptr;
  return std::make_unique<DosInputFile>(machine_, r.value);
}

std::unique_ptr<OutputFile> DosFilePort::CreateReplacing(const std::string& path, ResultCode& error) {
  // A DOS create fails on a directory or a read-only file of that name.
  auto attributes = machine_.GetAttributes(path);
  // The temporary file has a name of its own, so creating it would not meet this refusal; it has
  // to be tested on the target. When the attributes cannot be read, as for a new file, creation
  // goes ahead.
  if (attributes.ok() && (attributes.value & (platform::dos::kAttrDirectory | platform::dos::kAttrReadOnly))) {
    error = platform::dos::kAccessDenied;
    return nullptr;
  }
  std::string temp;
  auto r = machine_.CreateTempBeside(path, temp);
  error = r.error;
  if (!r.ok()) return nullptr;
  // Keeping the full path fixes the target now, so Commit does not depend on a current directory
  // that may have changed.
  return std::make_unique<DosOutputFile>(machine_, r.value, temp, machine_.FullPath(path));
}

bool DosFilePort::IsExistingFile(const std::string& path) {
  auto r = machine_.Resolve(path);
  // A path can resolve without anything standing there, so existence is tested separately; a
  // directory does not count as a file.
  return r.ok() && r.value.exists && !r.value.isDirectory;
}

std::string DosFilePort::ExpandPath(const std::string& path) { return installer::ExpandPath(path); }

std::string DosFilePort::Join(const std::string& dir, const std::string& name) {
  // AppendPath changes its argument, so it works on a copy of the directory.
  std::string path = dir;
  installer::AppendPath(path, name);
  return path;
}

}  // namespace installer::formats
