// DOS file handles over host descriptors: opening, creating, reading, writing, seeking and
// stamping files, the table of handles 5 to 254, and the one generator of unique file names.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/dos/dos_machine.h"
#include "platform/dos/machine_internal.h"
#include "platform/files/temporaries.h"

namespace platform::dos {

namespace fs = std::filesystem;
using namespace internal;

Machine::~Machine() = default;

// Callers ask this before they open or create anything, so a full table leaves the disk untouched.
bool Machine::HandleTableFull() const {
  return handles_.size() >= static_cast<std::size_t>(kLastHandle - kFirstHandle + 1);
}

// Takes ownership of hostFd and gives it the lowest free number, so closed handles are used again.
// The search has no upper bound; it stays within the range only because callers check
// HandleTableFull first.
int Machine::AdoptHandle(int hostFd, char drive, fs::path host) {
  auto entry = std::make_unique<OpenFileEntry>();
  entry->fd = UniqueFd(hostFd);
  entry->drive = drive;
  entry->host = std::move(host);
  int handle = kFirstHandle;
  while (handles_.count(handle) != 0) ++handle;
  handles_[handle] = std::move(entry);
  return handle;
}

// Null for a handle that is not open. Entries live on the heap, so the pointer survives changes to
// other handles and ends when CloseFile erases this one.
Machine::OpenFileEntry* Machine::Entry(int handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

const Machine::OpenFileEntry* Machine::Entry(int handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

int Machine::OpenHandleCount() const { return static_cast<int>(handles_.size()); }

ErrorCode Machine::CheckWritable(char drive) const {
  // A mapped letter is judged by the drive it stands for.
  const DriveConfig* d = Drive(PhysicalDrive(drive));
  if (d == nullptr) return kInvalidDrive;
  // Tested before the read-only flag, so a CD-ROM answers access denied even when it is also
  // marked read-only.
  if (d->kind == DriveKind::CdRom) return kAccessDenied;
  if (d->readOnly) return kWriteProtected;
  return kOk;
}

// Opens a file that Locate has found and fills `opened`, when given, from the descriptor itself.
// The data in `at` is older than the open, and another process may have replaced the file in
// between.
Result<UniqueFd> Machine::OpenExisting(const Located& at, int flags, struct stat* opened) const {
  using R = Result<UniqueFd>;
  // O_NONBLOCK: a FIFO put in the file's place answers at once instead of holding the program.
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  UniqueFd fd;
  if (at.isLink()) {
    auto followed = FollowLink(*at.dir, at.name, at.drive);
    if (!followed.ok()) return R::Fail(kAccessDenied);
    if (!S_ISREG(followed.value.st.st_mode)) return R::Fail(kAccessDenied);
    // Opens the file that FollowLink holds through its descriptor; walking the link a second time
    // could lead elsewhere.
    fd = UniqueFd(::open(SelfPath(followed.value.fd.get()).c_str(), flags));
  } else {
    if (!S_ISREG(at.st.st_mode)) return R::Fail(kAccessDenied);
    // If a link has taken the name since the lookup, O_NOFOLLOW makes the open fail.
    fd = UniqueFd(::openat(at.dirFd(), at.name.c_str(), flags | O_NOFOLLOW));
  }
  if (!fd.valid()) return R::Fail(ErrorFromErrno(errno));
  struct stat st {};
  // The type is asked again of what was really opened, and this is the answer that counts.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return R::Fail(kAccessDenied);
  if (opened != nullptr) *opened = st;
  return R::Of(std::move(fd));
}

Result<int> Machine::OpenFile(std::string_view path, int mode) {
  using R = Result<int>;
  // The low three bits of the mode hold the access and bits 4 to 6 the sharing, which is read
  // further down.
  int access = mode & 0x07;
  int flags = 0;
  switch (access) {
    case kOpenRead: flags = O_RDONLY; break;
    case kOpenWrite: flags = O_WRONLY; break;
    case kOpenReadWrite: flags = O_RDWR; break;
    default: return R::Fail(kInvalidAccessCode);
  }
  auto r = Locate(FullPath(path));
  if (!r.ok()) return R::Fail(r.error);
  const Located& at = r.value;
  if (!at.exists) return R::Fail(kFileNotFound);
  if (at.isDirectory()) return R::Fail(kAccessDenied);
  if (access != kOpenRead) {
    // A file is written in place only under its own name, never through a link.
    if (at.isLink()) return R::Fail(kAccessDenied);
    if (ErrorCode w = CheckWritable(at.drive)) return R::Fail(w);
  }
  if (HandleTableFull()) return R::Fail(kTooManyOpenFiles);
  struct stat opened {};
  auto fd = OpenExisting(at, flags, &opened);
  if (!fd.ok()) return R::Fail(fd.error);
  int sharing = mode & 0x70;
  // Denying writers or everyone takes an exclusive lock, all other modes a shared one: two plain
  // readers get along, but a denying open fails while anyone else holds a lock. LOCK_NB answers at
  // once instead of waiting, and the lock goes when the handle is closed.
  int lock = (sharing == kShareDenyAll || sharing == kShareDenyWrite) ? LOCK_EX : LOCK_SH;
  if (::flock(fd.value.get(), lock | LOCK_NB) != 0) return R::Fail(kSharingViolation);
  const int handle = AdoptHandle(fd.value.release(), at.drive, at.host());
  // Taken from the descriptor at open time; later writes through the handle do not change it.
  Entry(handle)->sizeAtOpen = static_cast<std::uint64_t>(opened.st_size);
  return R::Of(handle);
}

// Gives nothing for a handle that is not open. CreateFileAt records no size, unlike OpenFile.
std::optional<std::uint64_t> Machine::SizeWhenOpened(int handle) const {
  const OpenFileEntry* e = Entry(handle);
  return e == nullptr ? std::nullopt : e->sizeAtOpen;
}

// Uses no handle and takes no lock, so it works with a full table and beside a file opened for
// exclusive use.
Result<std::string> Machine::ReadWholeFile(std::string_view path, std::size_t limit) const {
  using R = Result<std::string>;
  auto r = Locate(FullPath(path));
  if (!r.ok()) return R::Fail(r.error);
  if (!r.value.exists) return R::Fail(kFileNotFound);
  if (r.value.isDirectory()) return R::Fail(kAccessDenied);
  auto fd = OpenExisting(r.value, O_RDONLY);
  if (!fd.ok()) return R::Fail(fd.error);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.value.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return R::Fail(ErrorFromErrno(errno, IoContext::Read));
    if (n == 0) break;
    // Tested before the append, so the text never grows past the limit. A file of exactly `limit`
    // bytes is still read.
    if (text.size() + static_cast<std::size_t>(n) > limit) return R::Fail(kAccessDenied);
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return R::Of(std::move(text));
}

Result<int> Machine::CreateFile(std::string_view path, std::uint8_t attributes) {
  return CreateFileAt(path, attributes, false);
}

Result<int> Machine::CreateNewFile(std::string_view path, std::uint8_t attributes) {
  return CreateFileAt(path, attributes, true);
}

// All refusals that can be known from the lookup come before the open, so they leave the disk as
// it was. An existing file is emptied and used again unless mustBeNew is set.
Result<int> Machine::CreateFileAt(std::string_view path, std::uint8_t attributes, bool mustBeNew) {
  using R = Result<int>;
  auto r = Locate(FullPath(path));
  if (!r.ok()) return R::Fail(r.error);
  const Located& at = r.value;
  if (at.isDirectory()) return R::Fail(kAccessDenied);
  if (ErrorCode w = CheckWritable(at.drive)) return R::Fail(w);
  if (at.exists && mustBeNew) return R::Fail(kAccessDenied);
  // A link under the name is never written through, and never silently replaced by a create.
  if (at.isLink()) return R::Fail(kAccessDenied);
  // Without the owner's write bit the file counts as read-only, whatever the host would permit
  // this process.
  if (at.exists && (!S_ISREG(at.st.st_mode) || (at.st.st_mode & S_IWUSR) == 0)) return R::Fail(kAccessDenied);
  if (HandleTableFull()) return R::Fail(kTooManyOpenFiles);
  // O_TRUNC is left out on purpose: the file is emptied only after the lock is held, so a create
  // refused for sharing keeps the old contents. For an absent name O_EXCL makes the create fail if
  // another process gets there first.
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK | (at.exists ? 0 : O_EXCL);
  UniqueFd fd(::openat(at.dirFd(), at.name.c_str(), flags, 0666));
  if (!fd.valid()) return R::Fail(ErrorFromErrno(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return R::Fail(ErrorFromErrno(errno));
  // Noted before the remaining checks, because the entry is on the disk from here on even if one
  // of them fails.
  if (!at.exists) NoteAdded(*at.dir, at.name);
  if (!S_ISREG(st.st_mode)) return R::Fail(kAccessDenied);
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) return R::Fail(kSharingViolation);
  if (st.st_size > 0) {
    if (::ftruncate(fd.get(), 0) != 0) return R::Fail(ErrorFromErrno(errno, IoContext::Write));
    // Amounts are growth, so the bytes given up count as negative.
    AccountBytes(at.drive, -static_cast<std::int64_t>(st.st_size));
  }
  // The host checks permission when a file is opened, so this handle can still write to the file
  // it has just made read-only.
  if ((attributes & kAttrReadOnly) != 0) ::fchmod(fd.get(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  // The archive bit is added whatever was asked. Read-only is left out, since the mode bits above
  // carry it.
  const auto bits = static_cast<std::uint8_t>((attributes & (kAttrHidden | kAttrSystem)) | kAttrArchive);
  if (at.exists) {
    StoreExtraAttributes(st, fd.get(), {}, bits);
  } else {
    StoreNewFileAttributes(st, fd.get(), at.name, bits);
  }
  return R::Of(AdoptHandle(fd.release(), at.drive, at.host()));
}

// Returns the bare descriptor and sets `name` only on success; the caller owns the file, which
// gets no entry in the handle table.
Result<UniqueFd> Machine::CreateUniqueFile(HeldDirectory& dir, const std::string& stem, int access,
                                           std::string& name) {
  using R = Result<UniqueFd>;
  // The names are easy to foresee, and another process may take one at any time: the create
  // itself is the test, and any entry under the name, a dangling link included, passes it over.
  static const auto processId = static_cast<unsigned>(::getpid());
  // The value wraps at four hex digits, so this many attempts try each one once. With process id
  // 0x1234 and the counter at 0, the stem gets "1234.TMP", and "1235.TMP" if that is taken. The
  // counter lives on between calls, so the next call goes on from there.
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    unsigned unique = (processId + tempCounter_++) & 0xFFFF;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unique);
    std::string candidate = stem + hex + ".TMP";
    UniqueFd fd(::openat(dir.fd.get(), candidate.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                         0666));
    if (fd.valid()) {
      NoteAdded(dir, candidate);
      name = std::move(candidate);
      return R::Of(std::move(fd));
    }
    // Only a taken name is worth another try; any other error would most likely meet the next name
    // too.
    if (errno != EEXIST) return R::Fail(ErrorFromErrno(errno));
  }
  return R::Fail(kAccessDenied);
}

ErrorCode Machine::CloseFile(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kInvalidHandle;
  // Released before the erase, so the entry's destructor does not close it as well. Closing it
  // here makes the result visible: some file systems report a failed write only at the close.
  int fd = it->second->fd.release();
  handles_.erase(it);
  return ::close(fd) == 0 ? kOk : ErrorFromErrno(errno, IoContext::Write);
}

// Reads until the buffer is full or the file ends; a count below the buffer's size, zero included,
// is a success.
Result<std::uint32_t> Machine::ReadFile(int handle, std::span<std::byte> buffer) {
  using R = Result<std::uint32_t>;
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return R::Fail(kInvalidHandle);
  std::size_t wanted = buffer.size();
  if (const DriveConfig* drive = Drive(e->drive); drive != nullptr && drive->readFaultAt && wanted > 0) {
    const off_t position = ::lseek(e->fd.get(), 0, SEEK_CUR);
    if (position < 0) return R::Fail(ErrorFromErrno(errno, IoContext::Read));
    const auto at = static_cast<std::uint64_t>(position);
    if (at >= *drive->readFaultAt) return R::Fail(kReadError);
    // The read stops at the damaged offset. With the fault at 1000, a read of 512 bytes at 800
    // gets at most 200, and the next one at 1000 fails with kReadError.
    wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, *drive->readFaultAt - at));
  }
  std::size_t total = 0;
  while (total < wanted) {
    ssize_t n = ::read(e->fd.get(), buffer.data() + total, wanted - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The handle is open, so EBADF here means that it was opened for writing only.
      if (errno == EBADF) return R::Fail(kAccessDenied);
      return R::Fail(ErrorFromErrno(errno, IoContext::Read));
    }
    if (n == 0) break;
    const bool shortRead = static_cast<std::size_t>(n) < wanted - total;
    total += static_cast<std::size_t>(n);
    // Every handle is a regular file: a read that stops short has met its end, and asking again
    // would only return nothing.
    if (shortRead) break;
  }
  return R::Of(static_cast<std::uint32_t>(total));
}

namespace {

// Writes as much of data as the disk takes: a full disk, or an error after some bytes went out,
// ends the write with the shorter count; an error before any byte is the call's failure.
Result<std::uint32_t> WriteWhatFits(int fd, std::span<const std::byte> data) {
  using R = Result<std::uint32_t>;
  std::size_t total = 0;
  while (total < data.size()) {
    ssize_t n = ::write(fd, data.data() + total, data.size() - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) break;
      // These bytes are in the file and the position has moved past them, so the count must reach
      // the caller; an error that lasts shows up at the next write.
      if (total > 0) break;
      if (errno == EBADF) return R::Fail(kAccessDenied);
      return R::Fail(ErrorFromErrno(errno, IoContext::Write));
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return R::Of(static_cast<std::uint32_t>(total));
}

}  // namespace

// An empty write sets the file's end to the current position. Other writes may be cut to the
// drive's configured free figure, and the caller learns of it only from a count below what was
// asked.
Result<std::uint32_t> Machine::WriteFile(int handle, std::span<const std::byte> data) {
  using R = Result<std::uint32_t>;
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return R::Fail(kInvalidHandle);
  int fd = e->fd.get();
  auto budget = freeBudget_.find(PhysicalDrive(e->drive));
  // Size and position matter only to a drive's configured free figure and to a truncation.
  if (budget == freeBudget_.end() && !data.empty()) return WriteWhatFits(fd, data);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return R::Fail(ErrorFromErrno(errno));
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return R::Fail(ErrorFromErrno(errno));
  std::int64_t size = st.st_size;
  if (data.empty()) {
    // ftruncate cuts or extends, and answers EBADF or EINVAL for a descriptor not open for
    // writing. With 1000 bytes and the position at 400, the line below accounts -600.
    if (::ftruncate(fd, pos) != 0) return R::Fail(errno == EBADF || errno == EINVAL ? kAccessDenied : ErrorFromErrno(errno, IoContext::Write));
    AccountBytes(e->drive, static_cast<std::int64_t>(pos) - size);
    return R::Of(0);
  }
  std::size_t allowed = data.size();
  if (auto it = budget; it != freeBudget_.end()) {
    std::int64_t end = static_cast<std::int64_t>(pos) + static_cast<std::int64_t>(data.size());
    // Growth is what goes beyond both the old end and the position; the gap is the hole left by a
    // seek past the end. With size 100, position 150 and 30 bytes, the end is 180, growth 30 and
    // gap 50, so 80 bytes must fit.
    std::int64_t growth = std::max<std::int64_t>(0, end - std::max<std::int64_t>(size, pos));
    std::int64_t gap = std::max<std::int64_t>(0, static_cast<std::int64_t>(pos) - size);
    // The cap keeps a huge configured figure from turning negative when it becomes signed.
    std::int64_t budget = static_cast<std::int64_t>(std::min<std::uint64_t>(it->second, INT64_MAX / 2));
    if (gap + growth > budget) {
      // Overwriting old bytes costs nothing. With size 100, position 90, 50 bytes to write and 20
      // free, growth is 40, so 20 new bytes and 10 overwritten ones fit: 30 in all.
      std::int64_t fit = std::max<std::int64_t>(0, budget - gap) + std::max<std::int64_t>(0, std::min<std::int64_t>(size, end) - pos);
      allowed = static_cast<std::size_t>(std::clamp<std::int64_t>(fit, 0, static_cast<std::int64_t>(data.size())));
    }
  }
  const R written = WriteWhatFits(fd, data.first(allowed));
  if (!written.ok()) return written;
  const std::size_t total = written.value;
  std::int64_t newEnd = static_cast<std::int64_t>(pos) + static_cast<std::int64_t>(total);
  if (newEnd > size) AccountBytes(e->drive, newEnd - size);
  return R::Of(static_cast<std::uint32_t>(total));
}

// The offset is signed, so it can go back from the current position or the end. Moving past the
// end does not enlarge the file; the gap appears at the next write, which WriteFile allows for.
Result<std::uint32_t> Machine::SeekFile(int handle, std::int32_t offset, int origin) {
  using R = Result<std::uint32_t>;
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return R::Fail(kInvalidHandle);
  int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : -1;
  if (whence < 0) return R::Fail(kInvalidFunction);
  off_t pos = ::lseek(e->fd.get(), offset, whence);
  if (pos < 0) return R::Fail(ErrorFromErrno(errno));
  return R::Of(static_cast<std::uint32_t>(pos));
}

Result<DateTime> Machine::GetFileTime(int handle) const {
  const OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return Result<DateTime>::Fail(kInvalidHandle);
  struct stat st {};
  if (::fstat(e->fd.get(), &st) != 0) return Result<DateTime>::Fail(ErrorFromErrno(errno));
  // DOS time counts in steps of two seconds, so an odd second comes back as the even one before
  // it.
  return Result<DateTime>::Of(FromHostTime(st.st_mtime));
}

ErrorCode Machine::SetFileTime(int handle, DateTime stamp) {
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return kInvalidHandle;
  struct timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time alone; only the modification time is set. A later write through the
  // handle would change it again, so the stamp belongs after the last write.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = ToHostTime(stamp);
  times[1].tv_nsec = 0;
  if (::futimens(e->fd.get(), times) != 0) return ErrorFromErrno(errno);
  return kOk;
}

ErrorCode Machine::TakeModeAndOwner(int handle, std::string_view like) {
  OpenFileEntry* e = Entry(handle);
  if (e == nullptr) return kInvalidHandle;
  struct stat old {};
  auto r = ResolveFull(FullPath(like), &old);
  if (!r.ok()) return r.error;
  if (!r.value.exists) return kFileNotFound;
  if (::fchown(e->fd.get(), old.st_uid, old.st_gid) != 0) {
    // Giving a file to another owner usually needs privileges, so this keeps the owner (-1) and
    // tries the group alone. A failure here is accepted.
    [[maybe_unused]] int ignored = ::fchown(e->fd.get(), static_cast<uid_t>(-1), old.st_gid);
  }
  // Comes after the change of owner, because chown may clear the set-user-ID and set-group-ID bits
  // that this restores.
  if (::fchmod(e->fd.get(), old.st_mode & 07777) != 0) return ErrorFromErrno(errno);
  return kOk;
}

}  // namespace platform::dos
