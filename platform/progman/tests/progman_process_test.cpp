// Runs the real `progman` in a temporary prefix and talks to it as the installer does.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "platform/dde/dde_client.h"
#include "platform/progman/group_file.h"
#include "platform/progman/host_bridge.h"
#include "platform/progman/tests/test_prefix.h"

namespace platform::progman {
namespace {

namespace dde = platform::dde;

// Polls every 20 ms on the steady clock, which changes of the system time do not affect. The
// condition is called repeatedly, so it must bear that. The call after the loop gives it one last
// chance when the final sleep used up the limit.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A process that has ended but not yet been reaped counts as gone.
bool ProcessAlive(pid_t pid) {
  // The second field of the stat line is the program name in parentheses, which may itself contain
  // spaces and ")". The search therefore runs from the end, and the state letter stands two
  // characters on: in "12 (a) b) S" it is the S. Text without a ")" counts as a process that is
  // gone.
  const std::string stat = testing::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

mode_t ModeOf(const std::filesystem::path& path) {
  // Zeroed first, so a path that cannot be examined gives mode 0. lstat reports on a link itself
  // and not on its target, and the mask below drops the file type.
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Sends raw bytes on a fresh connection, as a confused or hostile client would.
void SendRaw(const std::filesystem::path& socketPath, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds, so the zero from the initialisation above
  // always ends the path.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  // A failed connection is passed over, since callers judge `progman` by how it behaves
  // afterwards. MSG_NOSIGNAL keeps SIGPIPE from ending the test when the other side closes before
  // everything is sent.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  ::close(fd);
}

struct ProcessRun {
  // Stays -1 when the command could not be started or did not exit normally.
  int status = -1;
  std::string out;  // standard output and standard error
};

// Runs `progman` with the arguments (shell words) in the environment of the test.
ProcessRun RunProgman(const std::string& arguments, const std::string& environment = "") {
  // The environment goes in front as shell words, either assignments or an env command, so it
  // applies to this one run and overrides what SetUp exported.
  const std::string command = environment + " '" + std::string(PROGMAN_EXECUTABLE) + "' " + arguments + " 2>&1";
  ProcessRun run;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) run.out += buffer;
    // The output has been read to its end by now, so the program cannot hang on a full pipe while
    // pclose waits for it.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

// Counts the entries of /proc/<pid>/fd. The error_code overloads keep a process that ends
// meanwhile from causing an exception; the count so far is returned, which is 0 if the folder
// could not be opened.
std::size_t OpenDescriptors(pid_t pid) {
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    ++n;
  }
  return n;
}

// Non-blocking, because connect on a Unix socket would otherwise wait while the listener's queue
// is full. The result of connect is ignored on purpose, and the caller must close the descriptor.
int ConnectWithoutWaiting(const std::filesystem::path& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  return fd;
}

// Gives each test its own prefix and ends the processes the test recorded. Every pid in started_
// gets SIGTERM in TearDown, so a test that starts `progman` by some way other than Start has to
// add the pid itself.
class ProgmanProcess : public ::testing::Test {
 protected:
  // The variables are set in the test's own process because the programs it starts inherit them.
  // The last argument of setenv decides about overwriting: a Qt platform chosen by the caller is
  // kept, while the XDG folders always point to this test's own.
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_DATA_HOME", prefix_.Xdg().dataHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", prefix_.Xdg().configHome.c_str(), 1);
  }

  // Waits for each process after the signal, so that normally none is still writing when prefix_
  // is destroyed after this.
  void TearDown() override {
    for (const pid_t pid : started_) {
      ::kill(pid, SIGTERM);
      WaitFor([pid] { return !ProcessAlive(pid); }, std::chrono::seconds(10));
    }
  }

  dde::StartResult Start() {
    const dde::StartResult result = dde::StartProgman(PROGMAN_EXECUTABLE, prefix_.Prefix());
    // Only a positive pid may be recorded: kill with 0 would signal the test's whole process
    // group, and with -1 every process it may signal.
    if (result.pid > 0) started_.push_back(result.pid);
    return result;
  }

