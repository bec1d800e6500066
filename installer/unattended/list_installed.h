#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

namespace platform::dos {
class Machine;
}

// What a prefix holds: the applications whose uninstall records its record store keeps, one
// line each for `varnholt-install --list`.
namespace installer::unattended {

struct InstalledApplication {
  std::string title;          // the script's NAME, in the Windows code page
  std::string directory;      // the application directory, a full DOS path
  std::string hostFolder;     // where that directory is on the host; empty when no drive reaches it
  std::string group;          // the program group its items went to; empty without one
  std::chrono::system_clock::time_point written;  // when the installation last wrote the record
};

// The applications of the machine's record store, sorted by directory. Records that cannot be
// read are left out and named, one sentence each, in `problems`.
std::vector<InstalledApplication> InstalledApplications(const platform::dos::Machine& machine,
                                                        std::vector<std::string>& problems);

// One line: title, DOS directory, host folder, group and the date and local time as
// "YYYY-MM-DD HH:MM", separated by TABs; texts in UTF-8, a TAB or line break in them as a space.
std::string ListLine(const InstalledApplication& application);

// `varnholt-install --list`: the lines on `out`, problems on `messages`. 0 when every record
// was read, 1 otherwise.
int ListInstalled(const platform::dos::Machine& machine, std::ostream& out, std::ostream& messages);

}  // namespace installer::unattended
