#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/core/script_store.h"
#include "installer/engine/installer.h"
#include "installer/engine/tests/fake_ui.h"
#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/split_file.h"
#include "installer/support/file_ops.h"
#include "platform/dos/tests/dos_test_prefix.h"

namespace installer::engine::testing {

// A temporary machine (drives of dos_test_prefix.h), a fake UI, and helpers for scripts,
// distribution disks and the installed tree. Distribution disks are C:\DISK1, C:\DISK2 and A:\.
class EngineTest : public ::testing::Test {
 protected:
  using Made = platform::dos::testing::TempPrefix::Made;
  // Made::Private: the machine is only handed to what the test builds, never made current.
  explicit EngineTest(Made made = Made::Current) : prefix("", made) {}

  void SetUp() override {
    UseInstallerStrings();
    ::unsetenv("VARNHOLT_TEST_HOOK_LOG");
    ::unsetenv("VARNHOLT_TEST_HOOK_RESULTS");
    ::unsetenv("VARNHOLT_TEST_HOOK_DEST");
    std::filesystem::create_directories(prefix.c() / "DISK1");
    std::filesystem::create_directories(prefix.c() / "DISK2");
  }

  platform::dos::Machine& machine() const { return prefix.machine(); }

  std::filesystem::path Host(const std::string& dosPath) const {
    auto r = machine().Resolve(dosPath);
    EXPECT_TRUE(r.ok()) << dosPath;
    return r.value.host;
  }

  // Writes the script scrambled, with CR LF line ends, as C:\DISK1\INSTALL.INF unless told.
  void WriteScript(const std::string& text, const std::string& dosPath = "C:\\DISK1\\INSTALL.INF") {
    std::string bytes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) bytes += line + "\r\n";
    for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ kScriptKey);
    WriteHost(HostForWrite(dosPath), bytes);
  }

  static void WriteHost(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  void WriteDos(const std::string& dosPath, const std::string& content) { WriteHost(HostForWrite(dosPath), content); }
  // The host path of a file to be made; its DOS directory is created first.
  std::filesystem::path HostForWrite(const std::string& dosPath) const {
    std::string dir = dosPath.substr(0, dosPath.find_last_of('\\'));
    if (dir.size() > 2) {
      EXPECT_EQ(BuildDirPath(machine(), dir), 0) << dir;
    }
    return Host(dosPath);
  }

  std::string ReadDos(const std::string& dosPath) const {
    std::ifstream in(Host(dosPath), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool ExistsDos(const std::string& dosPath) const {
    auto r = machine().Resolve(dosPath);
    return r.ok() && r.value.exists;
  }
  // The file's lines without their CR LF.
  std::vector<std::string> LinesDos(const std::string& dosPath) const {
    std::vector<std::string> lines;
    std::string text = ReadDos(dosPath);
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // Deterministic file content of a given size.
  static std::string Content(const std::string& seed, std::size_t size) {
    std::string text;
    while (text.size() < size) text += seed + " " + std::to_string(text.size()) + "\n";
    text.resize(size);
    return text;
  }

  // Writes a compressed distribution file holding content under the stored name.
  void WriteCompressed(const std::string& dosPath, const std::string& content, const std::string& storedName) {
    auto plain = prefix.root() / "plain.tmp";
    WriteHost(plain, content);
    ASSERT_EQ(installer::formats::host::CompressFile(plain, HostForWrite(dosPath), storedName), 0);
    std::filesystem::remove(plain);
  }

  // Splits content into pieces of pieceSize bytes named after firstPiece, piece n in dirs[n].
  void WriteSplit(const std::vector<std::string>& dosDirs, const std::string& firstPiece, const std::string& content,
                  const std::string& storedName, std::uint64_t pieceSize) {
    auto plain = prefix.root() / "split.tmp";
    WriteHost(plain, content);
    installer::formats::host::SplitOptions options;
    options.pieceSize = pieceSize;
    options.storedName = storedName;
    for (const auto& d : dosDirs) options.disks.push_back(Host(d));
    ASSERT_EQ(installer::formats::host::SplitFile(plain, Host(dosDirs[0]) / firstPiece, options, nullptr), 0);
    std::filesystem::remove(plain);
  }

  // Sets the file's modification time (seconds after an arbitrary fixed moment).
  void SetAge(const std::string& dosPath, int secondsAfter) {
    auto t = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30) +
             std::chrono::seconds(secondsAfter);
    std::filesystem::last_write_time(Host(dosPath), t);
  }

  // Starts in C:\DISK1 with the given command line.
  bool Start(const std::string& commandLine = "") { return StartOf(installer, commandLine); }
  bool StartOf(Installer& which, const std::string& commandLine = "") {
    machine().SetCurrentDrive('C');
    machine().ChangeDirectory("C:\\DISK1");
    return which.Start(commandLine);
  }

  platform::dos::testing::TempPrefix prefix;
  FakeUi ui;
  Installer installer{machine(), ui};
};

}  // namespace installer::engine::testing