  dde::ProgmanLink StartAndConnect() {
    const dde::StartResult result = Start();
    // A code of 32 or more counts as a successful start, as it does for WinExec on Windows.
    EXPECT_GE(result.code, 32);
    std::optional<dde::ProgmanLink> link;
    // The start returns before `progman` necessarily listens, so connecting is retried. The
    // attempt that succeeds leaves its connection in link.
    EXPECT_TRUE(WaitFor([&] { return (link = dde::ProgmanLink::Connect(prefix_.Prefix())).has_value(); }));
    // ASSERT macros return without a value and cannot be used in this function. GoogleTest reports
    // the exception as a failure of the test.
    if (!link) throw std::runtime_error("progman did not answer");
    // Dereferencing the optional gives an lvalue, so the explicit move is needed to hand the
    // connection over without a copy.
    return std::move(*link);
  }

  std::filesystem::path Applications() const { return prefix_.Xdg().dataHome / "applications"; }

  testing::TemporaryPrefix prefix_;
  std::vector<pid_t> started_;
};

TEST_F(ProgmanProcess, IsNotFoundBeforeItIsStartedAndAnswersAfterwards) {
  EXPECT_FALSE(dde::FindProgman(prefix_.Prefix()));
  dde::ProgmanLink link = StartAndConnect();
  EXPECT_TRUE(dde::FindProgman(prefix_.Prefix()));
  EXPECT_EQ(ModeOf(dde::RunDirectory(prefix_.Prefix())), 0700u);
  // Only the bits of the group and of others matter here; the owner's may be anything.
  EXPECT_EQ(ModeOf(dde::ProgmanSocketPath(prefix_.Prefix())) & 0077, 0u);
  EXPECT_TRUE(link.Hide());
  EXPECT_TRUE(link.Show());
}

TEST_F(ProgmanProcess, CreatesTheGroupAndItsItemsAndExportsThem) {
  // The lower-case file without an extension is what C:\TABULON\TABULON.EXE has to lead to. The
  // Exec and Path lines checked at the end name this file and its folder.
  prefix_.WriteFile(prefix_.DriveC() / "tabulon" / "tabulon", "");
  dde::ProgmanLink link = StartAndConnect();
  // The strings as the installer formats them, names with commas and parentheses included.
  EXPECT_TRUE(link.Execute("[CreateGroup(Tools, Misc (old))]"));
  EXPECT_TRUE(link.Execute("[ReplaceItem(Tabulon, the calculator (v2))]"));
  EXPECT_TRUE(link.Execute("[AddItem(C:\\TABULON\\TABULON.EXE, Tabulon, the calculator (v2), "
                           "C:\\TABULON\\TABULON.ICO, 65535, , , C:\\TABULON)]"));
  EXPECT_TRUE(link.Execute("[ReplaceItem(Read me)]"));
  EXPECT_TRUE(link.Execute("[AddItem(C:\\TABULON\\VIEW.EXE C:\\TABULON\\README.TXT, Read me, "
                           "C:\\TABULON\\VIEW.EXE, 0)]"));
  // Added without a ReplaceItem before it, so it simply becomes the third item.
  EXPECT_TRUE(link.Execute("[AddItem(C:\\TABULON\\TABULON.EXE /c, Compact (small))]"));
  // Running the installation again replaces the items instead of doubling them.
  EXPECT_TRUE(link.Execute("[CreateGroup(Tools, Misc (old))]"));
  // The replaced item keeps its place: "Read me" is still second in the lists below, now with icon
  // index 1 instead of 0.
  EXPECT_TRUE(link.Execute("[ReplaceItem(Read me)]"));
  EXPECT_TRUE(link.Execute("[AddItem(C:\\TABULON\\VIEW.EXE C:\\TABULON\\README.TXT, Read me, "
                           "C:\\TABULON\\VIEW.EXE, 1)]"));
  EXPECT_TRUE(link.Ping());  // the end of the batch: the group file and entries are written

  // The group's items as the uninstaller asks for them, in either case of the name.
  bool known = false;
  EXPECT_EQ(link.ListGroup("tools, misc (OLD)", &known),
            (std::vector<dde::ListedItem>{
                {"Tabulon, the calculator (v2)", "C:\\TABULON\\TABULON.EXE"},
                {"Read me", "C:\\TABULON\\VIEW.EXE C:\\TABULON\\README.TXT"},
                {"Compact (small)", "C:\\TABULON\\TABULON.EXE /c"}}));
  EXPECT_TRUE(known);
  // A group that does not exist gives nullopt while known stays true, so the returned value, not
  // known, tells whether there is such a group.
  EXPECT_EQ(link.ListGroup("No such group", &known), std::nullopt);
  EXPECT_TRUE(known);

  EXPECT_EQ(ListProgramGroupNames(prefix_.DosMachine()),
            std::vector<std::string>{"Tools, Misc (old)"});
  const std::string groupFile = ReadProgmanIni("Groups", "GROUP1");
  // The file name is made of the letters of the group name in capitals, cut to eight: "Tools, Misc
  // (old)" gives TOOLSMISCOLD and so TOOLSMIS.
  EXPECT_EQ(groupFile, "C:\\WINDOWS\\TOOLSMIS.GRP");
  const std::optional<ProgramGroup> group =
      DecodeGroupFile(testing::ReadFile(prefix_.Windows() / "TOOLSMIS.GRP"));
  ASSERT_TRUE(group);
  ASSERT_EQ(group->items.size(), 3u);
  EXPECT_EQ(group->items[0].name, "Tabulon, the calculator (v2)");
  EXPECT_EQ(group->items[0].iconIndex, 65535);
  EXPECT_EQ(group->items[0].workingDirectory, "C:\\TABULON");
  EXPECT_EQ(group->items[1].name, "Read me");
  EXPECT_EQ(group->items[1].iconIndex, 1);
  EXPECT_EQ(group->items[2].commandLine, "C:\\TABULON\\TABULON.EXE /c");

  // Everything exported for a group begins with this stem. The item part is the name in lower case
  // with each run of other characters turned into one hyphen, so "Compact (small)" becomes
  // compact-small.
  const std::string stem = ExportStem(prefix_.Windows() / "TOOLSMIS.GRP");
  const std::filesystem::path calculator = Applications() / (stem + "-tabulon-the-calculator-v2.desktop");
  for (const auto& file : {calculator, Applications() / (stem + "-read-me.desktop"),
                           Applications() / (stem + "-compact-small.desktop"),
                           prefix_.Xdg().dataHome / "desktop-directories" / (stem + ".directory")}) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(testing::DesktopFileErrors(file), "") << file;
  }
  const std::string entry = testing::ReadFile(calculator);
  // The line breaks on both sides make the search match the whole line and not a part of a longer
  // one.
  EXPECT_NE(entry.find("\nName=Tabulon, the calculator (v2)\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=" + (prefix_.DriveC() / "tabulon" / "tabulon").string() + "\n"), std::string::npos)
      << entry;
  EXPECT_NE(entry.find("\nPath=" + (prefix_.DriveC() / "tabulon").string() + "\n"), std::string::npos) << entry;
  EXPECT_TRUE(std::filesystem::exists(prefix_.Xdg().configHome / "menus" / "applications-merged" / (stem + ".menu")));
}

