#include "platform/dos/dos_path_rules.h"

#include <gtest/gtest.h>

namespace {

using platform::dos::ApplicationDirectoryProblem;
using platform::dos::NewFolderNameProblem;
using platform::dos::ProposedDirectory;

// Each refusal names its own cause; case never matters.
TEST(DosPathRules, NewFolderNamesAndTheirCauses) {
  struct Case {
    std::string name;
    std::string problem;  // empty: accepted
  };
  const Case cases[] = {
      {"kettle", ""},
      {"KETTLE", ""},
      {"Kettle.Bin", ""},
      {"abcdefgh.xyz", ""},
      {"My Calc", "holds a space"},
      {"X,Y", "holds the character \",\""},
      {"A\"B", "holds the character \"\"\""},
      {"kettlebrew", "longer than 8.3"},
      {"tea.leaf", "longer than 8.3"},
      {"a.b.c", "more than one dot"},
      {".cfg", "nothing before its dot"},
      {"..", "names no new folder"},
  };
  for (const Case& c : cases) {
    const std::string problem = NewFolderNameProblem(c.name);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "") << c.name;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
  }
}

TEST(DosPathRules, ApplicationDirectories) {
  EXPECT_EQ(ApplicationDirectoryProblem("C:\\APPS\\KETTLE"), "");
  EXPECT_EQ(ApplicationDirectoryProblem("c:\\apps\\kettle\\"), "");
  EXPECT_NE(ApplicationDirectoryProblem("C:\\").find("drive root C:\\ cannot hold an application"), std::string::npos);
  EXPECT_NE(ApplicationDirectoryProblem("c:").find("drive root C:\\"), std::string::npos);
  EXPECT_NE(ApplicationDirectoryProblem("KETTLE").find("names no drive"), std::string::npos);
  EXPECT_NE(ApplicationDirectoryProblem("C:\\PROGRAM FILES\\KETTLE").find("\"PROGRAM FILES\" holds a space"),
            std::string::npos);
}

// A DIRECTORY without a drive is a folder of C:'s root, not of the disk the installer runs from.
TEST(DosPathRules, ProposedDirectoryGetsADrive) {
  EXPECT_EQ(ProposedDirectory("TABULON"), "c:\\TABULON");
  EXPECT_EQ(ProposedDirectory("\\APPS\\TABULON"), "c:\\APPS\\TABULON");
  EXPECT_EQ(ProposedDirectory("D:\\TABULON"), "D:\\TABULON");
  EXPECT_EQ(ProposedDirectory(""), "");
}

}  // namespace
