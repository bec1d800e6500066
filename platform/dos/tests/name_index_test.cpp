/*
 * Checks case-blind name lookups in host directories, first on the index alone and then through
 * the machine. For the index alone, most expected answers come from a fresh sorted listing of the
 * directory, so its cached state is judged against the disk. A lookup takes the directory's path
 * together with its stat, which the tests take after changing the directory. The machine test
 * passes DOS paths instead and compares the host name each resolves to, mixing the machine's own
 * changes with changes made straight on the host.
 */
#include "platform/dos/name_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "tests/support/scratch_dir.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;

using test_support::ScratchDir;

// A failed stat is recorded without ending the test, and the zeroed struct is returned.
struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

// Directory iteration has no fixed order, so the names are sorted bytewise, upper case before
// lower: FOo.TXT, Foo.txt, foo.txt. Both helpers below depend on this order.
std::vector<std::string> FullListing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a full listing answers: the first sorted name equal upper-cased, else by 8.3 name.
std::optional<std::string> ListingAnswer(const fs::path& dir, const std::string& upper) {
  auto names = FullListing(dir);
  for (const auto& n : names) {
    if (AnsiUpper(n) == upper) return n;
  }
  // A second pass, so that a full-name match anywhere beats an 8.3 match that sorts earlier. With
  // README.MARKER and Readme.Mar present, README.MAR gives Readme.Mar, although README.MARKER
  // sorts first and shortens to the same name.
  for (const auto& n : names) {
    if (ShortNameOf(n) == upper) return n;
  }
  return std::nullopt;
}

// Several names can share one 8.3 form, so all matches are kept, in sorted order; the comparison
// with SameFields therefore checks order too.
std::vector<std::string> ListingFieldMatches(const fs::path& dir, const std::string& name) {
  auto names = FullListing(dir);
  std::erase_if(names, [&](const std::string& n) { return !MatchesPattern(name, ShortNameOf(n)); });
  return names;
}

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Random creates, renames and deletes among names that differ only in case or beyond 8.3, each
// followed by every lookup compared with a fresh listing. Every change happens behind the
// index's back; it learns of them from the directory itself.
TEST(NameIndex, AnswersAsAFullListingWhileTheDirectoryChanges) {
  ScratchDir dir;
  const std::vector<std::string> pool = {"foo.txt",  "Foo.txt",       "FOo.TXT",    "fOO.txt",
                                         "readme.markdown", "README.MARKER", "Readme.Mar", "bar",
                                         "BAR",      "b\xE9t.h",      "B\xC9T.H",   "longfilename"};
  // The queries are already upper case because ListingAnswer compares them as given. NONE matches
  // nothing in the pool, which covers the empty answer at each step.
  const std::vector<std::string> queries = {"FOO.TXT", "README.MARKDOWN", "README.MAR", "BAR",
                                            "B\xC9T.H", "LONGFILENAME", "LONGFILE", "NONE"};
  NameIndex index;
  // The fixed seed repeats the same sequence on every run, so a reported step number can be
  // reproduced.
  std::mt19937 random(20);
  // A failed ASSERT leaves just this lambda, not the test: later steps still run. One stat serves
  // all queries because nothing changes the directory during a check.
  auto check = [&](int step) {
    struct stat st = StatOf(dir.path());
    for (const auto& q : queries) {
      ASSERT_EQ(index.FindUpper(dir.path(), st, q), ListingAnswer(dir.path(), q)) << "step " << step << " " << q;
      ASSERT_EQ(index.SameFields(dir.path(), st, q), ListingFieldMatches(dir.path(), q)) << "step " << step << " " << q;
    }
  };
  // Step -1 is the still empty directory, which must be indexed as well.
  check(-1);
  EXPECT_EQ(index.IndexedCount(), 1u) << "the directory was not indexed";
  for (int step = 0; step < 300; ++step) {
    const fs::path a = dir.path() / pool[random() % pool.size()];
    const fs::path b = dir.path() / pool[random() % pool.size()];
    switch (random() % 3) {
      case 0: Touch(a); break;
      case 1: fs::remove(a); break;
      default:
        // Both names may be the same, which changes nothing, or b may exist already and be
        // replaced, so that one step removes one name and gives another a new file.
        if (fs::exists(a)) fs::rename(a, b);
        break;
    }
    check(step);
  }
  EXPECT_EQ(index.IndexedCount(), 1u);
}

TEST(NameIndex, ADirectoryReplacedUnderItsPathIsIndexedAfresh) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "sub");
  Touch(dir.path() / "sub" / "Old.txt");
  NameIndex index;
  // Fills the index for this path, so that the lookups after the swap have an old entry to get
  // wrong.
  EXPECT_EQ(index.FindUpper(dir.path() / "sub", StatOf(dir.path() / "sub"), "OLD.TXT"), "Old.txt");
  // The old directory lives on under another name while its successor is made, so the two cannot
  // share an inode number.
  fs::rename(dir.path() / "sub", dir.path() / "gone");
  fs::create_directories(dir.path() / "sub");
  Touch(dir.path() / "sub" / "New.txt");
  struct stat st = StatOf(dir.path() / "sub");
  EXPECT_EQ(index.FindUpper(dir.path() / "sub", st, "OLD.TXT"), std::nullopt);
  EXPECT_EQ(index.FindUpper(dir.path() / "sub", st, "NEW.TXT"), "New.txt");
  fs::remove_all(dir.path() / "gone");
  EXPECT_EQ(index.FindUpper(dir.path() / "sub", st, "NEW.TXT"), "New.txt");
}

