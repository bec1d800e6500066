#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installer/uninstall/uninstall_record.h"

namespace platform::dos {
class Machine;
}

// What the uninstaller checks about a record before it does anything. A record from the
// private store was written by the setup program; one found in the application directory
// (where earlier versions kept it) may have been written by anyone who can write there, so the
// plan trusts it less (uninstall_plan.h). Either way the record must name the directory it was
// found for, paths on the emulated drives within the places an installation writes to, and
// text the profile files and the command language can carry.
namespace installer::uninstall {

enum class RecordOrigin { kStore, kApplicationDirectory };

// Why the record may not be used for `directory` on the machine; nothing when it may.
std::optional<std::string> CheckRecord(const platform::dos::Machine& machine, const UninstallRecord& record,
                                       std::string_view directory);

// Path helpers shared by the checks and the plan; DOS paths compare in either case.
bool SamePath(std::string_view a, std::string_view b);
// True when `path` lies below `directory` (not the directory itself).
bool Inside(std::string_view path, std::string_view directory);
// A full DOS path with a letter, without "." or ".." or empty components, on a drive of the
// machine that is not the whole host.
bool OnEmulatedDrive(const platform::dos::Machine& machine, std::string_view path);

}  // namespace installer::uninstall
