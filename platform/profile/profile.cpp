/*
 * Reads and writes INI values by loading the whole file into an IniDocument for each call; no
 * parsed file is kept between calls. Reads go through Load without a lock, since Store replaces a
 * file in a single step. Writes all arrive at the WritePrivateProfile that takes a machine, which
 * locks, loads, edits and stores in that order. The forms without a machine look up the current
 * one and forward to these, and the WIN.INI functions forward to those in turn. The only state
 * kept here is a text for each thread about a lock that could not be had.
 */
#include "platform/profile/profile.h"

#include <span>

#include "platform/dos/dos_machine.h"
#include "platform/dos/write_failure.h"
#include "platform/profile/file_lock.h"
#include "platform/profile/ini_document.h"

namespace platform::profile {

namespace {

using platform::dos::Machine;

// Gives nothing when the file cannot be read, which the reading functions turn into the default or
// an empty list.
std::optional<IniDocument> Load(const Machine& machine, std::string_view file) {
  auto text = machine.ReadWholeFile(ProfilePath(machine, file));
  if (!text.ok()) return std::nullopt;
  return IniDocument::Parse(text.value);
}

// Writes the whole file beside the old one (beside a link's target, which it replaces), with
// the old one's mode and owner, and puts it in its place. Each step acts on the directory the
// path resolved to, never on the path again.
platform::files::WriteStatus Store(Machine& m, std::string_view file, const IniDocument& doc) {
  const std::string wanted = ProfilePath(m, file);
  // Resolving a link first means the later replacement lands on the link's target and the link
  // itself remains.
  std::optional<FileTarget> target = TargetOf(m, wanted);
  if (!target) return platform::dos::DosWriteFailure(m, wanted, platform::dos::kPathNotFound);
  const std::string& path = target->dosPath;
  const std::string text = doc.Serialize();
  const auto needed = static_cast<std::uint32_t>(text.size());
  std::string temp;
  auto h = m.CreateTempBeside(path, temp);
  if (!h.ok()) return platform::dos::DosWriteFailure(m, path, h.error, needed);
  auto written = m.WriteFile(h.value, std::as_bytes(std::span(text.data(), text.size())));
  // A short count is a drive that filled up.
  platform::dos::ErrorCode code = !written.ok()                 ? written.error
                                  : written.value != text.size() ? platform::dos::kWriteError
                                                                 : platform::dos::kOk;
  // Done through the handle, so it has to come before CloseFile, and before the replacement so
  // that the new file appears with its final mode and owner.
  if (code == platform::dos::kOk) m.TakeModeAndOwner(h.value, path);
  // The handle is closed whatever happened before, but an error from closing is kept only if
  // nothing failed earlier, so the status reports the first cause.
  const platform::dos::ErrorCode closed = m.CloseFile(h.value);
  if (code == platform::dos::kOk) code = closed;
  // Comes last, after a complete write and a successful close, so a partly written file does not
  // take the old one's place.
  if (code == platform::dos::kOk) code = m.ReplaceFile(temp, path);
  if (code == platform::dos::kOk) return {};
  // Reached only on failure, where the temporary file would otherwise be left beside the original.
  m.DeleteFile(temp);
  return platform::dos::DosWriteFailure(m, path, code, needed);
}

// The size counts a terminating zero that the returned string does not include: "hello" with size
// 4 becomes "hel". Size 0 is handled first because size - 1 would wrap around to a huge number.
std::string Cut(std::string text, std::size_t size) {
  if (size == 0) return {};
  if (text.size() > size - 1) text.resize(size - 1);
  return text;
}

// Reads an optional minus and then digits up to the first other character: "12ab" gives 12, "-5"
// gives -5, and "abc" or "+5" gives 0. Magnitudes are limited to 0x7FFFFFFF before the sign is
// applied, so "-9999999999" gives -2147483647.
int LeadingNumber(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Stopping as soon as the limit is passed keeps a long run of digits from overflowing value.
    if (value > 0x7FFFFFFF) break;
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return static_cast<int>(negative ? -value : value);
}

constexpr std::string_view kWinIni = "WIN.INI";

// One per thread, so a write on another thread does not overwrite the reason a caller is about to
// ask for.
thread_local std::string lastWriteProblem;

// What a published form reports when no machine is current: nothing to read, no place to write.
platform::files::WriteStatus NoCurrentMachine(std::string_view file) {
  return {std::string(file), std::make_error_code(std::errc::no_such_device), platform::files::WriteStatus::Step::Write,
          "no emulated machine is open"};
}

}  // namespace

std::string ProfilePath(const Machine& machine, std::string_view file) {
  // A slash, backslash or colon anywhere makes the name a path that is used unchanged, so
  // "C:APP.INI" is not moved to the Windows directory while "APP.INI" is.
  if (file.find_first_of("\\/:") != std::string_view::npos) return std::string(file);
  return machine.WindowsDirectory() + "\\" + std::string(file);
}

namespace {

// What GetPrivateProfileString reads from a loaded file, or from none.
std::string ValueOrKeyList(const std::optional<IniDocument>& doc, std::string_view section,
                           std::optional<std::string_view> key, std::string_view defaultValue, std::size_t size) {
  if (!key) {
    std::string list;
    if (doc) {
      for (const std::string& k : doc->Keys(section)) {
        list += k;
        list += '\0';
      }
    }
    // Keys "a" and "b" give "a\0b\0\0"; a missing file or section gives a single zero.
    list += '\0';
    if (list.size() > size) list.resize(size);
    return list;
  }
  std::optional<std::string> value = doc ? doc->Value(section, *key) : std::nullopt;
  // The default stands in only for a missing key. A key present with nothing after its "=" gives
  // an empty string. The default is cut to size as well.
  return Cut(value.value_or(std::string(defaultValue)), size);
}

}  // namespace

std::string GetPrivateProfileString(const Machine& machine, std::string_view section,
                                    std::optional<std::string_view> key, std::string_view defaultValue,
                                    std::string_view file, std::size_t size) {
  return ValueOrKeyList(Load(machine, file), section, key, defaultValue, size);
}

std::vector<std::string> GetPrivateProfileKeys(const Machine& machine, std::string_view section, std::string_view file) {
  std::optional<IniDocument> doc = Load(machine, file);
  return doc ? doc->Keys(section) : std::vector<std::string>{};
}

int GetPrivateProfileInt(const Machine& machine, std::string_view section, std::string_view key, int defaultValue,
                         std::string_view file) {
  std::optional<IniDocument> doc = Load(machine, file);
  std::optional<std::string> value = doc ? doc->Value(section, key) : std::nullopt;
  // A key whose value has no leading number gives 0 here, not the default.
  return value ? LeadingNumber(*value) : defaultValue;
}

platform::files::WriteStatus WritePrivateProfile(Machine& machine, std::string_view section,
                                                 std::optional<std::string_view> key,
                                                 std::optional<std::string_view> value, std::string_view file) {
  // Another process may be changing the same file: its change and this one both stay.
  lastWriteProblem.clear();
  // Must be taken before Load and stay in scope until Store has returned. Loading first would let
  // another process write in between, and this write would then put back the old contents.
  FileLock lock(machine, ProfilePath(machine, file));
  // Only a timeout ends the call here. When no lock was given for another reason, such as a
  // read-only drive, the call goes on and Store reports the failure.
  if (lock.timedOut()) {
    const std::string path = machine.FullPath(ProfilePath(machine, file));
    const std::string waited = "gave up after " + std::to_string(FileLock::kLongestWait.count() / 1000) + " seconds";
    lastWriteProblem = path + " is locked by another process; " + waited;
    return {path, std::make_error_code(std::errc::device_or_resource_busy), platform::files::WriteStatus::Step::Write,
            "locked by another process; " + waited};
  }
  std::optional<IniDocument> loaded = Load(machine, file);
  // A missing key is decisive even when a value is given: the whole section goes. Deleting
  // something that is not there counts as success and leaves the file unwritten.
  if (!key || !value) {
    if (!loaded) return {};  // nothing to delete
    bool changed = key ? loaded->RemoveKey(section, *key) : loaded->RemoveSection(section);
    if (!changed) return {};
    return Store(machine, file, *loaded);
  }
  // A file that could not be loaded starts as an empty document, which has CR LF line ends.
  IniDocument doc = loaded.value_or(IniDocument{});
  doc.Set(section, *key, *value);
  return Store(machine, file, doc);
}

bool WritePrivateProfileString(Machine& machine, std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file) {
  return WritePrivateProfile(machine, section, key, value, file).ok();
}

std::string GetPrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                                    std::string_view defaultValue, std::string_view file, std::size_t size) {
  const Machine* current = platform::dos::CurrentMachine();
  // Passing no document, instead of returning the default directly, keeps the cut to size and the
  // zero-terminated key list the same as with a machine.
  if (current == nullptr) return ValueOrKeyList(std::nullopt, section, key, defaultValue, size);
  return GetPrivateProfileString(*current, section, key, defaultValue, file, size);
}

