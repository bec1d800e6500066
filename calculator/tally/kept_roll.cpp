#include "calculator/tally/kept_roll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "calculator/tally/listing_file.h"

namespace calculator {
namespace {

bool SameText(const TallyLine& a, const TallyLine& b) {
  return a.OperatorText == b.OperatorText && a.NumberText == b.NumberText;
}

bool IsClearLine(const TallyLine& line) {
  return line.OperatorText == "C" && line.NumberText == "0";
}

// Reads a regular file of at most limit bytes; false for anything else.
bool ReadSmallRegularFile(const std::string& path, std::size_t limit, std::string& content) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::size_t>(info.st_size) <= limit;
  char buffer[8192];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    content.append(buffer, static_cast<std::size_t>(n));
    ok = content.size() <= limit;
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::string KeptRollPath(const std::string& dataDirectory) {
  return dataDirectory + std::string(kKeptRollFileName);
}

std::vector<TallyLine> ParseKeptRoll(std::string_view content) {
  return ParseListing(content).lines;
}

std::vector<TallyLine> ReadKeptRoll(const std::string& path) {
  std::string content;
  if (!ReadSmallRegularFile(path, kKeptRollSizeLimit, content)) return {};
  return ParseKeptRoll(content);
}

KeptRollAction ActionAtEnd(const std::vector<TallyLine>& atStart,
                           const std::vector<TallyLine>& atEnd) {
  if (std::equal(atStart.begin(), atStart.end(), atEnd.begin(), atEnd.end(), SameText))
    return KeptRollAction::Leave;
  if (atEnd.empty() || (atEnd.size() == 1 && IsClearLine(atEnd.front())))
    return KeptRollAction::Remove;
  return KeptRollAction::Write;
}

int WriteKeptRoll(const std::string& path, const std::vector<TallyLine>& lines) {
  return WriteListingFile(path, kKeptRollName, lines);
}

int RemoveKeptRoll(const std::string& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace calculator
