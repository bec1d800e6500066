/*
 * Exercises the DDE wire format, the private run directory, the search for and start of `progman`,
 * and the local listener. Tests that touch the disk work in a ScratchDir of their own. Parts that
 * need a second user run only as root, because only root can give a folder away or switch to
 * another uid; elsewhere they are passed over silently.
 */
#include "platform/dde/dde_client.h"
#include "platform/dde/local_listener.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

#include "tests/support/scratch_dir.h"

namespace platform::dde {
namespace {

using test_support::ScratchDir;

TEST(DdeProtocol, RequestLines) {
  EXPECT_EQ(EncodeRequest(RequestKind::Execute, "[CreateGroup(A, (b))]"), "EXECUTE [CreateGroup(A, (b))]\n");
  EXPECT_EQ(EncodeRequest(RequestKind::Hide), "HIDE\n");
  // A line break would end the request early and leave \"b\" to be read as a second one.
  EXPECT_EQ(EncodeRequest(RequestKind::Execute, "a\nb"), std::nullopt);
  // The explicit length 3 keeps the NUL in the view; built from the bare literal, it would end
  // after \"a\".
  EXPECT_EQ(EncodeRequest(RequestKind::Execute, std::string_view("a\0b", 3)), std::nullopt);
  EXPECT_EQ(EncodeRequest(RequestKind::Unknown), std::nullopt);

  // The carriage return is dropped, while the comma, blanks and brackets of the payload come
  // through untouched.
  const Request execute = ParseRequestLine("EXECUTE [AddItem(a, b)]\r");
  EXPECT_EQ(execute.kind, RequestKind::Execute);
  EXPECT_EQ(execute.payload, "[AddItem(a, b)]");
  EXPECT_EQ(ParseRequestLine("PING").kind, RequestKind::Ping);
  EXPECT_EQ(ParseRequestLine("SHOW").kind, RequestKind::Show);
  // A verb that takes no payload is not recognised with one, and verbs are case-sensitive.
  EXPECT_EQ(ParseRequestLine("SHOW now").kind, RequestKind::Unknown);
  EXPECT_EQ(ParseRequestLine("execute x").kind, RequestKind::Unknown);
  EXPECT_EQ(ParseRequestLine("").kind, RequestKind::Unknown);

  EXPECT_EQ(EncodeRequest(RequestKind::List, "Tools, (x)"), "LIST Tools, (x)\n");
  // A listing needs a group name, so an empty one is refused when encoding and a bare LIST when
  // parsing.
  EXPECT_EQ(EncodeRequest(RequestKind::List, ""), std::nullopt);
  const Request list = ParseRequestLine("LIST Tools, (x)");
  EXPECT_EQ(list.kind, RequestKind::List);
  EXPECT_EQ(list.payload, "Tools, (x)");
  EXPECT_EQ(ParseRequestLine("LIST").kind, RequestKind::Unknown);
}

TEST(DdeProtocol, ListingsCarryAnyText) {
  // Covers each kind of byte that needs escaping, the first item travelling as \"Remove 100%25\"
  // and \"a%09b\", and an empty name and an empty command line, which must still take up their
  // fields so that the pairs stay aligned.
  const std::vector<ListedItem> items = {{"Remove 100%", "a\tb"}, {"", "c\r\n"}, {"x [y]", ""}};
  const std::string line = EncodeListing(items);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(DecodeListing(line), items);
  EXPECT_EQ(DecodeListing("OK"), std::vector<ListedItem>{});
  // In turn: another reply, a longer word that starts with OK, a name without its command line, an
  // escape cut short by the TAB, and an escape that is not hexadecimal.
  for (const char* bad : {"FAIL", "OKAY", "OK\tname", "OK\tbad%4\tx", "OK\t%zz\tx"})
    EXPECT_EQ(DecodeListing(bad), std::nullopt) << bad;
}

TEST(DdeProtocol, PrivateDirectory) {
  const ScratchDir dir("dde-test-");
  const std::filesystem::path run = dir.path() / "prefix" / "run";
  EXPECT_FALSE(IsPrivateDirectory(run));
  ASSERT_TRUE(MakePrivateDirectory(run));
  EXPECT_TRUE(IsPrivateDirectory(run));
  ::chmod(run.c_str(), 0755);
  // Mode 0755 lets others look but not write, so the next call may tighten it to exactly 0700.
  EXPECT_FALSE(IsPrivateDirectory(run));
  ASSERT_TRUE(MakePrivateDirectory(run));
  EXPECT_EQ(std::filesystem::status(run).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  // A folder others could write to may hold their files already: refused, not tightened.
  for (const mode_t open : {0770, 0703}) {
    ::chmod(run.c_str(), open);
    std::string error;
    EXPECT_FALSE(MakePrivateDirectory(run, &error)) << std::oct << open;
    EXPECT_NE(error.find("writable by group or others"), std::string::npos);
  }
  ::chmod(run.c_str(), 0700);
  if (::geteuid() == 0) {  // another user's folder, made as root
    ASSERT_EQ(::chown(run.c_str(), 12345, 12345), 0);
    EXPECT_FALSE(MakePrivateDirectory(run));
    EXPECT_FALSE(IsPrivateDirectory(run));
  }

  std::filesystem::create_directory_symlink(run, dir.path() / "link");
  std::string error;
  EXPECT_FALSE(MakePrivateDirectory(dir.path() / "link", &error));
  EXPECT_FALSE(IsPrivateDirectory(dir.path() / "link"));
  EXPECT_NE(error, "");
}

TEST(DdeClient, NothingIsFoundWhereNoProgmanRuns) {
  const ScratchDir dir("dde-test-");
  EXPECT_FALSE(FindProgman(dir.path()));
  ASSERT_TRUE(MakePrivateDirectory(RunDirectory(dir.path())));
  EXPECT_FALSE(FindProgman(dir.path()));
  // A socket file left behind by an ended `progman` is not a running one.
  std::ofstream(ProgmanSocketPath(dir.path())) << "";
  // The file is there but nothing listens behind it, so connecting has to fail.
  EXPECT_FALSE(ProgmanLink::Connect(dir.path()).has_value());
}

TEST(DdeClient, StartingAProgramThatCannotRunGivesAnErrorCodeBelow32) {
  const ScratchDir dir("dde-test-");
  // Absent programs give 2 both for a full path and for a bare name.
  EXPECT_EQ(StartProgman(dir.path() / "absent", dir.path()).code, 2);
  EXPECT_EQ(StartProgman("varnholt-no-such-program", dir.path()).code, 2);
  const std::filesystem::path plain = dir.path() / "plain";
  std::ofstream(plain) << "not a program";
  // Still without an execute bit, which stops even root, hence 5; once the bit is set below, the
  // content is what fails and the code becomes 11.
  EXPECT_EQ(StartProgman(plain, dir.path()).code, 5);
  std::filesystem::permissions(plain, std::filesystem::perms::owner_all);
  const StartResult notAProgram = StartProgman(plain, dir.path());
  EXPECT_EQ(notAProgram.code, 11) << std::strerror(notAProgram.error);
  EXPECT_EQ(StartProgman(dir.path(), dir.path()).code, 5);
}

TEST(DdeClient, AProgramThatStartsButNeverAnswersIsNotFound) {
  const ScratchDir dir("dde-test-");
  // `true` exits at once without making a socket: the start itself counts as a success, with a
  // code of 32 or more, yet there is nothing to find.
  const StartResult started = StartProgman("true", dir.path());
  EXPECT_GE(started.code, 32);
  EXPECT_GT(started.pid, 0);
  EXPECT_FALSE(FindProgman(dir.path()));
}

int ConnectTo(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Gives up after five seconds, so a connection that never arrives fails the test instead of
// hanging it.
bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1;
}

TEST(LocalListener, HearsOnlyTheUsersOwnProcesses) {
  const ScratchDir dir("dde-test-");
  const std::filesystem::path path = dir.path() / "test.sock";
  std::optional<LocalListener> listener = LocalListener::Listen(path);
  ASSERT_TRUE(listener);
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  // With no connection queued, the non-blocking listener must report EAGAIN at once.
  EXPECT_EQ(listener->Accept().error, EAGAIN);

  const int own = ConnectTo(path);
  ASSERT_GE(own, 0);
  ASSERT_TRUE(WaitReadable(listener->Descriptor()));
  const LocalListener::Accepted accepted = listener->Accept();
  EXPECT_TRUE(accepted.fd.valid());
  EXPECT_EQ(PeerUid(accepted.fd.get()), ::geteuid());
  ::close(own);

  if (::geteuid() == 0) {  // a process of another user, made by root, gets through the modes
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(path.c_str(), 0666);
    const pid_t child = ::fork();
    if (child == 0) {
      // The group goes first, since after setuid the process may no longer change it. Exit codes 3
      // and 4 tell a failed switch from a failed connect. _exit skips destructors, so the child's
      // copy of the listener does not unlink the socket file.
      if (::setgid(12345) != 0 || ::setuid(12345) != 0) _exit(3);
      const int fd = ConnectTo(path);
      if (fd < 0) _exit(4);
      char byte;
      // Blocks until the listener closes its end, when read returns 0.
      while (::read(fd, &byte, 1) > 0) {
      }
      _exit(0);  // the listener closed the connection
    }
    ASSERT_TRUE(WaitReadable(listener->Descriptor()));
    // Accept closes the foreign connection, finds the queue empty and returns no descriptor; that
    // close also lets the child finish, which waitpid below depends on.
    EXPECT_FALSE(listener->Accept().fd.valid());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // Destroying the listener must take its socket file along.
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace platform::dde