std::vector<std::string> GetPrivateProfileKeys(std::string_view section, std::string_view file) {
  const Machine* current = platform::dos::CurrentMachine();
  return current != nullptr ? GetPrivateProfileKeys(*current, section, file) : std::vector<std::string>{};
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file) {
  const Machine* current = platform::dos::CurrentMachine();
  return current != nullptr ? GetPrivateProfileInt(*current, section, key, defaultValue, file) : defaultValue;
}

platform::files::WriteStatus WritePrivateProfile(std::string_view section, std::optional<std::string_view> key,
                                                 std::optional<std::string_view> value, std::string_view file) {
  Machine* current = platform::dos::CurrentMachine();
  return current != nullptr ? WritePrivateProfile(*current, section, key, value, file) : NoCurrentMachine(file);
}

bool WritePrivateProfileString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value, std::string_view file) {
  return WritePrivateProfile(section, key, value, file).ok();
}

std::string LastWriteProblem() { return lastWriteProblem; }

std::string GetProfileString(std::string_view section, std::optional<std::string_view> key,
                             std::string_view defaultValue, std::size_t size) {
  // The bare file name is what makes ProfilePath place it in the Windows directory.
  return GetPrivateProfileString(section, key, defaultValue, kWinIni, size);
}

int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, kWinIni);
}

bool WriteProfileString(std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
  return WritePrivateProfileString(section, key, value, kWinIni);
}

}  // namespace platform::profile
