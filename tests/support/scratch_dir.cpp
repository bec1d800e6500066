/*
 * Makes a uniquely named folder, lists it and deletes it; the path stored by the constructor
 * serves the other two.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(std::string_view label, const fs::path& parent) {
  // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
  // the real name.
  std::string pattern = (parent / label).string() + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a scratch folder", fs::path(pattern),
                               std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Errors go into codes because a destructor must not throw.
  std::error_code ec;
  // A folder the test made read-only would keep its entries: open every folder up first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    // Permissions are added before the increment descends into the folder. Links are left out,
    // since fs::permissions would follow them and change a folder elsewhere.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
