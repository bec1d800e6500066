/*
 * Copies a custom library into a private temporary file, loads that copy and looks up the install
 * hook in it. Load first releases whatever was held, then creates the file, fills it by copying or
 * expanding, opens it and gives the loader the open descriptor. Release unloads before it deletes,
 * and serves failed loads, reloads and the destructor alike.
 */
#include "installer/engine/custom_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <system_error>

#include "installer/core/script_fields.h"
#include "installer/engine/dist_files.h"
#include "installer/support/file_ops.h"
#include "installer/support/path_ops.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/files/temporaries.h"

namespace installer::engine {

std::string MakePrivateTempFile(platform::dos::Machine& machine, std::string_view prefix, std::filesystem::path& host) {
  std::string dir = "C:\\";
  // TEMP counts only when it names an existing directory; otherwise the root of C: stays in use.
  if (auto temp = machine.EnvironmentValue("TEMP")) {
    auto r = machine.Resolve(*temp);
    if (r.ok() && r.value.exists && r.value.isDirectory) dir = machine.FullPath(*temp);
  }
  StripBackslash(dir);
  if (auto where = machine.Resolve(dir); where.ok() && where.value.isDirectory) {
    platform::files::RemoveLeftovers(where.value.host, "~");
  }
  if (dir.back() != '\\') dir += '\\';
  std::random_device random;
  // Four characters here and four hex digits below fill the eight of a DOS name: "INS" with a
  // random 0x3F gives ~INS003F.TMP.
  std::string stem = "~" + platform::dos::AnsiUpper(prefix.substr(0, 3));
  for (int attempt = 0; attempt < 256; ++attempt) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(random() & 0xFFFF));
    std::string path = dir + stem + hex + ".TMP";
    auto r = machine.Resolve(path);
    if (!r.ok()) return {};
    if (r.value.exists) continue;
    // O_EXCL lets the open itself decide: a name taken since Resolve gives EEXIST and another
    // draw, while any other error ends the search.
    int fd = ::open(r.value.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    ::close(fd);
    host = r.value.host;
    platform::files::AddTemporary(host);
    return path;
  }
  return {};
}

CustomLibrary::~CustomLibrary() { Release(); }

bool CustomLibrary::Load(std::string_view installDllValue, std::string_view sourceDir) {
  Release();
  auto fields = SplitFields(installDllValue);
  if (!fields) return false;
  // Once this succeeds a file exists, so every later failing step calls Release before returning.
  tempPath_ = MakePrivateTempFile(machine_, "INS", tempHost_);
  if (tempPath_.empty()) return false;

  std::string source(sourceDir);
  AppendPath(source, (*fields)[0]);
  bool compressed = fields->size() >= 2 && platform::dos::AnsiUpper((*fields)[1]) == "Y";
  std::uint16_t error =
      compressed ? ExpandDosFile(machine_, source, tempPath_) : CopyDiskFile(machine_, source, tempPath_);
  if (error != 0) {
    Release();
    return false;
  }
  tempPath_ = platform::dos::AnsiUpper(tempPath_);
  auto resolved = machine_.Resolve(tempPath_);
  auto held = machine_.HoldName(tempPath_);
  if (!resolved.ok() || !resolved.value.exists || !held.ok() || !held.value.exists) {
    Release();
    return false;
  }
  tempHost_ = resolved.value.host;
  // The copy is loaded through the descriptor opened here, relative to the folder it was
  // written in: no path to it is walked again between the copy and the load.
  platform::dos::UniqueFd library(::openat(held.value.directory.get(), held.value.name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // Only a regular file goes to the loader; O_NONBLOCK keeps the open from waiting if a FIFO holds
  // the name.
  struct stat st {};
  if (!library.valid() || ::fstat(library.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Release();
    return false;
  }
  ::fchmod(library.get(), 0600);
  platform::files::AddTemporary(tempHost_, library.get());  // the copy replaced the file that carried the mark
  const std::string self = "/proc/self/fd/" + std::to_string(library.get());
  // RTLD_NOW makes unresolved functions fail here rather than in a later hook call. The mapping
  // outlives the descriptor, which closes when Load returns.
  handle_ = ::dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    Release();
    return false;
  }
  return true;
}

InstallHookProc CustomLibrary::Hook() const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<InstallHookProc>(::dlsym(handle_, INSTALL_HOOK_SYMBOL));
}

// Can be called repeatedly, since each part is cleared once dealt with. A pointer obtained from
// Hook must not be used after this; fetch it anew after another Load.
void CustomLibrary::Release() {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
  if (!tempHost_.empty()) {
    // Removed through the DOS layer, relative to the folder it lies in, never by host path.
    if (tempPath_.empty() || machine_.DeleteFile(tempPath_) == platform::dos::kOk) {
      platform::files::ForgetTemporary(tempHost_);
    } else {
      platform::files::DropTemporary(tempHost_);
    }
    tempHost_.clear();
  }
  tempPath_.clear();
}

}  // namespace installer::engine
