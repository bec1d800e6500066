#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/varnholt-prep/files_line.h"
#include "tools/varnholt-prep/source_files.h"

// Building a set of distribution disks from a plain installation script and the files it names.
namespace installer::prep {

// mkdist SCRIPT SOURCE-DIR OUT-DIR --disk-size BYTES. Runs the script check first (its findings
// go to `err`). Returns the exit status; a failure writes one line to `err`, success a summary of
// the disks to `out`.
int RunMkdist(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace installer::prep
