/*
 * Checks that jobs queued with Add are handed back by Take, which looks them up by source path and
 * stored name, whatever order they were queued in. The first test fills the pool, starts two
 * workers and then collects; the second leaves Start out, and the third drops the pool with work
 * still open. Packed files are expanded again and compared with their sources, so the check goes
 * further than the result code.
 */
#include "tools/varnholt-prep/compression_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/support/formats/compressed_file.h"
#include "installer/support/formats/tests/file_helpers.h"
#include "installer/support/formats/tests/test_data.h"

namespace installer::prep {
namespace {

namespace fs = std::filesystem;
using formats::test::ReadBytes;
using test_support::ScratchDir;
using formats::test::WriteBytes;

// Results come back whatever the order of asking, one per queued job, with the failure of a job
// as its code; a job nobody queued is not there.
TEST(CompressionPool, EachJobIsTakenOnceWithItsOwnResult) {
  ScratchDir dir;
  for (int i = 0; i < 6; ++i) {
    WriteBytes(dir / ("s" + std::to_string(i)), formats::test::MixedData(30000 + 1000 * i, i));
  }
  CompressionPool pool;
  for (int i = 0; i < 6; ++i)
    pool.Add(dir / ("s" + std::to_string(i)), dir / ("p" + std::to_string(i)), "S.TXT");
  // The same source and name are queued a second time with another target: the first Take for s2
  // gives p2, the second gives again, and the third finds nothing.
  pool.Add(dir / "s2", dir / "again", "S.TXT");
  pool.Add(dir / "missing", dir / "none", "M.TXT");
  pool.Start(2);

  // A known source under another stored name is no match, and asking must not use up the job for
  // s1, which the loop below still collects.
  EXPECT_FALSE(pool.Take(dir / "s1", "OTHER.TXT"));
  for (int i = 5; i >= 0; --i) {
    auto result = pool.Take(dir / ("s" + std::to_string(i)), "S.TXT");
    ASSERT_TRUE(result) << i;
    EXPECT_EQ(result->code, formats::kOk);
    EXPECT_EQ(result->packed, dir / ("p" + std::to_string(i)));
    ASSERT_EQ(formats::host::ExpandFile(result->packed, dir / "out"), formats::kOk);
    EXPECT_EQ(ReadBytes(dir / "out"), ReadBytes(dir / ("s" + std::to_string(i)))) << i;
  }
  auto second = pool.Take(dir / "s2", "S.TXT");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->packed, dir / "again");
  EXPECT_FALSE(pool.Take(dir / "s2", "S.TXT"));
  auto missing = pool.Take(dir / "missing", "M.TXT");
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->code, formats::kOk);
}

TEST(CompressionPool, WithoutWorkersTheAskingThreadCompresses) {
  ScratchDir dir;
  WriteBytes(dir / "s", formats::test::MixedData(5000, 1));
  CompressionPool pool;
  pool.Add(dir / "s", dir / "p", "S.TXT");
  auto result = pool.Take(dir / "s", "S.TXT");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, formats::kOk);
  EXPECT_TRUE(fs::exists(dir / "p"));
}

TEST(CompressionPool, DroppingAPoolWithOpenJobsWaitsForTheRunningOnes) {
  ScratchDir dir;
  WriteBytes(dir / "s", formats::test::MixedData(200000, 2));
  {
    CompressionPool pool;
    for (int i = 0; i < 20; ++i) pool.Add(dir / "s", dir / ("p" + std::to_string(i)), "S.TXT");
    pool.Start(2);
  }
  // The pool was destroyed at the end of the block above, right after Start, so jobs may have been
  // running; no .part name may be left by now.
  for (const std::string& name : dir.Names())
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

}  // namespace
}  // namespace installer::prep
