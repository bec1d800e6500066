#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "installer/core/files_line.h"

// How mkdist names a [FILES] line's file on the disks and rewrites the line for INSTALL.INF.
namespace installer::prep {

// The name of a compressed file on the disk, from the upper-case installed name: a three-letter
// extension loses its last letter to "_" (TABULON.EXE -> TABULON.EX_); a shorter extension gets
// "_" appended (A.B -> A.B_), and a name without one gets "._" (README -> README._).
std::string CompressedDiskName(const std::string& name);

// The first piece of a split file, by the same rule with "0": TABULON.EX0, A.B0, README.0.
std::string FirstPieceName(const std::string& name);

// The value of a [FILES] line as INSTALL.INF carries it: field 1 the (first) name on the disk,
// field 2 the installed size, field 3 the bytes staged on the destination drive; the other
// fields as written, quoted where they hold separators. Nothing when a field cannot be written
// so that the installer's field splitter reads it back (quotes and spaces in one field).
std::optional<std::string> RewrittenFilesValue(installer::FilesLine line, const std::string& diskName,
                                               std::uint64_t installedSize, std::uint64_t stagedSize);

}  // namespace installer::prep
