#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/files/unique_fd.h"

// Host files that a program reads because a user or a distribution named them (an answers
// file, a settings file, a listing, a picture). Such a name may lead to a FIFO, a terminal or a
// device, which would block the reader or never end: these are opened without waiting, and only
// a regular file is read. The check is made on the opened file, not on the name.
namespace platform::files {

enum class OpenStatus { Ok, Missing, NotRegular, TooLarge, Failed };

// A regular file opened for reading; closed when it goes out of scope.
class RegularFile {
 public:
  // Opens the file when it is a regular file of at most maxBytes bytes.
  RegularFile(const std::filesystem::path& path, std::size_t maxBytes);
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  OpenStatus status() const { return status_; }
  bool ok() const { return status_ == OpenStatus::Ok; }
  // Reads up to count bytes; fewer only at the end of the file, 0 after it or after a failure.
  std::size_t Read(char* to, std::size_t count);
  // False once a read failed.
  bool good() const { return good_; }

 private:
  UniqueFd fd_;
  OpenStatus status_ = OpenStatus::Failed;
  bool good_ = true;
};

struct ReadResult {
  OpenStatus status = OpenStatus::Failed;
  std::string content;
};

// True when the path leads to a regular file that this process can open for reading.
bool CanReadRegularFile(const std::filesystem::path& path);

// The whole file when it is a regular file of at most maxBytes bytes; a file that grows past
// that while it is read is TooLarge too.
ReadResult ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace platform::files
