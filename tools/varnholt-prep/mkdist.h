#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/varnholt-prep/files_line.h"
#include "tools/varnholt-prep/prep_failure.h"
#include "tools/varnholt-prep/script_source.h"
#include "tools/varnholt-prep/source_files.h"

// Building a set of distribution disks from a plain installation script and the files it names.
namespace installer::prep {

// mkdist SCRIPT SOURCE-DIR OUT-DIR --disk-size BYTES. Runs the script check first (its findings
// go to `err`). Returns the exit status; a failure writes one line to `err`, success a summary of
// the disks to `out`.
// The layout mkdist would make of the script's files with disks of `diskSize` bytes, nothing
// written but scratch files: the script's faults (a file that does not fit its disk, a disk
// without a label) and notes (a file that compression makes larger) are added to `findings` at
// the lines they are about. A failure is one that is not the script's (a file that cannot be read).
std::optional<Failure> CheckLayout(const PlainScript& script, const std::filesystem::path& sourceDir,
                                   std::uint64_t diskSize, std::vector<Finding>& findings);

int RunMkdist(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace installer::prep
