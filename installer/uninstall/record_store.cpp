/*
 * Does the file work of the store: OpenStore opens and checks the folder, and reading, writing,
 * removing and journalling then reach their files relative to the descriptor it returns. A record
 * and its journal share a digest of the directory and differ in the extension, so both are found
 * from the directory alone. Writing commits the new record before it drops the journal, and
 * removal takes the journal first, so a stop between the two steps does not leave a journal
 * without its record. JournalWriter keeps its file open between calls; the other functions open
 * what they need for one call.
 */
#include "installer/uninstall/record_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "installer/uninstall/installed_state.h"
#include "installer/uninstall/uninstall_record.h"
#include "platform/dde/dde_protocol.h"
#include "platform/dos/dos_names.h"
#include "platform/files/atomic_write.h"
#include "platform/files/unique_fd.h"

namespace installer::uninstall {
namespace {

using platform::files::UniqueFd;

// What a failed open of an entry of the store says: a link there is named as one.
std::string OpenProblem(int directory, const std::string& name, const std::string& shown, int error) {
  struct stat st {};
  // Opening with O_NOFOLLOW may give one of these codes for a link, depending on the system and on
  // O_DIRECTORY. ENOTDIR also comes from a plain file, so the entry itself is looked at before it
  // is called a link.
  if ((error == ELOOP || error == ENOTDIR || error == EMLINK) &&
      ::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return shown + " is a link; not followed";
  return shown + ": " + std::strerror(error);
}

// The store folder, opened without following a link; it must be the user's own and closed to
// everyone else.
UniqueFd OpenStore(const std::filesystem::path& prefix, bool create, std::string& error) {
  const std::filesystem::path dir = RecordStoreDirectory(prefix);
  if (create && !platform::dde::MakePrivateDirectory(dir, &error)) return {};
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    error = OpenProblem(AT_FDCWD, dir.string(), dir.string(), errno);
    return {};
  }
  struct stat st {};
  // Checked on the opened descriptor, so the folder judged is the one used afterwards. 077 masks
  // the bits of group and others: mode 0700 leaves 0 and passes, 0750 leaves 050 and is refused.
  if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    error = dir.string() + ": not a folder private to the user";
    return {};
  }
  return fd;
}

// pread may return fewer bytes than asked, hence the loop. A file shorter than `head` ends early
// and counts as not matching.
bool StartsWith(int fd, std::string_view head) {
  std::string read(head.size(), '\0');
  std::size_t got = 0;
  while (got < read.size()) {
    const ssize_t n = ::pread(fd, read.data() + got, read.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return read == head;
}

// A file of the store, read whole up to the size of the largest record.
StoreRead ReadStoreFile(const std::filesystem::path& prefix, const std::string& name) {
  StoreRead read;
  // Without a folder or a file the status stays kMissing, its initial value; a folder that is
  // there but fails its check gives kFailed.
  if (!std::filesystem::exists(RecordStoreDirectory(prefix))) return read;
  UniqueFd store(OpenStore(prefix, false, read.error));
  if (!store.valid()) {
    read.status = StoreStatus::kFailed;
    return read;
  }
  UniqueFd file(::openat(store.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) {
    if (errno != ENOENT) {
      read.status = StoreStatus::kFailed;
      read.error = OpenProblem(store.get(), name, name, errno);
    }
    return read;
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxRecordBytes) {
    read.status = StoreStatus::kFailed;
    read.error = name + ": not a record";
    return read;
  }
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // Counted again while reading, since the file may have grown after fstat. The bytes are
    // cleared so that a failure hands back no partial record.
    if (n < 0 || read.bytes.size() + static_cast<std::size_t>(std::max<ssize_t>(n, 0)) > kMaxRecordBytes) {
      read.status = StoreStatus::kFailed;
      read.error = name + ": cannot be read";
      read.bytes.clear();
      return read;
    }
    if (n == 0) break;
    read.bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  read.status = StoreStatus::kOk;
  return read;
}

}  // namespace

std::filesystem::path RecordStoreDirectory(const std::filesystem::path& prefix) {
  return prefix / "records";
}

std::string StoredRecordName(std::string_view directory) {
  // Upper case comes first, so that c:\tabulon and C:\TABULON lead to the same file. Half of the
  // 64 hex digits are kept.
  return Sha256Hex(platform::dos::AnsiUpper(directory)).substr(0, 32) + ".rec";
}

std::string StoredJournalName(std::string_view directory) {
  return Sha256Hex(platform::dos::AnsiUpper(directory)).substr(0, 32) + ".jnl";
}

StoreRead ReadStoredRecord(const std::filesystem::path& prefix, std::string_view directory) {
  return ReadStoreFile(prefix, StoredRecordName(directory));
}

StoreRead ReadStoredJournal(const std::filesystem::path& prefix, std::string_view directory) {
  return ReadStoreFile(prefix, StoredJournalName(directory));
}

std::optional<std::string> WriteStoredRecord(const std::filesystem::path& prefix,
                                             std::string_view directory, std::string_view bytes) {
  std::string error;
  UniqueFd store(OpenStore(prefix, true, error));
  if (!store.valid()) return error;
  const std::string name = StoredRecordName(directory);
  std::random_device random;
  std::string temp;
  platform::files::AtomicFileOptions options;
  options.mode = 0600;
  options.attempts = 16;
  // `temp` lives outside the lambda so that the error text below can name the file tried last. The
  // number runs from 0 to 16777215.
  options.temporaryName = [&random, &temp](const std::string& target) {
    temp = "." + target + "." + std::to_string(random() & 0xFFFFFF);
    return temp;
  };
  platform::files::AtomicFile file;
  if (const int opened = file.OpenIn(store.get(), name, options); opened != 0) {
    if (opened == EEXIST) return name + ": no temporary name is free";
    return temp + ": " + std::strerror(opened);
  }
  int failed = file.Write(bytes);
  // A failed write skips the commit, and either failure returns before the journal is dropped, so
  // its entries can still be read.
  if (failed == 0) failed = file.Commit().error;
  if (failed != 0) return name + ": " + std::strerror(failed);
  ::unlinkat(store.get(), StoredJournalName(directory).c_str(), 0);
  return std::nullopt;
}

StoreStatus RemoveStoredRecord(const std::filesystem::path& prefix, std::string_view directory) {
  if (!std::filesystem::exists(RecordStoreDirectory(prefix))) return StoreStatus::kOk;
  std::string error;
  UniqueFd store(OpenStore(prefix, false, error));
  if (!store.valid()) return StoreStatus::kFailed;
  // The journal first: one left without its record would be folded into a later record.
  for (const std::string& name : {StoredJournalName(directory), StoredRecordName(directory)}) {
    // A journal that cannot be removed ends the loop, so its record stays with it.
    if (::unlinkat(store.get(), name.c_str(), 0) != 0 && errno != ENOENT) return StoreStatus::kFailed;
  }
  // The last record takes the store with it, so that a prefix looks as before the installation.
  ::rmdir(RecordStoreDirectory(prefix).c_str());
  // rmdir refuses a folder that still holds something, and its result is ignored: records of other
  // directories stay, and the answer is still kOk.
  return StoreStatus::kOk;
}

std::optional<std::string> JournalWriter::Open(const std::filesystem::path& prefix,
                                               std::string_view directory) {
  Close();
  std::string error;
  UniqueFd store(OpenStore(prefix, true, error));
  if (!store.valid()) return error;
  const std::string name = StoredJournalName(directory);
  // O_RDWR because StartsWith reads the header back through this descriptor; O_APPEND puts each
  // write at the end of the file.
  UniqueFd file(::openat(store.get(), name.c_str(),
                           O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.valid()) return OpenProblem(store.get(), name, name, errno);
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return name + ": not a journal";
  // Lines of this version added to a journal of an earlier one would be misread.
  if (st.st_size > 0 && !StartsWith(file.get(), JournalHeader())) return name + ": a journal of another version";
  if (st.st_size == 0) {
    if (const int failed = platform::files::WriteAll(file.get(), JournalHeader()); failed != 0) {
      return name + ": " + std::strerror(failed);
    }
  }
  // Handed over after the checks and the header, so an error return leaves the writer closed and
  // Append then gives false.
  file_ = std::move(file);
  return std::nullopt;
}

bool JournalWriter::Append(std::string_view lines) {
  return file_.valid() && platform::files::WriteAll(file_.get(), lines) == 0;
}

void JournalWriter::Close() { file_.reset(); }

}  // namespace installer::uninstall