TEST_F(ProgmanProcess, IgnoresWhatItDoesNotUnderstandAndKeepsRunning) {
  dde::ProgmanLink link = StartAndConnect();
  // Refused because no group has been created yet that could take the item.
  EXPECT_FALSE(link.Execute("[AddItem(C:\\A.EXE, Before any group)]"));
  EXPECT_FALSE(link.Execute("[DeleteGroup(Main)]"));
  EXPECT_FALSE(link.Execute("[CreateGroup(Unclosed)"));
  EXPECT_FALSE(link.Execute("[CreateGroup()]"));
  EXPECT_FALSE(link.Execute("((([[[[,,,]]]"));
  const std::filesystem::path socket = dde::ProgmanSocketPath(prefix_.Prefix());
  // The length is given because the text starts with a zero byte, at which the plain constructor
  // would stop. The 17 bytes are the 16 written here and the closing zero.
  SendRaw(socket, std::string("\0\xff\xfe garbage \r\n\n\n", 17));
  // Neither this request nor the next is finished before its connection closes: one is very long,
  // the other merely cut off.
  SendRaw(socket, "EXECUTE [CreateGroup(" + std::string(70000, 'x'));
  SendRaw(socket, "EXECUTE [CreateGroup(half");
  // The link opened before the broken requests must still be answered, so a bad client does not
  // disturb the others.
  EXPECT_TRUE(link.Ping());
  // Path characters are allowed in a name and kept for display, but file names are built from what
  // remains without them: ESCAPENA.GRP for the group, and "-etc-x" at the end of the menu entry.
  EXPECT_TRUE(link.Execute("[CreateGroup(../../Escape\\..\\Name)]"));
  EXPECT_TRUE(link.Execute("[AddItem(C:\\A.EXE, ../../../../etc/x)]"));
  EXPECT_TRUE(dde::FindProgman(prefix_.Prefix()));
  EXPECT_TRUE(link.Ping());
  EXPECT_EQ(ListProgramGroupNames(prefix_.DosMachine()),
            std::vector<std::string>{"../../Escape\\..\\Name"});
  EXPECT_TRUE(std::filesystem::exists(prefix_.Windows() / "ESCAPENA.GRP"));
  EXPECT_TRUE(std::filesystem::exists(Applications() / (ExportStem(prefix_.Windows() / "ESCAPENA.GRP") + "-etc-x.desktop")));
  // Nothing was written beside the prefix and the two XDG directories.
  std::vector<std::string> top;
  for (const auto& entry : std::filesystem::directory_iterator(prefix_.Root())) {
    top.push_back(entry.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before the comparison.
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"config", "data", "prefix"}));
}

