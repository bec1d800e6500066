#include "platform/progman/host_bridge.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <fstream>

#include "platform/dos/dos_machine.h"
#include "platform/profile/profile.h"

namespace platform::progman {

namespace {

bool IsAbsoluteDosPath(std::string_view text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

}  // namespace

std::optional<std::filesystem::path> WindowsDirectoryHost() {
  dos::Machine& machine = dos::CurrentMachine();
  dos::Result<dos::ResolvedPath> dir = machine.Resolve(kWindowsDirectoryDos);
  if (dir.ok() && !dir.value.exists) {
    machine.MakeDirectory(kWindowsDirectoryDos);
    dir = machine.Resolve(kWindowsDirectoryDos);
  }
  if (!dir.ok() || !dir.value.isDirectory) return std::nullopt;
  return dir.value.host;
}

std::optional<std::filesystem::path> HostPathOfDos(std::string_view dosPath) {
  if (!IsAbsoluteDosPath(dosPath)) return std::nullopt;
  const dos::Result<dos::ResolvedPath> resolved = dos::CurrentMachine().Resolve(dosPath);
  if (!resolved.ok()) return std::nullopt;
  return resolved.value.host;
}

std::string DosPathInWindowsDirectory(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') return std::string(dosPath);
  if (!dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/')) return "C:" + std::string(dosPath);
  return std::string(kWindowsDirectoryDos) + "\\" + std::string(dosPath);
}

std::string ReadProgmanIni(std::string_view section, std::string_view key) {
  return profile::GetPrivateProfileString(section, key, "", kProgmanIni);
}

bool WriteProgmanIni(std::string_view section, std::string_view key, std::string_view value) {
  return profile::WritePrivateProfileString(section, key, value, kProgmanIni);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  while (in.read(buffer, sizeof(buffer)), in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) return std::nullopt;
  }
  return bytes;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode, SyncToDisk sync) {
  std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  std::string_view rest = bytes;
  while (ok && !rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (sync == SyncToDisk::Yes) ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(pattern.c_str(), file.c_str()) == 0) return true;
  ::unlink(pattern.c_str());
  return false;
}

}  // namespace platform::progman
