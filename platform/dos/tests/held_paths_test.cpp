// A resolved path is a held directory and a name in it: a link under the name is acted on as
// the link, and a folder swapped for a link after it was resolved leads nowhere new.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/dos/dos_machine.h"
#include "platform/dos/tests/dos_test_prefix.h"

namespace platform::dos {
namespace {

namespace fs = std::filesystem;
using testing::TempPrefix;

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::string ReadDos(Machine& m, const std::string& path) {
  auto text = m.ReadWholeFile(path);
  return text.ok() ? text.value : "error " + std::to_string(text.error);
}

// Each operation on C:\APP\NAME.TXT, a link to a file on the drive or off it. Deleting,
// replacing and renaming take the link itself; writing and changing attributes through it are
// refused; reading goes through a link that stays on the drive.
TEST(HeldPaths, ALinkUnderTheLastNameIsActedOnAsTheLink) {
  struct Case {
    const char* what;
    std::function<ErrorCode(Machine&)> op;
    ErrorCode onDrive;
    ErrorCode offDrive;
    bool linkStays;
  };
  const std::string kLink = "C:\\APP\\NAME.TXT";
  const std::vector<Case> cases = {
      {"delete", [&](Machine& m) { return m.DeleteFile(kLink); }, kOk, kOk, false},
      {"replace", [&](Machine& m) { return m.ReplaceFile("C:\\APP\\NEW.TXT", kLink); }, kOk, kOk, false},
      {"rename", [&](Machine& m) { return m.RenameFile(kLink, "C:\\APP\\MOVED.TXT"); }, kOk, kOk, false},
      {"create", [&](Machine& m) { return m.CreateFile(kLink, 0).error; }, kAccessDenied, kAccessDenied, true},
      {"create new", [&](Machine& m) { return m.CreateNewFile(kLink, 0).error; }, kAccessDenied, kAccessDenied, true},
      {"open to write", [&](Machine& m) { return m.OpenFile(kLink, kOpenReadWrite).error; }, kAccessDenied,
       kAccessDenied, true},
      {"set attributes", [&](Machine& m) { return m.SetAttributes(kLink, kAttrReadOnly | kAttrHidden); },
       kAccessDenied, kAccessDenied, true},
      {"open to read", [&](Machine& m) { return m.OpenFile(kLink, kOpenRead).error; }, kOk, kAccessDenied, true},
      {"read whole", [&](Machine& m) { return m.ReadWholeFile(kLink).error; }, kOk, kAccessDenied, true},
  };
  for (const Case& c : cases) {
    for (bool onDrive : {true, false}) {
      TempPrefix p;
      p.Write("drive_c/APP/NEW.TXT", "new");
      const fs::path target = onDrive ? p.c() / "REAL.TXT" : p.root() / "outside" / "REAL.TXT";
      p.Write(fs::relative(target, p.root()), "target");
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
      fs::create_symlink(target, p.c() / "APP" / "NAME.TXT");
      Machine& m = p.machine();
      const std::string where = std::string(c.what) + (onDrive ? " on the drive" : " off the drive");
      EXPECT_EQ(c.op(m), onDrive ? c.onDrive : c.offDrive) << where;
      EXPECT_EQ(ReadHost(target), "target") << where;
      EXPECT_EQ(ModeOf(target), 0600u) << where;
      EXPECT_EQ(fs::is_symlink(p.c() / "APP" / "NAME.TXT"), c.linkStays) << where;
      if (std::string(c.what) == "rename") {
        EXPECT_TRUE(fs::is_symlink(p.c() / "APP" / "MOVED.TXT")) << where;
      }
      if (std::string(c.what) == "replace") {
        EXPECT_EQ(ReadHost(p.c() / "APP" / "NAME.TXT"), "new") << where;
      }
    }
  }
}

// In a contained folder no link is followed or acted on, whether it stands for the last name or
// for a folder on the way, and wherever on the drive it leads; the link is named. Above the
// folder, a link that stays on the drive still leads into it.
TEST(HeldPaths, InAContainedFolderNoLinkIsFollowedOrActedOn) {
  struct Case {
    const char* what;
    std::function<ErrorCode(Machine&, const std::string&)> op;
    bool beside = false;  // acts beside the name, not on it: a link under the name is no matter
  };
  const std::vector<Case> cases = {
      {"delete", [](Machine& m, const std::string& f) { return m.DeleteFile(f); }},
      {"delete if", [](Machine& m, const std::string& f) { return m.DeleteFileIf(f, [](int) { return true; }).error; }},
      {"replace", [](Machine& m, const std::string& f) { return m.ReplaceFile("C:\\APP\\NEW.TXT", f); }},
      {"rename", [](Machine& m, const std::string& f) { return m.RenameFile(f, "C:\\APP\\MOVED.TXT"); }},
      {"create", [](Machine& m, const std::string& f) { return m.CreateFile(f, 0).error; }},
      {"set attributes", [](Machine& m, const std::string& f) { return m.SetAttributes(f, kAttrReadOnly); }},
      {"open to read", [](Machine& m, const std::string& f) { return m.OpenFile(f, kOpenRead).error; }},
      {"read whole", [](Machine& m, const std::string& f) { return m.ReadWholeFile(f).error; }},
      {"resolve", [](Machine& m, const std::string& f) { return m.Resolve(f).error; }},
      {"temporary beside", [](Machine& m, const std::string& f) {
         std::string temp;
         return m.CreateTempBeside(f, temp).error;
       },
       true},
  };
  struct Layout {
    const char* what;
    std::string path;  // of the file acted on
    std::string link;  // what LinkNotFollowed names
  };
  const std::vector<Layout> layouts = {
      {"a file", "C:\\APP\\NAME.TXT", "C:\\APP\\NAME.TXT"},
      {"a folder on the way", "C:\\APP\\SUB\\REAL.TXT", "C:\\APP\\SUB"},
  };
  for (const Layout& layout : layouts) {
    for (const Case& c : cases) {
      const std::string where = std::string(c.what) + " through " + layout.what;
      TempPrefix p;
      p.Write("drive_c/APP/NEW.TXT", "new");
      p.Write("drive_c/MINE/REAL.TXT", "the user's");
      fs::create_symlink("../MINE/REAL.TXT", p.c() / "APP" / "NAME.TXT");
      fs::create_directory_symlink("../MINE", p.c() / "APP" / "SUB");
      Machine& m = p.machine();
      ASSERT_EQ(ReadDos(m, layout.path), "the user's") << where;
      m.ContainFolder("C:\\APP");
      const bool onTheName = layout.path == layout.link;
      EXPECT_EQ(c.op(m, layout.path), c.beside && onTheName ? kOk : kAccessDenied) << where;
      EXPECT_EQ(m.LinkNotFollowed(layout.path), layout.link) << where;
      EXPECT_EQ(ReadHost(p.c() / "MINE" / "REAL.TXT"), "the user's") << where;
      EXPECT_EQ(ModeOf(p.c() / "MINE" / "REAL.TXT") & 0200u, 0200u) << where;
      EXPECT_EQ(std::distance(fs::directory_iterator(p.c() / "MINE"), fs::directory_iterator()), 1) << where;
      EXPECT_TRUE(fs::is_symlink(p.c() / "APP" / "NAME.TXT")) << where;
      EXPECT_TRUE(fs::is_symlink(p.c() / "APP" / "SUB")) << where;
    }
  }
  TempPrefix p;
  p.Write("drive_c/APP/F.TXT", "ours");
  fs::create_directory_symlink("APP", p.c() / "ALIAS");
  Machine& m = p.machine();
  m.ContainFolder("C:\\APP");
  EXPECT_EQ(ReadDos(m, "C:\\ALIAS\\F.TXT"), "ours");
  EXPECT_EQ(m.LinkNotFollowed("C:\\APP\\F.TXT"), "");
  // The contained folder itself put in place by a link is refused under its name.
  fs::rename(p.c() / "APP", p.c() / "REAL");
  fs::create_directory_symlink("REAL", p.c() / "APP");
  EXPECT_EQ(m.DeleteFile("C:\\APP\\F.TXT"), kAccessDenied);
  EXPECT_EQ(m.LinkNotFollowed("C:\\app\\F.TXT"), "C:\\app");
  EXPECT_EQ(ReadHost(p.c() / "REAL" / "F.TXT"), "ours");
}

// The file a check looked at is the one deleted: one that took its name meanwhile stays.
TEST(HeldPaths, DeleteFileIfDeletesOnlyTheFileItChecked) {
  TempPrefix p;
  p.Write("drive_c/APP/F.TXT", "checked");
  Machine& m = p.machine();
  auto kept = m.DeleteFileIf("C:\\APP\\F.TXT", [&](int fd) {
    char first = 0;
    EXPECT_EQ(::pread(fd, &first, 1, 0), 1);
    EXPECT_EQ(first, 'c');
    fs::rename(p.c() / "APP" / "F.TXT", p.c() / "APP" / "OLD.TXT");
    p.Write("drive_c/APP/F.TXT", "someone else's");
    return true;
  });
  ASSERT_TRUE(kept.ok());
  EXPECT_FALSE(kept.value);
  EXPECT_EQ(ReadHost(p.c() / "APP" / "F.TXT"), "someone else's");
  auto refused = m.DeleteFileIf("C:\\APP\\F.TXT", [](int) { return false; });
  ASSERT_TRUE(refused.ok());
  EXPECT_FALSE(refused.value);
  EXPECT_TRUE(fs::exists(p.c() / "APP" / "F.TXT"));
  auto removed = m.DeleteFileIf("C:\\APP\\F.TXT", [](int) { return true; });
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed.value);
  EXPECT_FALSE(fs::exists(p.c() / "APP" / "F.TXT"));
}

// A folder that has been resolved is kept open for the next paths through it; once it is
// swapped for a link, the next path through its name is walked afresh: a link off the drive is
// refused, a link on the drive is followed for reading, a new folder under the name is found.
TEST(HeldPaths, AKeptFolderSwappedForALinkIsNotUsedAgain) {
  TempPrefix p;
  p.Write("drive_c/APP/SUB/F.TXT", "ours");
  p.Write("outside/F.TXT", "theirs");
  Machine& m = p.machine();
  const std::string kFile = "C:\\APP\\SUB\\F.TXT";
  ASSERT_EQ(ReadDos(m, kFile), "ours");

  fs::rename(p.c() / "APP" / "SUB", p.c() / "APP" / "OLD");
  fs::create_directory_symlink(p.root() / "outside", p.c() / "APP" / "SUB");
  EXPECT_EQ(m.DeleteFile(kFile), kAccessDenied);
  EXPECT_EQ(m.SetAttributes(kFile, kAttrReadOnly), kAccessDenied);
  EXPECT_EQ(m.CreateFile(kFile, 0).error, kAccessDenied);
  EXPECT_EQ(m.MakeDirectory("C:\\APP\\SUB\\NEW"), kAccessDenied);
  std::string temp;
  EXPECT_EQ(m.CreateTempBeside(kFile, temp).error, kAccessDenied);
  EXPECT_EQ(ReadHost(p.root() / "outside" / "F.TXT"), "theirs");
  EXPECT_EQ(ModeOf(p.root() / "outside" / "F.TXT") & 0200u, 0200u);
  EXPECT_EQ(fs::directory_iterator(p.root() / "outside")->path().filename(), "F.TXT");

  fs::remove(p.c() / "APP" / "SUB");
  fs::create_directory_symlink("OLD", p.c() / "APP" / "SUB");
  EXPECT_EQ(ReadDos(m, kFile), "ours");

  fs::remove(p.c() / "APP" / "SUB");
  p.Write("drive_c/APP/SUB/G.TXT", "fresh");
  EXPECT_EQ(ReadDos(m, "C:\\APP\\SUB\\G.TXT"), "fresh");
  EXPECT_EQ(m.DeleteFile(kFile), kFileNotFound);
  EXPECT_EQ(m.DeleteFile("C:\\APP\\OLD\\F.TXT"), kOk);
}

// A folder renamed by the machine itself, or re-created under another spelling, is found anew.
TEST(HeldPaths, KeptFoldersFollowTheMachinesOwnChanges) {
  TempPrefix p;
  p.Write("drive_c/APP/ONE/F.TXT", "one");
  Machine& m = p.machine();
  ASSERT_EQ(ReadDos(m, "C:\\APP\\ONE\\F.TXT"), "one");
  ASSERT_EQ(m.RenameFile("C:\\APP\\ONE", "C:\\APP\\TWO"), kOk);
  EXPECT_EQ(m.Resolve("C:\\APP\\ONE\\F.TXT").error, kPathNotFound);
  EXPECT_EQ(ReadDos(m, "C:\\APP\\TWO\\F.TXT"), "one");
  ASSERT_EQ(m.MakeDirectory("C:\\APP\\ONE"), kOk);
  EXPECT_FALSE(m.Resolve("C:\\APP\\ONE\\F.TXT").value.exists);
  ASSERT_EQ(m.DeleteFile("C:\\APP\\TWO\\F.TXT"), kOk);
  ASSERT_EQ(m.RemoveDirectory("C:\\APP\\TWO"), kOk);
  EXPECT_EQ(m.Resolve("C:\\APP\\TWO\\F.TXT").error, kPathNotFound);
  // A folder found under another spelling gives way once one of the spelling written exists.
  p.Write("drive_c/APP/ONE/F.TXT", "upper");
  EXPECT_EQ(ReadDos(m, "C:\\APP\\one\\F.TXT"), "upper");
  p.Write("drive_c/APP/one/F.TXT", "lower");
  EXPECT_EQ(ReadDos(m, "C:\\APP\\one\\F.TXT"), "lower");
}

}  // namespace
}  // namespace platform::dos
