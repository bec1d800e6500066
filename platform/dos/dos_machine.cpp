// The directory services: delete, make and remove directories, rename, replace in one step,
// and temporary files. Each acts relative to the directory that its path resolved to.
#include "platform/dos/dos_machine.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_names.h"
#include "platform/dos/machine_internal.h"
#include "platform/files/temporaries.h"

namespace platform::dos {

namespace fs = std::filesystem;
using namespace internal;

namespace {

// Renames without replacing an entry of the new name, where the file system can tell.
int RenameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  // With RENAME_NOREPLACE the kernel tests for the new name and renames in one step, so no entry
  // can appear in between.
  if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors, which say that the flag or the call is not supported, lead to the
  // fallback below. Others, such as EEXIST, go back with errno untouched for the caller to
  // translate.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat st {};
  // Looking without following makes a dangling link count as a name in use.
  if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(fromDir, from, toDir, to);
}

// "C:\\DIR\\" names the folder "C:\\DIR"; "C:\\" stays.
std::string FolderOf(const std::string& dirWithSeparator) {
  // A drive root is exactly three characters, and cutting its backslash would leave "C:", which no
  // longer names the root.
  return dirWithSeparator.size() > 3 ? dirWithSeparator.substr(0, dirWithSeparator.size() - 1) : dirWithSeparator;
}

}  // namespace

Machine::Batch::Batch(Machine& machine) : machine_(machine) {
  // Batches may nest: the count makes only the outermost one switch both caches to quiet, and only
  // the end of the last one switches them back.
  if (machine_.batches_++ == 0) {
    machine_.names_.SetQuiet(true);
    machine_.directories_.SetQuiet(true);
  }
}

Machine::Batch::~Batch() {
  if (--machine_.batches_ == 0) {
    machine_.names_.SetQuiet(false);
    machine_.directories_.SetQuiet(false);
  }
}

// Both caches must hear of every change made here, because during a Batch they do not ask the host
// again.
void Machine::NoteAdded(HeldDirectory& dir, const std::string& name) const {
  names_.NoteAdded(dir.st, name);
  directories_.NoteChanged(dir, name);
}

void Machine::NoteRemoved(HeldDirectory& dir, const std::string& name) const {
  names_.NoteRemoved(dir.st, name);
  directories_.NoteChanged(dir, name);
}

Result<std::string> Machine::TempFileName(std::string_view prefix) {
  using R = Result<std::string>;
  std::string dir = "C:\\";
  // TEMP is used only when it leads to an existing directory; unset or stale, it leaves the root
  // of C: in place.
  if (auto temp = EnvironmentValue("TEMP")) {
    auto r = Resolve(*temp);
    if (r.ok() && r.value.exists && r.value.isDirectory) dir = FullPath(*temp);
  }
  // A root already ends in a backslash and other folders may not, while the final dir + name needs
  // one.
  if (dir.back() != '\\') dir += '\\';
  auto held = LocateDirectory(FolderOf(dir));
  if (!held.ok()) return R::Fail(held.error);
  if (ErrorCode w = CheckWritable(dir[0])) return R::Fail(w);
  std::string name;
  // Three characters of prefix keep the stem within 8.3: "setup" gives "~SET", and the four hex
  // digits fill the name to eight.
  auto fd = CreateUniqueFile(*held.value, "~" + AnsiUpper(prefix.substr(0, 3)), O_WRONLY, name);
  if (!fd.ok()) return R::Fail(fd.error);
  return R::Of(dir + name);
}

ErrorCode Machine::DeleteFile(std::string_view path) {
  auto r = Locate(FullPath(path));
  if (!r.ok()) return r.error;
  const Located& at = r.value;
  if (!at.exists) return kFileNotFound;
  if (at.isDirectory()) return kAccessDenied;
  // A link under the name goes as the link: what it leads to is not looked at.
  if (!at.isLink() && (at.st.st_mode & S_IWUSR) == 0) return kAccessDenied;
  if (ErrorCode w = CheckWritable(at.drive)) return w;
  if (::unlinkat(at.dirFd(), at.name.c_str(), 0) != 0) return ErrorFromErrno(errno);
  // The caches are told only after the host has really removed the entry.
  NoteRemoved(*at.dir, at.name);
  platform::files::ForgetTemporary(at.host());
  // The stat dates from before the unlink, so a link count of 1 means the last name is gone. With
  // 2, the data lives on under another name, and its attributes and space must stay. A last name
  // of 4096 bytes is booked as -4096, which releases them.
  if (S_ISREG(at.st.st_mode) && at.st.st_nlink <= 1) {
    extraAttributes_.erase({at.st.st_dev, at.st.st_ino});
    AccountBytes(at.drive, -static_cast<std::int64_t>(at.st.st_size));
  }
  return kOk;
}

