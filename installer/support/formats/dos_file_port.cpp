#include "installer/support/formats/dos_file_port.h"

#include <cctype>
#include <cstddef>
#include <span>

namespace varnholt::formats {
namespace {

class DosInputFile final : public InputFile {
 public:
  DosInputFile(dos::Machine& machine, int handle) : machine_(machine), handle_(handle) {}
  ~DosInputFile() override { machine_.CloseFile(handle_); }
  DosInputFile(const DosInputFile&) = delete;
  DosInputFile& operator=(const DosInputFile&) = delete;

  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override {
    auto r = machine_.ReadFile(handle_, std::as_writable_bytes(std::span(buffer, count)));
    if (!r.ok()) {
      error_ = r.error;
      return -1;
    }
    return static_cast<std::ptrdiff_t>(r.value);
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
  dos::Machine& machine_;
  int handle_;
  ResultCode error_ = dos::kReadError;
};

class DosOutputFile final : public OutputFile {
 public:
  DosOutputFile(dos::Machine& machine, int handle, std::string temp, std::string target)
      : machine_(machine), handle_(handle), temp_(std::move(temp)), target_(std::move(target)) {}
  ~DosOutputFile() override {
    if (handle_ >= 0) machine_.CloseFile(handle_);
    if (!temp_.empty()) machine_.DeleteFile(temp_);
  }
  DosOutputFile(const DosOutputFile&) = delete;
  DosOutputFile& operator=(const DosOutputFile&) = delete;

  bool Write(const std::uint8_t* data, std::size_t count) override {
    while (count > 0) {
      std::size_t chunk = std::min<std::size_t>(count, 1u << 30);
      auto r = machine_.WriteFile(handle_, std::as_bytes(std::span(data, chunk)));
      if (!r.ok()) {
        error_ = r.error;
        return false;
      }
      written_ += r.value;
      if (r.value < chunk) {
        short_write_ = true;
        return false;
      }
      data += chunk;
      count -= chunk;
    }
    return true;
  }
  void SetStamp(const FileStamp& stamp) override {
    if (stamp.known) machine_.SetFileTime(handle_, dos::DateTime::FromPacked(stamp.dos));
  }
  ResultCode Commit() override {
    ResultCode code = machine_.CloseFile(handle_);
    handle_ = -1;
    if (code == dos::kOk) code = machine_.ReplaceFile(temp_, target_);
    if (code == dos::kOk) temp_.clear();
    return code;
  }
  bool short_write() const override { return short_write_; }
  ResultCode error() const override { return error_; }
  std::uint64_t written() const override { return written_; }

 private:
  dos::Machine& machine_;
  int handle_;
  std::string temp_;
  std::string target_;
  bool short_write_ = false;
  ResultCode error_ = dos::kWriteError;
  std::uint64_t written_ = 0;
};

}  // namespace

bool DosFilePort::SameFile(const std::string& a, const std::string& b) {
  auto ia = machine_.FileIdentity(a);
  auto ib = machine_.FileIdentity(b);
  return ia.ok() && ib.ok() && ia.value == ib.value;
}

std::unique_ptr<InputFile> DosFilePort::OpenRead(const std::string& path, ResultCode& error) {
  auto r = machine_.OpenFile(path, dos::kOpenRead);
  error = r.error;
  if (!r.ok()) return nullptr;
  return std::make_unique<DosInputFile>(machine_, r.value);
}

std::unique_ptr<OutputFile> DosFilePort::CreateReplacing(const std::string& path, ResultCode& error) {
  // A DOS create fails on a directory or a read-only file of that name.
  auto attributes = machine_.GetAttributes(path);
  if (attributes.ok() && (attributes.value & (dos::kAttrDirectory | dos::kAttrReadOnly))) {
    error = dos::kAccessDenied;
    return nullptr;
  }
  std::string temp;
  auto r = machine_.CreateTempBeside(path, temp);
  error = r.error;
  if (!r.ok()) return nullptr;
  return std::make_unique<DosOutputFile>(machine_, r.value, temp, machine_.FullPath(path));
}

bool DosFilePort::IsExistingFile(const std::string& path) {
  auto r = machine_.Resolve(path);
  return r.ok() && r.value.exists && !r.value.isDirectory;
}

std::string DosFilePort::ExpandPath(const std::string& path) {
  std::string full = machine_.FullPath(path);
  // Each component keeps at most eight characters before its dot and three after it.
  std::string out;
  std::size_t start = 0;
  while (start <= full.size()) {
    std::size_t end = full.find('\\', start);
    std::string part = full.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t dot = part.find('.');
    if (dot != std::string::npos && start > 2) {
      part = part.substr(0, std::min<std::size_t>(dot, 8)) + "." + part.substr(dot + 1, 3);
    } else if (start > 2) {
      part = part.substr(0, 8);
    }
    out += part;
    if (end == std::string::npos) break;
    out += '\\';
    start = end + 1;
  }
  out = out.substr(0, 79);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string DosFilePort::Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

}  // namespace varnholt::formats
