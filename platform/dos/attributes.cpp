// DOS attributes over host files: read-only from the owner's write permission, directory from
// the file type, hidden, system and archive from an extended attribute (a dot name is hidden and
// a file has the archive bit while it has none), kept in memory for this run by device and inode.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_machine.h"
#include "platform/dos/machine_internal.h"

namespace platform::dos {

using namespace internal;

namespace {

constexpr const char* kAttributeXattr = "user.varnholt.dosattrib";
constexpr std::uint8_t kExtraBits = kAttrHidden | kAttrSystem | kAttrArchive;
constexpr std::uint8_t kExtraPresent = 0x80;

}  // namespace

std::uint8_t Machine::AttributesOf(std::string_view hostName, const struct stat& st, const std::string& xattrPath) const {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= kAttrDirectory;
  } else if ((st.st_mode & S_IWUSR) == 0) {
    a |= kAttrReadOnly;
  }
  std::uint8_t extra = 0;
  if (auto it = extraAttributes_.find({st.st_dev, st.st_ino}); it != extraAttributes_.end()) {
    extra = it->second;
  } else if (auto seen = withoutExtra_.find({st.st_dev, st.st_ino});
             seen == withoutExtra_.end() || seen->second.tv_sec != st.st_ctim.tv_sec ||
             seen->second.tv_nsec != st.st_ctim.tv_nsec) {
    unsigned char stored = 0;
    if (::getxattr(xattrPath.c_str(), kAttributeXattr, &stored, 1) == 1) {
      extra = stored | kExtraPresent;
    } else if (errno == ENODATA) {
      withoutExtra_[{st.st_dev, st.st_ino}] = st.st_ctim;
    }
  }
  if ((extra & kExtraPresent) != 0) {
    a |= extra & kExtraBits;
  } else {
    if (!S_ISDIR(st.st_mode)) a |= kAttrArchive;
    if (hostName.size() > 1 && hostName[0] == '.' && hostName != "..") a |= kAttrHidden;
  }
  return a;
}

void Machine::StoreExtraAttributes(const struct stat& st, int fd, const std::string& xattrPath, std::uint8_t bits) {
  std::uint8_t value = bits & kExtraBits;
  extraAttributes_[{st.st_dev, st.st_ino}] = value | kExtraPresent;
  if (fd >= 0) {
    ::fsetxattr(fd, kAttributeXattr, &value, 1, 0);
  } else {
    ::setxattr(xattrPath.c_str(), kAttributeXattr, &value, 1, 0);
  }
}

void Machine::StoreNewFileAttributes(const struct stat& st, int fd, std::string_view hostName, std::uint8_t bits) {
  const bool dotName = hostName.size() > 1 && hostName[0] == '.' && hostName != "..";
  const std::uint8_t shown = static_cast<std::uint8_t>(kAttrArchive | (dotName ? kAttrHidden : 0));
  if ((bits & kExtraBits) != shown) {
    StoreExtraAttributes(st, fd, {}, bits);
    return;
  }
  // What an earlier file of the same inode had stored is no longer true.
  extraAttributes_.erase({st.st_dev, st.st_ino});
  withoutExtra_[{st.st_dev, st.st_ino}] = st.st_ctim;
}

Result<std::uint8_t> Machine::GetAttributes(std::string_view path) const {
  using R = Result<std::uint8_t>;
  auto r = Locate(FullPath(path));
  if (!r.ok()) return R::Fail(r.error);
  const Located& at = r.value;
  if (!at.exists) return R::Fail(kFileNotFound);
  if (at.isDriveRoot) return R::Of(AttributesOf(at.dir->host.filename().string(), at.st, at.dir->Self()));
  if (at.isLink()) {
    auto followed = FollowLink(*at.dir, at.name, at.drive);
    if (!followed.ok()) return R::Fail(kAccessDenied);
    return R::Of(AttributesOf(at.name, followed.value.st, SelfPath(followed.value.fd.get())));
  }
  return R::Of(AttributesOf(at.name, at.st, at.dir->Entry(at.name)));
}

ErrorCode Machine::SetAttributes(std::string_view path, std::uint8_t attributes) {
  auto r = Locate(FullPath(path));
  if (!r.ok()) return r.error;
  const Located& at = r.value;
  if (!at.exists) return kFileNotFound;
  if (at.isDriveRoot) return kAccessDenied;
  if ((attributes & kAttrVolume) != 0) return kAccessDenied;
  // Attributes belong to the entry under the name: a link there is not changed through.
  if (at.isLink()) return kAccessDenied;
  if ((attributes & kAttrDirectory) != 0 && !at.isDirectory()) return kAccessDenied;
  if (ErrorCode w = CheckWritable(at.drive)) return w;
  // Held by an O_PATH descriptor, changed through its /proc name: the entry looked at is the
  // one changed, whatever takes its name meanwhile.
  UniqueFd fd(::openat(at.dirFd(), at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return ErrorFromErrno(errno);
  if (S_ISLNK(st.st_mode)) return kAccessDenied;
  const std::string self = SelfPath(fd.get());
  if (!S_ISDIR(st.st_mode)) {
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & kAttrReadOnly) != 0 ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(self.c_str(), mode) != 0) return ErrorFromErrno(errno);
  }
  StoreExtraAttributes(st, -1, self, attributes);
  return kOk;
}

Result<std::pair<dev_t, ino_t>> Machine::FileIdentity(std::string_view path) const {
  using R = Result<std::pair<dev_t, ino_t>>;
  struct stat st {};
  auto r = ResolveFull(FullPath(path), &st);
  if (!r.ok()) return R::Fail(r.error);
  if (!r.value.exists) return R::Fail(kFileNotFound);
  return R::Of({st.st_dev, st.st_ino});
}

}  // namespace platform::dos