Result<bool> Machine::DeleteFileIf(std::string_view path, const std::function<bool(int fd)>& stillAsChecked) {
  using R = Result<bool>;
  auto r = Locate(FullPath(path));
  if (!r.ok()) return R::Fail(r.error);
  const Located& at = r.value;
  if (!at.exists) return R::Fail(kFileNotFound);
  // Unlike DeleteFile, this refuses a link, since the check must see the very file that goes.
  if (at.isLink() || !S_ISREG(at.st.st_mode)) return R::Fail(kAccessDenied);
  if ((at.st.st_mode & S_IWUSR) == 0) return R::Fail(kAccessDenied);
  if (ErrorCode w = CheckWritable(at.drive)) return R::Fail(w);
  // O_NOFOLLOW fails if a link has taken the name since Locate, and O_NONBLOCK keeps a FIFO put
  // there from stalling the open. The fstat below then turns away whatever is not a regular file.
  UniqueFd fd(::openat(at.dirFd(), at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return R::Fail(ErrorFromErrno(errno));
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return R::Fail(kAccessDenied);
  if (!stillAsChecked(fd.get())) return R::Of(false);
  // The name must still lead to the file that was checked.
  struct stat named {};
  if (::fstatat(at.dirFd(), at.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
      named.st_ino != opened.st_ino)
    return R::Of(false);
  if (::unlinkat(at.dirFd(), at.name.c_str(), 0) != 0) return R::Fail(ErrorFromErrno(errno));
  NoteRemoved(*at.dir, at.name);
  platform::files::ForgetTemporary(at.host());
  // The figures come from the opened descriptor, not from Locate, so they belong to the file that
  // was checked.
  if (opened.st_nlink <= 1) {
    extraAttributes_.erase({opened.st_dev, opened.st_ino});
    AccountBytes(at.drive, -static_cast<std::int64_t>(opened.st_size));
  }
  return R::Of(true);
}

ErrorCode Machine::MakeDirectory(std::string_view path) {
  auto r = Locate(FullPath(path));
  if (!r.ok()) return r.error;
  // An entry of any kind blocks the name, a file or a dangling link included.
  if (r.value.exists) return kAccessDenied;
  if (ErrorCode w = CheckWritable(r.value.drive)) return w;
  // The process umask narrows 0777.
  if (::mkdirat(r.value.dirFd(), r.value.name.c_str(), 0777) != 0) return ErrorFromErrno(errno);
  NoteAdded(*r.value.dir, r.value.name);
  return kOk;
}

ErrorCode Machine::RemoveDirectory(std::string_view path) {
  std::string full = FullPath(path);
  auto r = Locate(full);
  if (!r.ok()) return r.error;
  const Located& at = r.value;
  // The root has to be caught first: it is a directory too, but has no name in a parent to remove.
  if (at.isDriveRoot) return kAccessDenied;
  // The stat is the entry's own, so a link to a directory ends here as well, like a file or a
  // missing name.
  if (!at.isDirectory()) return kPathNotFound;
  // Dropping the first three characters turns "C:\APP\DATA" into "APP\DATA", the form in which
  // CurrentDirectory answers.
  if (AnsiUpper(full.substr(3)) == AnsiUpper(CurrentDirectory(full[0]))) return kRemoveCurrentDirectory;
  if (ErrorCode w = CheckWritable(at.drive)) return w;
  // The host refuses a directory that still has entries, and its errno becomes the result.
  if (::unlinkat(at.dirFd(), at.name.c_str(), AT_REMOVEDIR) != 0) return ErrorFromErrno(errno);
  NoteRemoved(*at.dir, at.name);
  return kOk;
}

ErrorCode Machine::RenameFile(std::string_view from, std::string_view to) {
  auto a = Locate(FullPath(from));
  if (!a.ok()) return a.error;
  auto b = Locate(FullPath(to));
  if (!b.ok()) return b.error;
  if (!a.value.exists) return kFileNotFound;
  if (a.value.isDriveRoot) return kAccessDenied;
  // Both letters are physical here, so two letters mapped to one drive count as the same drive.
  if (a.value.drive != b.value.drive) return kNotSameDevice;
  if (b.value.exists) return kAccessDenied;
  if (ErrorCode w = CheckWritable(a.value.drive)) return w;
  // This still catches an entry that took the new name after Locate looked.
  if (RenameNoReplace(a.value.dirFd(), a.value.name.c_str(), b.value.dirFd(), b.value.name.c_str()) != 0) {
    return ErrorFromErrno(errno);
  }
  // The two names may lie in different folders, so each folder gets its own note.
  NoteRemoved(*a.value.dir, a.value.name);
  NoteAdded(*b.value.dir, b.value.name);
  return kOk;
}

void Machine::RemoveLeftoversIn(std::string_view directory) const {
  std::string full = FullPath(directory);
  // FolderOf cuts the last character unseen; without this, "C:\APP" would become "C:\AP".
  if (full.back() != '\\') full += '\\';
  auto held = LocateDirectory(FolderOf(full));
  if (held.ok()) platform::files::RemoveLeftovers(held.value->fd.get(), held.value->host, "~");
}

Result<int> Machine::CreateTempBeside(std::string_view path, std::string& tempPath) {
  using R = Result<int>;
  std::string full = FullPath(path);
  // Keeps everything through the last backslash: "C:\APP\DATA.TXT" gives "C:\APP\".
  std::string dir = full.substr(0, full.rfind('\\') + 1);
  auto held = LocateDirectory(FolderOf(dir));
  if (!held.ok()) return R::Fail(held.error);
  HeldDirectory& folder = *held.value;
  if (ErrorCode w = CheckWritable(dir[0])) return R::Fail(w);
  platform::files::RemoveLeftovers(folder.fd.get(), folder.host, "~");
  // Asked before the file is made, so a full table leaves no stray file behind.
  if (HandleTableFull()) return R::Fail(kTooManyOpenFiles);
  std::string name;
  auto fd = CreateUniqueFile(folder, "~VH", O_RDWR, name);
  if (!fd.ok()) return R::Fail(fd.error);
  struct stat st {};
  // No handle exists yet at this point, so a failure must take the new file away again.
  if (::fstat(fd.value.get(), &st) != 0) {
    ::unlinkat(folder.fd.get(), name.c_str(), 0);
    return R::Fail(ErrorFromErrno(errno));
  }
  StoreNewFileAttributes(st, fd.value.get(), name, kAttrArchive);
  const fs::path host = folder.host / name;
  platform::files::AddTemporary(host, fd.value.get());
  tempPath = dir + name;
  // release() gives up the descriptor because AdoptHandle becomes its owner; both closing it would
  // hit a reused number.
  return R::Of(AdoptHandle(fd.value.release(), PhysicalDrive(dir[0]), host));
}

ErrorCode Machine::ReplaceFile(std::string_view from, std::string_view to) {
  auto a = Locate(FullPath(from));
  if (!a.ok()) return a.error;
  auto b = Locate(FullPath(to));
  if (!b.ok()) return b.error;
  if (!a.value.exists) return kFileNotFound;
  // Directories are refused on either side, even though the host could rename one.
  if (a.value.isDirectory() || b.value.isDirectory()) return kAccessDenied;
  if (a.value.drive != b.value.drive) return kNotSameDevice;
  if (ErrorCode w = CheckWritable(a.value.drive)) return w;
  // A link under the target's name is replaced as the link, and what it leads to stays.
  const struct stat& old = b.value.st;
  // Taken before the rename, since afterwards the old file can no longer be found by this name.
  const bool replacingFile = b.value.exists && S_ISREG(old.st_mode);
  if (replacingFile && (old.st_mode & S_IWUSR) == 0) return kAccessDenied;
  // The host swaps the name atomically: anyone opening it gets the old file or the new one, never
  // a gap.
  if (::renameat(a.value.dirFd(), a.value.name.c_str(), b.value.dirFd(), b.value.name.c_str()) != 0) {
    return ErrorFromErrno(errno);
  }
  // Only now the mark goes, from the file under its new name: a run killed before the rename
  // leaves a marked temporary that the next run removes, never an unmarked one.
  platform::files::DropTemporary(a.value.host(), b.value.dir->Entry(b.value.name));
  NoteRemoved(*a.value.dir, a.value.name);
  NoteAdded(*b.value.dir, b.value.name);
  // The replaced file gives back its space and stored bits only if this was its last name.
  if (replacingFile && old.st_nlink <= 1) {
    extraAttributes_.erase({old.st_dev, old.st_ino});
    AccountBytes(a.value.drive, -static_cast<std::int64_t>(old.st_size));
  }
  return kOk;
}

}  // namespace platform::dos