TEST_F(ProgmanProcess, TheShellStepsStartProgmanWhenItIsNotRunning) {
  dde::ProgmanShell shell(prefix_.Prefix(), PROGMAN_EXECUTABLE);
  EXPECT_FALSE(shell.FindWindow());
  EXPECT_GE(shell.StartMinimized(), 32);
  ASSERT_GT(shell.StartedPid(), 0);
  // This start does not go through Start, so the pid is recorded by hand for TearDown.
  started_.push_back(shell.StartedPid());
  ASSERT_TRUE(WaitFor([&] { return shell.FindWindow(); }));
  EXPECT_TRUE(shell.HideWindow());
  EXPECT_TRUE(shell.Initiate());
  EXPECT_TRUE(shell.Execute("[CreateGroup(Tabulon)]"));
  EXPECT_TRUE(shell.Execute("[AddItem(C:\\TABULON\\TABULON.EXE, Tabulon)]"));
  shell.Terminate();
  // Asked for after Terminate, so showing the window must work without the conversation that
  // Initiate opened.
  EXPECT_TRUE(shell.ShowWindow());
  EXPECT_EQ(ListProgramGroupNames(prefix_.DosMachine()), std::vector<std::string>{"Tabulon"});
  EXPECT_EQ(testing::DesktopFileErrors(Applications() / (ExportStem(prefix_.Windows() / "TABULON.GRP") + "-tabulon.desktop")), "");
}

// Started by the installer, `progman` shows no window and ends by itself once the conversation
// is over, with its files written; started by the user it stays.
TEST_F(ProgmanProcess, StartedByTheInstallerItEndsAfterTheConversation) {
  dde::ProgmanShell shell(prefix_.Prefix(), PROGMAN_EXECUTABLE);
  ASSERT_GE(shell.StartMinimized(), 32);
  const pid_t pid = shell.StartedPid();
  ASSERT_GT(pid, 0);
  started_.push_back(pid);
  ASSERT_TRUE(WaitFor([&] { return shell.FindWindow(); }));
  EXPECT_TRUE(shell.HideWindow());
  EXPECT_TRUE(shell.Execute("[CreateGroup(Tabulon)]"));
  EXPECT_TRUE(shell.Execute("[AddItem(C:\\TABULON\\TABULON.EXE, Tabulon)]"));
  shell.Terminate();
  EXPECT_TRUE(shell.ShowWindow());
  // ShowWindow came after the first Terminate, so a second one follows before `progman` is
  // expected to end by itself.
  shell.Terminate();
  EXPECT_TRUE(WaitFor([pid] { return !ProcessAlive(pid); }, std::chrono::seconds(10)));
  EXPECT_EQ(ListProgramGroupNames(prefix_.DosMachine()), std::vector<std::string>{"Tabulon"});
  EXPECT_TRUE(std::filesystem::exists(Applications() / (ExportStem(prefix_.Windows() / "TABULON.GRP") + "-tabulon.desktop")));
  // A socket left behind would be found by later clients although nobody answers on it.
  EXPECT_FALSE(std::filesystem::exists(dde::ProgmanSocketPath(prefix_.Prefix())));

  // Nobody connects at all: it still ends.
  ASSERT_GE(shell.StartMinimized(), 32);
  // Only /proc is watched from here on, so the test makes no connection of its own.
  const pid_t idle = shell.StartedPid();
  started_.push_back(idle);
  EXPECT_TRUE(WaitFor([idle] { return !ProcessAlive(idle); }, std::chrono::seconds(10)));
}

