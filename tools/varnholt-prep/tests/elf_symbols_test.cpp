/*
 * Checks FindExport's three answers: the name is exported, it is missing, or the bytes are no
 * usable ELF library. Small generated libraries cover 32 and 64 bits in both byte orders, and two
 * library files are read from disk as well.
 */
#include "tools/varnholt-prep/elf_symbols.h"

#include <gtest/gtest.h>

#include "installer/support/formats/tests/file_helpers.h"
#include "tools/varnholt-prep/tests/tiny_elf.h"

namespace installer::prep {
namespace {

TEST(ElfSymbols, FindsTheExportInEveryClassAndByteOrder) {
  for (bool elf32 : {false, true}) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(std::to_string(elf32) + std::to_string(bigEndian));
      EXPECT_EQ(FindExport(test::TinyLibrary("InstallHook", 0, elf32, bigEndian), "InstallHook"),
                ExportLookup::kExported);
      // InstallHooks begins with the name looked for, so a comparison that stops at the end of
      // InstallHook would wrongly report it as exported.
      EXPECT_EQ(FindExport(test::TinyLibrary("InstallHooks", 0, elf32, bigEndian), "InstallHook"),
                ExportLookup::kMissing);
    }
  }
}

TEST(ElfSymbols, LibrariesAsTheCompilerMakesThem) {
  EXPECT_EQ(FindExport(formats::test::ReadBytes(TEST_HOOK_LIBRARY), "InstallHook"), ExportLookup::kExported);
  EXPECT_EQ(FindExport(formats::test::ReadBytes(TEST_NOHOOK_LIBRARY), "InstallHook"), ExportLookup::kMissing);
}

TEST(ElfSymbols, DamagedFilesAreNoLibraries) {
  std::vector<std::uint8_t> cut = test::TinyLibrary("InstallHook", 0);
  cut.resize(cut.size() - 20);  // the section headers end outside the file
  std::vector<std::uint8_t> wild = test::TinyLibrary("InstallHook", 0);
  wild[0x28] = 0xFF;  // section table far past the end
  // Besides the two damaged libraries, a bare ELF magic with no header behind it and a plain text
  // must give kNotElf, not kMissing.
  for (const auto& bytes : {cut, wild, std::vector<std::uint8_t>{0x7F, 'E', 'L', 'F'},
                            formats::test::TextBytes("text\n")}) {
    EXPECT_EQ(FindExport(bytes, "InstallHook"), ExportLookup::kNotElf);
  }
}

}  // namespace
}  // namespace installer::prep
