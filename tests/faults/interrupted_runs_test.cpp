#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/engine/custom_library.h"
#include "platform/dos/tests/dos_test_prefix.h"
#include "platform/files/temporaries.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A run of the installer stopped while it holds its temporary files: the copy of a custom
// library (~INSxxxx.TMP in TEMP, here C:\DATA) and a half-written file beside
// C:\DATA\APP.INI (~VHxxxx.TMP). The child reports when both exist, then waits for the signal.
pid_t StartRunThatWaits(platform::dos::Machine& machine, bool cleanUpOnSignals) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child != 0) {
    ::close(ready[1]);
    char byte = 0;
    bool ok = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    return ok ? child : -1;
  }
  if (cleanUpOnSignals) platform::files::CleanUpTemporariesOnSignals();
  fs::path library;
  std::string temp;
  bool ok = !installer::engine::MakePrivateTempFile(machine, "INS", library).empty() &&
            machine.CreateTempBeside("C:\\DATA\\APP.INI", temp).ok();
  if (ok) [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
  for (;;) ::pause();
}

int EndedBy(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return -1;
  return WTERMSIG(status);
}

// SIGTERM or SIGINT: the program removes its temporary files and ends by that signal.
TEST(InterruptedRuns, TerminationSignalsRemoveTheTemporaryFiles) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    platform::dos::testing::TempPrefix prefix;
    prefix.machine().SetEnvironment({"TEMP=C:\\DATA"});
    const fs::path data = prefix.c() / "DATA";
    fs::create_directory(data);
    pid_t child = StartRunThatWaits(prefix.machine(), true);
    ASSERT_GT(child, 0);
    EXPECT_EQ(Names(data).size(), 2u);
    ASSERT_EQ(::kill(child, signal), 0);
    EXPECT_EQ(EndedBy(child), signal);
    EXPECT_EQ(Names(data), std::vector<std::string>{});
  }
}

// A signal that comes before the program has made any temporary ends it by that signal all the
// same.
TEST(InterruptedRuns, ASignalBeforeAnyTemporaryEndsTheRun) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::files::CleanUpTemporariesOnSignals();
      [[maybe_unused]] auto n = ::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, signal), 0);
    EXPECT_EQ(EndedBy(child), signal);
  }
}

// After kill -9 nothing can clean up; the next run that works in the same folder removes what
// the dead run left, by name and mark, and leaves a user's file of a similar name alone.
TEST(InterruptedRuns, TheNextRunRemovesWhatAKilledRunLeft) {
  platform::dos::testing::TempPrefix prefix;
  prefix.machine().SetEnvironment({"TEMP=C:\\DATA"});
  const fs::path data = prefix.c() / "DATA";
  fs::create_directory(data);
  std::ofstream(data / "~INS0000.TMP") << "the user's own";
  pid_t child = StartRunThatWaits(prefix.machine(), false);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  EXPECT_EQ(EndedBy(child), SIGKILL);
  EXPECT_EQ(Names(data).size(), 3u);

  fs::path library;
  ASSERT_FALSE(installer::engine::MakePrivateTempFile(prefix.machine(), "INS", library).empty());
  fs::remove(library);
  EXPECT_EQ(Names(data), std::vector<std::string>{"~INS0000.TMP"});
}

}  // namespace