TEST_F(ProgmanProcess, ASecondProgmanOfThePrefixLeavesTheFirstInCharge) {
  dde::ProgmanLink link = StartAndConnect();
  const dde::StartResult second = Start();
  // The second start itself succeeds; it is the new process that then finds the prefix taken and
  // ends. The Ping on the old link shows that the first one still serves.
  EXPECT_GE(second.code, 32);
  EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(second.pid); }));
  EXPECT_TRUE(link.Ping());
  EXPECT_TRUE(dde::FindProgman(prefix_.Prefix()));
}

// Out of descriptors, accept fails; the socket must stay open for later clients (the lock
// keeps any other `progman` of the prefix from taking over).
TEST_F(ProgmanProcess, KeepsListeningAfterRunningOutOfDescriptors) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's runtime ends a process that runs out of descriptors";
#endif
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // A child inherits the limit, so it is lowered just around the start. Only the soft limit
  // changes, because an ordinary user could not raise a lowered hard limit again.
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const dde::StartResult started = Start();
  // Restored before the start is judged, so a failed start does not leave the low limit behind,
  // and the test can open far more sockets than `progman` may.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_GE(started.code, 32);
  std::optional<dde::ProgmanLink> link;
  ASSERT_TRUE(WaitFor([&] { return (link = dde::ProgmanLink::Connect(prefix_.Prefix())).has_value(); }));

  const std::filesystem::path socket = dde::ProgmanSocketPath(prefix_.Prefix());
  // Connections until `progman` holds all the descriptors it may, then some that it cannot take.
  std::vector<int> flood;
  // Stops once `progman` holds 63 of its 64 descriptors or more. The cap of 1000 ends the loop if
  // that count is never reached, and the check after it then fails.
  for (int i = 0; i < 1000 && OpenDescriptors(started.pid) < low.rlim_cur - 1; ++i) {
    flood.push_back(ConnectWithoutWaiting(socket));
    // A pause after every eighth connection lets `progman` accept them, so that the next counts
    // are up to date.
    if (i % 8 == 7) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(OpenDescriptors(started.pid), low.rlim_cur - 1);
  // These eight wait in the listener's queue and keep making accept fail during the pause below.
  for (int i = 0; i < 8; ++i) flood.push_back(ConnectWithoutWaiting(socket));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // accept fails meanwhile
  for (const int fd : flood) ::close(fd);

  EXPECT_TRUE(link->Ping());
  // Unlike the Ping on the existing link, this needs a new connection, so it is retried until
  // `progman` has let go of the closed ones.
  EXPECT_TRUE(WaitFor([&] { return dde::FindProgman(prefix_.Prefix()); }));
  EXPECT_TRUE(ProcessAlive(started.pid));
}

TEST_F(ProgmanProcess, CommandLine) {
  const ProcessRun help = RunProgman("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: progman", 0), 0u) << help.out;
  const ProcessRun version = RunProgman("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("progman ", 0), 0u) << version.out;
  for (const char* wrong : {"--nonsense", "-x", "GROUP.GRP"}) {
    const ProcessRun bad = RunProgman(wrong);
    // Status 2 stands for a wrong call and comes with the usage text; failures while running give
    // 1 in the tests below.
    EXPECT_EQ(bad.status, 2) << wrong;
    EXPECT_NE(bad.out.find("Usage: progman"), std::string::npos) << bad.out;
  }
}

// Without HOME there once was a shared prefix under /tmp that another user could make first.
TEST_F(ProgmanProcess, RefusesToStartWithoutAPrefixOrInAnotherUsersPrefix) {
  // Both variables are removed, since either could supply a prefix, and only for this one command.
  const ProcessRun none = RunProgman("", "env -u HOME -u VARNHOLT_PREFIX");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.out.find("VARNHOLT_PREFIX"), std::string::npos) << none.out;

  // Only root can give a folder to another user, so other users run just the first half.
  if (::geteuid() != 0) return;  // needs a folder of another user
  const std::filesystem::path foreign = prefix_.Root() / "foreign";
  std::filesystem::create_directory(foreign);
  ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
  const ProcessRun refused = RunProgman("", "VARNHOLT_PREFIX='" + foreign.string() + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("another user"), std::string::npos) << refused.out;
  // The refusal has to come before anything is created in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(foreign));
}

