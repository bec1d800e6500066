#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/unique_fd.h"

// Replacing a host file in one step: the new content is written to a fresh temporary file beside
// the target and renamed over it, so a reader, a crash or a full disk never leaves a half-written
// file under the target's name. The temporary is created exclusively (a link or file already at
// its name makes the attempt pick another name, never followed), and removed when anything fails.
// The target's folder is held open from the start, so the temporary is made, renamed and removed
// in the same folder even when its path changes meanwhile.
namespace platform::files {

enum class SyncToDisk { Yes, No };

struct AtomicFileOptions {
  // The permission bits of the new file; none: 0666 under the process's umask.
  std::optional<mode_t> mode;
  // Yes: the content reaches the disk before the rename; files that can be made again at any time
  // may skip that.
  SyncToDisk sync = SyncToDisk::Yes;
  // One candidate name for the temporary, given the target's file name; called again when a name
  // is taken. None: "." + name + "." + six random letters and digits.
  std::function<std::string(const std::string& targetName)> temporaryName;
  // How many taken names make Open give up with EEXIST.
  int attempts = 100;
};

// Why Commit failed: the errno value, and whether it was the rename (else the content did not
// reach the file: a sync or close error).
struct CommitStatus {
  int error = 0;
  bool inRename = false;
};

// The streaming form: Open makes the temporary, the caller writes the content through Write or
// fd(), and Commit puts it in the target's place. Never committed, the temporary is removed.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Discard(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // 0 once the temporary is open for writing, else the errno value (EEXIST when every name tried
  // was taken). Discards what was open before.
  int Open(const std::filesystem::path& target, const AtomicFileOptions& options = {});
  // The same for the entry `targetName` of a folder held open as `directory` (a descriptor of
  // the caller's, duplicated here).
  int OpenIn(int directory, const std::string& targetName, const AtomicFileOptions& options = {});
  bool IsOpen() const { return file_.valid(); }
  int fd() const { return file_.get(); }
  // 0 once all of `bytes` is written, else the errno value (EIO for a write that made no progress).
  int Write(std::string_view bytes);
  // Syncs (when asked), closes and renames the temporary over the target; on failure the
  // temporary is removed and the target is as it was.
  CommitStatus Commit();
  // Closes and removes the temporary, if any.
  void Discard();

 private:
  int OpenInHeld(UniqueFd directory, const std::string& targetName, const AtomicFileOptions& options);

  UniqueFd directory_;
  UniqueFd file_;
  std::string targetName_;
  std::string temporaryName_;
  SyncToDisk sync_ = SyncToDisk::Yes;
};

// 0 once all of `bytes` is written to `fd`, else the errno value (EIO for a write that made no
// progress).
int WriteAll(int fd, std::string_view bytes);

// 0 once `target` holds `bytes` with the permission bits `mode`, else the errno value of the step
// that failed (the target is then as it was).
int WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                        SyncToDisk sync = SyncToDisk::Yes);

// The mode a new file gets under the process's umask (0666 less the mask).
mode_t NewFileMode();

}  // namespace platform::files
