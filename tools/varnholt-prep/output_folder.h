#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/varnholt-prep/prep_failure.h"

// OUT-DIR of mkdist. It must be new, empty, or an earlier mkdist's output (its marker file and
// diskN folders only), so that no user data is ever replaced. The disks are built in a work
// folder inside it, marked as this run's temporary, and swapped in whole at the end: a failure,
// or SIGINT and SIGTERM, leaves OUT-DIR as it was, and an OUT-DIR that the run made is removed.
namespace installer::prep {

class OutputFolder {
 public:
  OutputFolder() = default;
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  // Checks or creates `dir` and makes the work folder in it. The work folder of an earlier run
  // that was killed is removed first.
  std::optional<Failure> Prepare(const std::filesystem::path& dir);

  // The work folder: scratch files, and the disks while they are built (Stage).
  const std::filesystem::path& work() const { return scratch_; }
  std::filesystem::path Stage(const std::string& diskFolder) const { return scratch_ / diskFolder; }

  // Replaces the earlier disks with the staged folders; a failure puts the earlier ones back.
  std::optional<Failure> Commit(const std::vector<std::string>& diskFolders);

  // After a failure: removes the work folder and the folders that Prepare made.
  void Abandon();

 private:
  void RemoveScratch();

  std::filesystem::path dir_;
  std::filesystem::path scratch_;
  std::vector<std::string> oldFolders_;
  std::vector<std::filesystem::path> createdDirs_;  // made by Prepare, deepest first
};

}  // namespace installer::prep
