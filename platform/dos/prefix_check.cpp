/*
 * Picks and creates the folder that holds the emulated drives, and turns it down when its type,
 * owner or permissions do not fit. ChooseDefaultPrefix makes the folder and passes it to
 * PrefixProblem, which applies TrustProblem to the prefix and to its run folder. Problems travel
 * as sentences for the user, and an empty string means none was found.
 */
#include "platform/dos/prefix_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_machine.h"

namespace platform::dos {

namespace fs = std::filesystem;

namespace {

// Empty when the directory may be trusted; `st` is its status (symbolic links followed or not
// as the caller chose).
std::string TrustProblem(const fs::path& dir, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return dir.string() + " is not a directory.";
  if (st.st_uid != ::geteuid()) return dir.string() + " belongs to another user; use a folder of your own.";
  // Write permission on a directory is enough to rename or replace its entries, whoever owns them.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return dir.string() + " may be changed by other users; make it yours alone (chmod go-w '" + dir.string() + "').";
  }
  return {};
}

}  // namespace

std::string PrefixProblem(const fs::path& prefix) {
  struct stat st {};
  // stat follows links, so the prefix may itself be a link and its target is judged; run is read
  // with lstat and may not be one.
  if (::stat(prefix.c_str(), &st) != 0) return prefix.string() + ": " + std::strerror(errno) + ".";
  if (std::string problem = TrustProblem(prefix, st); !problem.empty()) return problem;
  const fs::path run = prefix / "run";
  if (::lstat(run.c_str(), &st) != 0) return errno == ENOENT ? std::string() : run.string() + ": " + std::strerror(errno) + ".";
  if (S_ISLNK(st.st_mode)) return run.string() + " is a symbolic link; remove it.";
  return TrustProblem(run, st);
}

PrefixChoice ChooseDefaultPrefix() {
  const fs::path prefix = Machine::DefaultPrefix();
  if (prefix.empty()) {
    return {{}, "Neither VARNHOLT_PREFIX nor HOME is set, so there is no folder for the emulated drives. "
                "Set VARNHOLT_PREFIX to a folder of your own."};
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(prefix, ec).lexically_normal();
  if (ec) return {{}, prefix.string() + ": " + ec.message() + "."};
  if (absolute.has_parent_path()) fs::create_directories(absolute.parent_path(), ec);
  // The result of create_directories is not examined: if a parent is missing, this mkdir fails and
  // reports it. An existing folder is accepted here and judged by PrefixProblem.
  if (::mkdir(absolute.c_str(), 0700) != 0 && errno != EEXIST) {
    return {{}, absolute.string() + ": " + std::strerror(errno) + "."};
  }
  if (std::string problem = PrefixProblem(absolute); !problem.empty()) return {{}, std::move(problem)};
  return {absolute, {}};
}

}  // namespace platform::dos
