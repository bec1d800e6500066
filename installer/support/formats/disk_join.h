#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "installer/support/formats/file_port.h"
#include "installer/support/formats/result_codes.h"

namespace installer::formats {

// The disk prompt (dialog 210) that the installer's UI shows when a piece is missing: the disk's
// label and the source directory, which the user may change. Returns 1 for OK (`source_dir` then
// holds the text as entered) or 2 for Cancel.
class DiskPromptPort {
 public:
  virtual ~DiskPromptPort() = default;
  virtual int AskForDisk(const std::string& caption, const std::string& label,
                         std::string& source_dir) = 0;
  // Lets the UI handle pending events before a piece is opened.
  virtual void PumpMessages() {}
  // Shows (true) or ends (false) the busy cursor while a piece is copied.
  virtual void SetBusy(bool) {}
};

// The installer's files and paths: DOS paths over the emulated drives in the installer, host
// paths in tests.
class InstallerPaths : public FilePort {
 public:
  virtual bool IsExistingFile(const std::string& path) = 0;
  // The full upper-case form of a path.
  virtual std::string ExpandPath(const std::string& path) = 0;
  // Appends a name to a directory with one separator between them.
  virtual std::string Join(const std::string& dir, const std::string& name) = 0;
};

// What a join needs of the file installation at the moment a piece is sought.
struct JoinContext {
  std::string& sourcePath;  // the installation's source directory; the prompt may change it
  std::string subdirectory;  // the entry's [DIRECTORIES] value, possibly empty
  long diskNumber = 0;      // the entry's [DISKS] key
  std::function<std::string(const std::string& key)> diskLabel;  // [DISKS] value, "" if absent
  std::string caption;       // the main window's caption, for the prompt
  DiskPromptPort& prompt;
  InstallerPaths& paths;
};

// Joins the split file whose first piece is `first_piece` into `dest_dir`. Continuation pieces
// are sought in the source directory and subdirectory, with the disk prompt for each one that is
// missing. On success `first_piece` receives the joined file's path; when a piece stays missing
// (result 2) the path under which it was sought; otherwise it is left alone.
ResultCode JoinSplitFile(std::string& first_piece, const std::string& dest_dir, JoinContext& context);

}  // namespace installer::formats
