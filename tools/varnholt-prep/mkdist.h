#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/varnholt-prep/source_files.h"

// Building a set of distribution disks from a plain installation script and the files it names.
namespace varnholt::prep {

// The name of a compressed file on the disk, from the upper-case installed name: a three-letter
// extension loses its last letter to "_" (TABULON.EXE -> TABULON.EX_); a shorter extension gets
// "_" appended (A.B -> A.B_), and a name without one gets "._" (README -> README._).
std::string CompressedDiskName(const std::string& name);

// The first piece of a split file, by the same rule with "0": TABULON.EX0, A.B0, README.0.
std::string FirstPieceName(const std::string& name);

// mkdist SCRIPT SOURCE-DIR OUT-DIR --disk-size BYTES. Returns the exit status; a failure writes
// one line to `err`, success a summary of the disks to `out`.
int RunMkdist(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace varnholt::prep
