#include "platform/dde/dde_client.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>

namespace platform::dde {
namespace {

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dde-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(DdeProtocol, RequestLines) {
  EXPECT_EQ(EncodeRequest(RequestKind::Execute, "[CreateGroup(A, (b))]"), "EXECUTE [CreateGroup(A, (b))]\n");
  EXPECT_EQ(EncodeRequest(RequestKind::Hide), "HIDE\n");
  EXPECT_EQ(EncodeRequest(RequestKind::Execute, "a\nb"), std::nullopt);
  EXPECT_EQ(EncodeRequest(RequestKind::Execute, std::string_view("a\0b", 3)), std::nullopt);
  EXPECT_EQ(EncodeRequest(RequestKind::Unknown), std::nullopt);

  const Request execute = ParseRequestLine("EXECUTE [AddItem(a, b)]\r");
  EXPECT_EQ(execute.kind, RequestKind::Execute);
  EXPECT_EQ(execute.payload, "[AddItem(a, b)]");
  EXPECT_EQ(ParseRequestLine("PING").kind, RequestKind::Ping);
  EXPECT_EQ(ParseRequestLine("SHOW").kind, RequestKind::Show);
  EXPECT_EQ(ParseRequestLine("SHOW now").kind, RequestKind::Unknown);
  EXPECT_EQ(ParseRequestLine("execute x").kind, RequestKind::Unknown);
  EXPECT_EQ(ParseRequestLine("").kind, RequestKind::Unknown);
}

TEST(DdeProtocol, PrivateDirectory) {
  TemporaryDirectory dir;
  const std::filesystem::path run = dir.Path() / "prefix" / "run";
  EXPECT_FALSE(IsPrivateDirectory(run));
  ASSERT_TRUE(MakePrivateDirectory(run));
  EXPECT_TRUE(IsPrivateDirectory(run));
  ::chmod(run.c_str(), 0755);
  EXPECT_FALSE(IsPrivateDirectory(run));
  ASSERT_TRUE(MakePrivateDirectory(run));
  EXPECT_EQ(std::filesystem::status(run).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  std::filesystem::create_directory_symlink(run, dir.Path() / "link");
  std::string error;
  EXPECT_FALSE(MakePrivateDirectory(dir.Path() / "link", &error));
  EXPECT_FALSE(IsPrivateDirectory(dir.Path() / "link"));
  EXPECT_NE(error, "");
}

TEST(DdeClient, NothingIsFoundWhereNoProgmanRuns) {
  TemporaryDirectory dir;
  EXPECT_FALSE(FindProgman(dir.Path()));
  ASSERT_TRUE(MakePrivateDirectory(RunDirectory(dir.Path())));
  EXPECT_FALSE(FindProgman(dir.Path()));
  // A socket file left behind by an ended `progman` is not a running one.
  std::ofstream(ProgmanSocketPath(dir.Path())) << "";
  EXPECT_FALSE(ProgmanLink::Connect(dir.Path()).has_value());
}

TEST(DdeClient, StartingAProgramThatCannotRunGivesAnErrorCodeBelow32) {
  TemporaryDirectory dir;
  EXPECT_EQ(StartProgman(dir.Path() / "absent", dir.Path()).code, 2);
  EXPECT_EQ(StartProgman("varnholt-no-such-program", dir.Path()).code, 2);
  const std::filesystem::path plain = dir.Path() / "plain";
  std::ofstream(plain) << "not a program";
  EXPECT_EQ(StartProgman(plain, dir.Path()).code, 5);
  std::filesystem::permissions(plain, std::filesystem::perms::owner_all);
  const StartResult notAProgram = StartProgman(plain, dir.Path());
  EXPECT_EQ(notAProgram.code, 11) << std::strerror(notAProgram.error);
  EXPECT_EQ(StartProgman(dir.Path(), dir.Path()).code, 5);
}

TEST(DdeClient, AProgramThatStartsButNeverAnswersIsNotFound) {
  TemporaryDirectory dir;
  const StartResult started = StartProgman("true", dir.Path());
  EXPECT_GE(started.code, 32);
  EXPECT_GT(started.pid, 0);
  EXPECT_FALSE(FindProgman(dir.Path()));
}

}  // namespace
}  // namespace platform::dde
