/*
 * Takes charge of OUT-DIR and swaps finished disk folders into it. Prepare refuses a folder with
 * foreign content, remembers the earlier disks and makes a scratch folder inside it. Commit parks
 * the earlier disks in the scratch folder and renames the new ones into place, or puts things back
 * on failure. Removing the scratch folder then deletes the parked disks, and Abandon also takes
 * away folders that Prepare created.
 */
#include "tools/varnholt-prep/output_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/files/temporaries.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;

// Marks an output directory as written by mkdist, so that a later run may replace its disks.
constexpr const char kMarkerName[] = ".varnholt-mkdist";
constexpr std::string_view kWorkPrefix = ".varnholt-mkdist-work-";

// disk1 and disk12 pass; disk, disk0, disk01 and disk1a do not.
bool IsDiskFolderName(const std::string& name) {
  if (name.size() < 5 || name.compare(0, 4, "disk") != 0 || name[4] == '0') return false;
  return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

OutputFolder::~OutputFolder() { RemoveScratch(); }

void OutputFolder::RemoveScratch() {
  if (scratch_.empty()) return;
  std::error_code ec;
  fs::remove_all(scratch_, ec);
  // Dropped from the list of temporaries only after the removal, so a signal in between still
  // finds the folder listed.
  platform::files::DropTemporary(scratch_);
  scratch_.clear();
}

std::optional<Failure> OutputFolder::Prepare(const fs::path& dir) {
  dir_ = dir;
  std::error_code ec;
  if (!fs::exists(dir_, ec)) {
    // Collects the missing folders deepest first, the order in which Abandon can remove them: for
    // a/b/c with only a present, c and then b.
    for (fs::path d = fs::absolute(dir_, ec); !d.empty() && !fs::exists(d, ec); d = d.parent_path()) {
      createdDirs_.push_back(d);
      if (d == d.parent_path()) break;
    }
    fs::create_directories(dir_, ec);
    if (ec) return Failure{"cannot create " + dir_.string() + ": " + ec.message()};
  } else {
    if (!fs::is_directory(dir_, ec)) return Failure{dir_.string() + " is not a directory"};
    // Must come before the listing, where a leftover work folder would count as foreign content.
    platform::files::RemoveLeftovers(dir_, kWorkPrefix);
    const bool marked = fs::is_regular_file(dir_ / kMarkerName, ec);
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name == kMarkerName) continue;
      std::error_code dirEc;
      // is_directory follows symbolic links, so a link to a folder needs its own test.
      if (!marked || !IsDiskFolderName(name) || !it->is_directory(dirEc) || it->is_symlink(dirEc)) {
        return Failure{dir_.string() + " is not empty and not an earlier distribution (" + name +
                       "); choose another OUT-DIR"};
      }
      oldFolders_.push_back(name);
    }
    if (ec) return Failure{"cannot read " + dir_.string() + ": " + ec.message()};
  }
  // Made inside OUT-DIR so that Commit's renames stay within one directory tree.
  std::string pattern = (dir_ / (std::string(kWorkPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return Failure{"cannot create a work directory in " + dir_.string()};
  scratch_ = pattern;
  platform::files::AddTemporary(scratch_);
  return std::nullopt;
}

std::optional<Failure> OutputFolder::Commit(const std::vector<std::string>& diskFolders) {
  const fs::path old = scratch_ / "old";
  std::error_code ec;
  fs::create_directory(old, ec);
  if (ec) return Failure{"cannot create " + old.string() + ": " + ec.message()};
  {
    // Written before any folder moves, so a run cut short still leaves a directory that Prepare
    // recognises.
    std::ofstream marker(dir_ / kMarkerName, std::ios::trunc);
    marker << "varnholt-prep mkdist\n";
    if (!marker.flush()) return Failure{"cannot write " + (dir_ / kMarkerName).string()};
  }
  std::vector<std::string> movedOld, movedNew;
  auto undo = [&]() {
    std::error_code ignored;
    // New folders go back first, since a new disk1 would stand in the way of the old disk1.
    for (const auto& n : movedNew) fs::rename(dir_ / n, scratch_ / n, ignored);
    for (const auto& n : movedOld) fs::rename(old / n, dir_ / n, ignored);
  };
  for (const auto& name : oldFolders_) {
    fs::rename(dir_ / name, old / name, ec);
    if (ec) {
      undo();
      return Failure{"cannot replace " + (dir_ / name).string() + ": " + ec.message()};
    }
    movedOld.push_back(name);
  }
  for (const auto& name : diskFolders) {
    fs::rename(Stage(name), dir_ / name, ec);
    if (ec) {
      undo();
      return Failure{"cannot write " + (dir_ / name).string() + ": " + ec.message()};
    }
    movedNew.push_back(name);
  }
  return std::nullopt;
}

void OutputFolder::Abandon() {
  // The scratch folder lies in the deepest created folder, which could not be removed while it
  // holds anything.
  RemoveScratch();
  std::error_code ec;
  for (const fs::path& d : createdDirs_) {
    if (!fs::remove(d, ec)) break;  // not empty, or gone: leave it and what holds it
  }
}

}  // namespace installer::prep