// A lock that cannot be taken (not one that another `progman` holds) is a failure with its reason.
TEST_F(ProgmanProcess, ALockFileThatCannotBeOpenedEndsItWithTheReason) {
  // The run directory has to exist before something can be planted in the place of the lock.
  ASSERT_TRUE(dde::MakePrivateDirectory(dde::RunDirectory(prefix_.Prefix())));
  const std::filesystem::path lock = dde::ProgmanLockPath(prefix_.Prefix());
  const struct {
    const char* what;
    std::function<void()> plant;
    // The reason expected in the message: open gives EISDIR for a folder opened for writing, and
    // ELOOP for a link when told not to follow it.
    int error;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(lock); }, EISDIR},
      // Never followed: the lock is not taken through a link someone left there.
      {"a link", [&] { std::filesystem::create_symlink(prefix_.Root() / "elsewhere", lock); },
       ELOOP},
  };
  for (const auto& c : cases) {
    // Clears what the previous case planted. It removes the link itself and not its target, and
    // finding nothing in the first round is no error.
    std::filesystem::remove(lock);
    c.plant();
    const ProcessRun run =
        RunProgman("--windowless", "VARNHOLT_PREFIX='" + prefix_.Prefix().string() + "'");
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.out.find("progman: cannot lock " + lock.string() + ": " + std::strerror(c.error) +
                           "\n"),
              std::string::npos)
        << c.what << ": " << run.out;
    EXPECT_FALSE(std::filesystem::exists(dde::ProgmanSocketPath(prefix_.Prefix()))) << c.what;
  }
  // Had the link been followed, opening the lock could have created its target here.
  EXPECT_FALSE(std::filesystem::exists(prefix_.Root() / "elsewhere"));
}

// Menu entries that cannot be written are told with the file and the reason; when they still
// cannot be written at the end, the changes are lost and `progman` ends with a failure.
TEST_F(ProgmanProcess, MenuEntriesThatCannotBeWrittenAreToldAndEndItWithAFailure) {
  const std::filesystem::path blocked = prefix_.Root() / "blocked";
  // With a plain file in the place of a parent folder, creating anything below it fails with
  // ENOTDIR, even for root, whom permissions would not stop.
  prefix_.WriteFile(blocked, "a file, not a folder");
  const std::filesystem::path dataHome = blocked / "data";
  // RunProgman returns only when `progman` has ended, so it runs in another thread while this one
  // talks to it.
  std::future<ProcessRun> run = std::async(std::launch::async, [&] {
    return RunProgman("--windowless", "XDG_DATA_HOME='" + dataHome.string() +
                                          "' VARNHOLT_PREFIX='" + prefix_.Prefix().string() + "'");
  });
  {
    // The link lives only in this block, so it is gone before the wait below, which expects
    // `progman` to end by itself.
    std::optional<dde::ProgmanLink> link;
    ASSERT_TRUE(
        WaitFor([&] { return (link = dde::ProgmanLink::Connect(prefix_.Prefix())).has_value(); }));
    EXPECT_TRUE(link->Execute("[CreateGroup(Tools)][AddItem(C:\\T.EXE, Calc)]"));
    EXPECT_TRUE(link->Ping());
  }
  // get would block without a limit, so the wait comes first. If it fails, the future's destructor
  // still waits for the command, as futures from std::async do.
  ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const ProcessRun ended = run.get();
  EXPECT_EQ(ended.status, 1);
  EXPECT_NE(ended.out.find("progman: cannot write " + (dataHome / "applications").string() + ": " +
                           std::strerror(ENOTDIR) + "\n"),
            std::string::npos)
      << ended.out;
  // The group file itself was written.
  EXPECT_EQ(ListProgramGroupNames(prefix_.DosMachine()), std::vector<std::string>{"Tools"});
}

TEST_F(ProgmanProcess, ARunDirectoryOpenToOthersIsNotTrustedUntilProgmanClosesIt) {
  // Made in advance and opened to others, so the 0700 found after the start shows that `progman`
  // corrects an existing folder as well.
  ASSERT_TRUE(dde::MakePrivateDirectory(dde::RunDirectory(prefix_.Prefix())));
  ::chmod(dde::RunDirectory(prefix_.Prefix()).c_str(), 0755);
  dde::ProgmanLink link = StartAndConnect();
  EXPECT_EQ(ModeOf(dde::RunDirectory(prefix_.Prefix())), 0700u);
  ::chmod(dde::RunDirectory(prefix_.Prefix()).c_str(), 0755);
  // The mode alone makes FindProgman say no, although `progman` was reachable a moment before.
  EXPECT_FALSE(dde::FindProgman(prefix_.Prefix()));
}

}  // namespace
}  // namespace platform::progman
