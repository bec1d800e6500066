#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "installer/support/formats/byte_stream.h"
#include "installer/support/formats/result_codes.h"

namespace installer::formats {

// A file's modification time, in the form of the file system it came from.
struct FileStamp {
  bool known = false;
  struct timespec host {};
  std::uint32_t dos = 0;  // packed DOS date (high word) and time (low word)
};

class InputFile : public ByteSource {
 public:
  virtual FileStamp Stamp() = 0;
  // The code of the read that failed.
  virtual ResultCode error() const = 0;
};

// A new file written beside its target and put in the target's place by Commit; destroyed
// uncommitted, it is removed.
class OutputFile : public ByteSink {
 public:
  virtual void SetStamp(const FileStamp& stamp) = 0;
  virtual ResultCode Commit() = 0;
  virtual bool short_write() const = 0;
  virtual ResultCode error() const = 0;
  virtual std::uint64_t written() const = 0;
};

// The files the formats work on: host paths for the preparation tool, DOS paths in the installer.
class FilePort {
 public:
  virtual ~FilePort() = default;
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path, ResultCode& error) = 0;
  // Fails (5) when the target is a directory or a read-only file.
  virtual std::unique_ptr<OutputFile> CreateReplacing(const std::string& path, ResultCode& error) = 0;
};

// Reads until `count` bytes are in; false when the file ends first or a read fails.
bool ReadExactly(ByteSource& file, std::uint8_t* to, std::size_t count);

// The result of a failed write: `short_code` for a full disk, else the file's error code.
ResultCode WriteFailureCode(const OutputFile& file, ResultCode short_code);

}  // namespace installer::formats
