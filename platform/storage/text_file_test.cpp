/*
 * Checks TextFile on real files: line ends come out as CR LF, and failures show up as errno
 * values.
 */
#include "platform/storage/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "fixture/test_support.h"

namespace platform {
namespace {

TEST(TextFile, StoresLineEndsAsCarriageReturnLineFeed) {
  const std::string path = (fixture::FreshTestFolder("text_file") / "text.txt").string();
  TextFile file;
  ASSERT_TRUE(file.Create(path));
  ASSERT_TRUE(file.Write("one\ntwo"));
  // Each bare newline becomes CR LF, including when a call holds nothing else.
  ASSERT_TRUE(file.Write("\n\n"));
  ASSERT_TRUE(file.Close());
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "one\r\ntwo\r\n\r\n");
}

TEST(TextFile, ReportsCreateAndWriteFailures) {
  TextFile missing;
  EXPECT_FALSE(missing.Create("/nonexistent-dir/map.txt"));
  EXPECT_EQ(missing.error(), ENOENT);

  TextFile full;
  // /dev/full opens, but writes to it fail with ENOSPC. Write only buffers this short text, so the
  // failure shows up at Close.
  ASSERT_TRUE(full.Create("/dev/full"));
  full.Write("some text\n");
  EXPECT_FALSE(full.Close());
  EXPECT_EQ(full.error(), ENOSPC);
}

}  // namespace
}  // namespace platform
