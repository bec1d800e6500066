#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "installer/engine/install_hook.h"
#include "platform/dos/dos_machine.h"

namespace installer::engine {

// A loaded custom library and its private temporary copy; both go when it is destroyed.
class CustomLibrary {
 public:
  // The machine is not owned and must outlive the library.
  explicit CustomLibrary(platform::dos::Machine& machine) : machine_(machine) {}
  ~CustomLibrary();
  CustomLibrary(const CustomLibrary&) = delete;
  CustomLibrary& operator=(const CustomLibrary&) = delete;

  // Copies (or, when the value's second field is "Y", expands) the file named by the
  // INSTALL DLL value, relative to sourceDir, to a new temporary "INS" file and loads it.
  // False when any step fails; the temporary file is then already gone.
  bool Load(std::string_view installDllValue, std::string_view sourceDir);
  // The routine exported as InstallHook, or nullptr.
  InstallHookProc Hook() const;
  // DOS path of the temporary copy (upper case); empty when there is none.
  const std::string& TempPath() const { return tempPath_; }
  void Release();

 private:
  platform::dos::Machine& machine_;
  void* handle_ = nullptr;
  std::string tempPath_;
  std::filesystem::path tempHost_;
};

// Creates a new empty file "~INSxxxx.TMP" (random, owner-only) in TEMP, else C:\. DOS path or empty.
std::string MakePrivateTempFile(platform::dos::Machine& machine, std::string_view prefix, std::filesystem::path& host);

}  // namespace installer::engine
