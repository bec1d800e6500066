#include "installer/engine/tests/engine_fixture.h"

namespace installer::engine::testing {
namespace {

TEST_F(EngineTest, StartsFromInstallInfInTheCurrentDirectory) {
  WriteScript("[APPLICATION]\nVERSION=2.0\nTITLE=Demo Setup\nNAME=Demo\nDIRECTORY=C:\\DEMO\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(installer.Caption(), "Demo Setup");
  EXPECT_EQ(installer.ProductName(), "Demo");
  EXPECT_EQ(installer.DestDir(), "c:\\demo");
  EXPECT_EQ(installer.SourcePath(), "c:\\disk1");
  EXPECT_TRUE(ui.errors.empty());
}

}  // namespace
}  // namespace installer::engine::testing
