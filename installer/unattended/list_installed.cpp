/*
 * Lists what is installed in a prefix from the uninstall records in its store.
 * InstalledApplications turns the records it can parse into entries and collects a sentence for
 * those it cannot, so a damaged record does not hide the others. ListLine formats one entry, and
 * ListInstalled prints the lines, then the problems, and derives the exit status from whether
 * there were problems.
 */
#include "installer/unattended/list_installed.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "installer/unattended/run_unattended.h"
#include "installer/uninstall/record_store.h"
#include "installer/uninstall/uninstall_record.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/host_paths.h"
#include "platform/files/regular_file.h"
#include "platform/text/code_page.h"

namespace installer::unattended {
namespace {

namespace fs = std::filesystem;

// A field of a line: no TAB or line break may split it.
std::string Field(std::string_view text) {
  std::string out(text);
  std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return out;
}

std::string LocalMinute(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // A time that cannot be converted gives an empty text, which leaves the last field of the line
  // empty. Otherwise the result has 16 characters, such as "2001-02-03 04:05", for a four-digit
  // year.
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

std::vector<InstalledApplication> InstalledApplications(const platform::dos::Machine& machine,
                                                        std::vector<std::string>& problems) {
  std::vector<InstalledApplication> found;
  const fs::path store = uninstall::RecordStoreDirectory(machine.Prefix());
  std::error_code ec;
  // The status is taken without following links: a store that is a symbolic link is treated like a
  // missing one, as an empty list without a problem.
  if (!fs::is_directory(fs::symlink_status(store, ec))) return found;
  for (const fs::directory_entry& entry : fs::directory_iterator(store, ec)) {
    const fs::path file = entry.path();
    if (file.extension() != ".rec" || file.filename().string().starts_with(".")) continue;
    const platform::files::ReadResult read = platform::files::ReadRegularFile(file, uninstall::kMaxRecordBytes);
    uninstall::UninstallRecord record;
    if (read.status != platform::files::OpenStatus::Ok) {
      problems.push_back("cannot read the record " + file.string());
      continue;
    }
    if (const uninstall::ParseOutcome outcome = uninstall::ParseRecord(read.content, record); !outcome.ok()) {
      problems.push_back("the record " + file.string() + " is damaged: " + uninstall::DescribeError(outcome));
      continue;
    }
    InstalledApplication application;
    application.title = record.application;
    // Upper case also keeps the sort below independent of how the record spells the directory.
    application.directory = platform::dos::AnsiUpper(record.directory);
    application.hostFolder = platform::dos::HostFolderOf(machine, record.directory).string();
    if (record.group) application.group = record.group->name;
    const fs::file_time_type written = fs::last_write_time(file, ec);
    // When the time cannot be read, written stays at the clock's epoch and the application is
    // still listed.
    if (!ec) application.written = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written));
    found.push_back(std::move(application));
  }
  if (ec) problems.push_back("cannot read the record store " + store.string() + ": " + ec.message());
  // A directory iterator promises no order, so the sort is what makes the output repeatable.
  std::sort(found.begin(), found.end(),
            [](const InstalledApplication& a, const InstalledApplication& b) { return a.directory < b.directory; });
  return found;
}

std::string ListLine(const InstalledApplication& application) {
  using platform::text::AnsiToUtf8;
  // The title, directory and group are converted from the Windows code page, while the host folder
  // is a host path already and goes out unconverted. Cleaning each field keeps the line at five: a
  // title "Tea<TAB>Pot" is printed as "Tea Pot".
  return Field(AnsiToUtf8(application.title)) + '\t' + Field(AnsiToUtf8(application.directory)) + '\t' +
         Field(application.hostFolder) + '\t' + Field(AnsiToUtf8(application.group)) + '\t' +
         LocalMinute(application.written);
}

int ListInstalled(const platform::dos::Machine& machine, std::ostream& out, std::ostream& messages) {
  std::vector<std::string> problems;
  for (const InstalledApplication& application : InstalledApplications(machine, problems)) {
    out << ListLine(application) << '\n';
  }
  // Flushed first so that the list comes before the problems when both streams end at the same
  // terminal.
  out.flush();
  for (const std::string& problem : problems) messages << "varnholt-install: " << problem << '\n';
  return problems.empty() ? kExitSucceeded : kExitFailed;
}

}  // namespace installer::unattended
