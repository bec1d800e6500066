/*
 * Reads and writes host files through raw POSIX descriptors, retrying reads and writes that a
 * signal interrupts and turning errno values into DOS result codes. HostFilePort opens an input as
 * a descriptor owned by HostInputFile, and an output as a ReplacingFile whose descriptor an FdSink
 * fills. Create must succeed before fd() is taken; data then goes through the sink, and Commit
 * puts the file in place or closes a direct output. The sink remembers why a write failed, and
 * WriteFailureCode reads that afterwards.
 */
#include "installer/support/formats/host_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace installer::formats {

UniqueFd OpenForReading(const std::filesystem::path& path, int& error) {
  UniqueFd fd;
  do {
    fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  } while (!fd && errno == EINTR);
  error = fd ? 0 : errno;
  struct stat st {};
  // An O_RDONLY open succeeds on a directory, so it is turned away here instead of at the first
  // read.
  if (fd && ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = EACCES;
    return UniqueFd();
  }
  return fd;
}

std::ptrdiff_t ReadFully(int fd, void* buffer, std::size_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, p + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(got);
}

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so hard links and symbolic links to it count as the
  // same.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::ptrdiff_t FdSource::Read(std::uint8_t* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    error_ = errno;
    return -1;
  }
}

bool FdSink::Write(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd_, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Full disk, used-up quota and file size limit are all kept as a short write, leaving error_
      // untouched.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
        shortWrite_ = true;
      } else {
        error_ = errno;
      }
      return false;
    }
    if (n == 0) {
      shortWrite_ = true;
      return false;
    }
    // The kernel may take only part: of 100 bytes with 60 accepted, the loop goes on with 40, and
    // written_ counts the 60 even if the next call fails.
    data += n;
    count -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

ResultCode WriteFailureCode(const FdSink& sink, ResultCode short_code) {
  if (sink.short_write()) return short_code;
  return DosCodeOfErrno(sink.error(), platform::dos::IoContext::Write);
}

ResultCode ReplacingFile::OpenDirect(const std::filesystem::path& target) {
  // Duplicating standard output lets direct_ close its own descriptor while the process keeps
  // stdout. The open has no O_CREAT or O_TRUNC, since the output already exists.
  const int fd = target == "-" ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                               : ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return DosCodeOfErrno(errno);
  direct_.reset(fd);
  return kOk;
}

ResultCode ReplacingFile::Create(const std::filesystem::path& requested) {
  Discard();
  if (requested == "-") return OpenDirect(requested);
  std::filesystem::path target = requested;
  struct stat st {};
  struct stat link {};
  if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (::stat(target.c_str(), &st) != 0) return kAccessDenied;  // a link to nothing
    if (S_ISREG(st.st_mode)) {
      std::error_code ec;
      // Resolving the link first makes the rename replace the file it points to, not the link.
      target = std::filesystem::canonical(requested, ec);
      if (ec) return DosCodeOfErrno(ec.value());
    }
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return OpenDirect(target);
    if (S_ISDIR(st.st_mode)) return kAccessDenied;
    // A rename needs write access to the directory only, so a read-only target has to be caught
    // here.
    if (::access(target.c_str(), W_OK) != 0) return DosCodeOfErrno(errno);
  } else if (errno != ENOENT) {
    return DosCodeOfErrno(errno);
  }
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  platform::files::AtomicFileOptions options;
  options.sync = platform::files::SyncToDisk::No;
  // The process id keeps concurrent processes apart, and the shared atomic counter keeps calls
  // within one process apart.
  options.temporaryName = [&random](const std::string& targetName) {
    return "." + targetName + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(random() % 100000) + ".part";
  };
  const int error = file_.Open(target, options);
  if (error == 0) return kOk;
  if (error == EEXIST) return kAccessDenied;  // no free temporary name
  // A missing target passed the check above, so ENOENT here points to its directory.
  return error == ENOENT ? ResultCode{3} : DosCodeOfErrno(error);
}

void ReplacingFile::SetTime(const struct timespec& mtime) {
  if (!file_.IsOpen() || direct_) return;
  struct timespec times[2] = {mtime, mtime};
  ::futimens(file_.fd(), times);
}

ResultCode ReplacingFile::Commit() {
  if (direct_) {
    // release() comes first so that UniqueFd does not close the number again. After EINTR Linux
    // has already freed the descriptor, so that counts as success.
    const int fd = direct_.release();
    return ::close(fd) == 0 || errno == EINTR ? kOk : DosCodeOfErrno(errno, platform::dos::IoContext::Write);
  }
  if (!file_.IsOpen()) return 6;
  const platform::files::CommitStatus status = file_.Commit();
  if (status.error == 0) return kOk;
  return status.inRename ? DosCodeOfErrno(status.error)
                         : DosCodeOfErrno(status.error, platform::dos::IoContext::Write);
}

namespace {

class HostInputFile final : public InputFile {
 public:
  explicit HostInputFile(UniqueFd fd) : fd_(std::move(fd)), source_(fd_.get()) {}
  std::ptrdiff_t Read(std::uint8_t* buffer, std::size_t count) override {
    return source_.Read(buffer, count);
  }
  FileStamp Stamp() override {
    FileStamp stamp;
    struct stat st {};
    if (::fstat(fd_.get(), &st) == 0) {
      stamp.known = true;
      stamp.host = st.st_mtim;
    }
    return stamp;
  }
  ResultCode error() const override {
    return DosCodeOfErrno(source_.error(), platform::dos::IoContext::Read);
  }

 private:
  // Must stay declared before source_, which is built from fd_.get().
  UniqueFd fd_;
  FdSource source_;
};

class HostOutputFile final : public OutputFile {
 public:
  explicit HostOutputFile(std::unique_ptr<ReplacingFile> file)
      : file_(std::move(file)), sink_(file_->fd()) {}
  bool Write(const std::uint8_t* data, std::size_t count) override { return sink_.Write(data, count); }
  void SetStamp(const FileStamp& stamp) override {
    if (stamp.known) file_->SetTime(stamp.host);
  }
  ResultCode Commit() override { return file_->Commit(); }
  bool short_write() const override { return sink_.short_write(); }
  ResultCode error() const override { return WriteFailureCode(sink_, kWriteError); }
  std::uint64_t written() const override { return sink_.written(); }

 private:
  std::unique_ptr<ReplacingFile> file_;
  FdSink sink_;
};

}  // namespace

std::unique_ptr<InputFile> HostFilePort::OpenRead(const std::string& path, ResultCode& error) {
  int err = 0;
  UniqueFd fd = OpenForReading(path, err);
  error = fd ? kOk : DosCodeOfErrno(err);
  if (!fd) return nullptr;
  return std::make_unique<HostInputFile>(std::move(fd));
}

std::unique_ptr<OutputFile> HostFilePort::CreateReplacing(const std::string& path, ResultCode& error) {
  auto file = std::make_unique<ReplacingFile>();
  error = file->Create(path);
  if (error != kOk) return nullptr;
  return std::make_unique<HostOutputFile>(std::move(file));
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  // unsigned char keeps bytes above 127 positive; as signed values they would fall below 32 and be
  // refused.
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return name != ".";
}

std::string NamePartOf(const std::string& path) {
  // C:\DIR\A.TXT gives A.TXT; a path ending in a separator gives an empty name, which
  // IsPlainFileName refuses.
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace installer::formats