TEST(NameIndex, KeepsAtMostItsLimitOfDirectories) {
  ScratchDir dir;
  // Six more than fit, so the second round meets directories whose entries had to be dropped in
  // the first.
  const std::size_t count = NameIndex::kMaxDirectories + 6;
  for (std::size_t i = 0; i < count; ++i) {
    fs::create_directories(dir.path() / std::to_string(i));
    Touch(dir.path() / std::to_string(i) / "Mixed.Txt");
  }
  NameIndex index;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < count; ++i) {
      fs::path d = dir.path() / std::to_string(i);
      // Renamed before the stat and the lookup: an entry left from the first round would still
      // answer Mixed.Txt.
      if (round == 1) fs::rename(d / "Mixed.Txt", d / "Other.Txt");
      struct stat st = StatOf(d);
      EXPECT_EQ(index.FindUpper(d, st, "MIXED.TXT"), round == 0 ? std::optional<std::string>("Mixed.Txt") : std::nullopt);
      EXPECT_LE(index.IndexedCount(), NameIndex::kMaxDirectories);
    }
  }
}

// The machine's own creates, renames and deletes, through names spelt neither as on the host nor
// in upper case, so that every lookup goes through the index.
TEST(NameIndex, MachineSeesItsOwnChangesAndChangesBehindItsBack) {
  testing::TempPrefix p;
  Machine& m = p.machine();
  ASSERT_EQ(m.MakeDirectory("C:\\Work"), kOk);
  const fs::path work = p.c() / "Work";
  // Gives the host spelling a DOS path resolves to, "missing" when only the last name is absent,
  // or the error code as text.
  auto host = [&](std::string_view dosPath) -> std::string {
    auto r = m.Resolve(dosPath);
    if (!r.ok()) return "error " + std::to_string(r.error);
    return r.value.exists ? r.value.host.filename().string() : "missing";
  };
  auto create = [&](std::string_view dosPath) {
    auto h = m.CreateFile(dosPath, 0);
    ASSERT_TRUE(h.ok()) << dosPath;
    m.CloseFile(h.value);
  };
  EXPECT_EQ(host("c:\\work\\first.txt"), "missing");
  create("C:\\Work\\First.txt");
  EXPECT_EQ(host("c:\\work\\first.txt"), "First.txt");
  create("C:\\Work\\Longer Name.Text");
  // The 8.3 form keeps eight characters, the space among them, and three of the extension: "Longer
  // Name.Text" is found as "longer n.tex".
  EXPECT_EQ(host("c:\\work\\longer n.tex"), "Longer Name.Text");
  ASSERT_EQ(m.RenameFile("c:\\work\\first.txt", "C:\\Work\\Second.txt"), kOk);
  EXPECT_EQ(host("c:\\work\\first.txt"), "missing");
  EXPECT_EQ(host("c:\\work\\second.txt"), "Second.txt");
  std::string temp;
  auto h = m.CreateTempBeside("C:\\Work\\Third.txt", temp);
  ASSERT_TRUE(h.ok());
  m.CloseFile(h.value);
  ASSERT_EQ(m.ReplaceFile(temp, "C:\\Work\\Third.txt"), kOk);
  EXPECT_EQ(host("c:\\work\\third.txt"), "Third.txt");
  ASSERT_EQ(m.DeleteFile("c:\\work\\second.txt"), kOk);
  EXPECT_EQ(host("c:\\work\\second.txt"), "missing");

  // Behind its back: a name that sorts before the one found so far, a rename and a delete.
  Touch(work / "THird.txt");
  // 'H' sorts before 'h', so THird.txt now comes ahead of Third.txt, which answered until here;
  // removing it below brings Third.txt back.
  EXPECT_EQ(host("c:\\work\\third.txt"), "THird.txt");
  fs::rename(work / "Longer Name.Text", work / "Moved.Text");
  EXPECT_EQ(host("c:\\work\\longer n.tex"), "missing");
  EXPECT_EQ(host("c:\\work\\moved.tex"), "Moved.Text");
  fs::remove(work / "THird.txt");
  EXPECT_EQ(host("c:\\work\\third.txt"), "Third.txt");

  FindState state;
  auto found = m.FindFirst("c:\\work\\third.txt", 0, state);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.value.name, "THIRD.TXT");
  Touch(work / "THIRD.TXT");
  found = m.FindFirst("c:\\work\\third.txt", 0, state);
  ASSERT_TRUE(found.ok());
  // Third.txt and THIRD.TXT are two host files with one DOS name, and the search holds both.
  EXPECT_EQ(state.matches.size(), 2u);
}

}  // namespace
}  // namespace platform::dos
