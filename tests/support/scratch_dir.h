#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the test programs of every folder. Plain C++: no test framework, no Qt.
namespace test_support {

// A fresh folder of the test's own, made with mkdtemp (so tests running side by side never
// meet) and removed with everything in it when the object goes, also what the test made
// read-only. A folder that cannot be made throws, which fails the test that wanted it.
class ScratchDir {
 public:
  // The folder's name is label followed by six random characters; it is made inside parent.
  explicit ScratchDir(std::string_view label = "varnholt-test-",
                      const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  // The path with a closing slash, as the calculator's folder strings are written.
  std::string WithSlash() const { return path_.string() + "/"; }
  // Names of everything directly inside, sorted: shows that no temporary file was left behind.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
