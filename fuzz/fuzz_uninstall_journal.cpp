#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installer/uninstall/uninstall_record.h"

// The input is the journal beside an uninstall record. Whatever it holds, what is folded in
// leaves a record that the writer and the reader agree on, and the entries folded in come back
// the same through the journal's own writer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace un = installer::uninstall;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  un::UninstallRecord record;
  record.directory = "c:\\app";
  const un::JournalOutcome outcome = un::FoldJournal(bytes, record);
  if (outcome.entries == 0) return 0;
  un::UninstallRecord again;
  if (!un::ParseRecord(un::SerializeRecord(record), again).ok()) __builtin_trap();
  if (un::SerializeRecord(again) != un::SerializeRecord(record)) __builtin_trap();
  std::string journal = un::JournalHeader();
  for (const un::InstalledFile& file : record.files) journal += un::JournalLine(file);
  for (const un::FileBackup& backup : record.backups) journal += un::JournalLine(backup);
  for (const un::PendingFile& file : record.pending) journal += un::JournalLine(file);
  un::UninstallRecord rewritten;
  rewritten.directory = "c:\\app";
  const un::JournalOutcome second = un::FoldJournal(journal, rewritten);
  if (!second.complete || un::SerializeRecord(rewritten) != un::SerializeRecord(record)) __builtin_trap();
  return 0;
}
