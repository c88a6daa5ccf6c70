/*
 * Checks PrefixedStorage over a MemoryStorage: reads from every offset 0 to 8 with counts 0 to 9
 * against the joined bytes, a refused negative offset and write, and a `from_` past the end of the
 * rest.
 */
#include "platform/storage/prefixed_storage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/storage/memory_storage.h"

namespace platform {
namespace {

// Reads that start in the prefix, cross into the rest, start in the rest or
// run past the end all see prefix + rest[from..].
TEST(PrefixedStorageTest, ShowsThePrefixThenTheRestFromItsOffset) {
  std::vector<uint8_t> rest = {10, 11, 12, 13, 14, 15};
  PrefixedStorage storage({1, 2, 3}, std::make_unique<MemoryStorage>(&rest), 2);
  const std::vector<uint8_t> whole = {1, 2, 3, 12, 13, 14, 15};
  ASSERT_EQ(storage.Size(), static_cast<int64_t>(whole.size()));
  for (int64_t offset = 0; offset <= 8; ++offset) {
    for (size_t count = 0; count <= 9; ++count) {
      std::vector<uint8_t> got(count, 0xEE);
      const int64_t n = storage.ReadAt(offset, got.data(), count);
      // The count is clamped to what is left of the 7 joined bytes and is never negative. Offset 5
      // with count 4 gives 2, and offset 8 gives 0.
      const int64_t expected =
          std::max<int64_t>(0, std::min<int64_t>(static_cast<int64_t>(count),
                                                 static_cast<int64_t>(whole.size()) - offset));
      ASSERT_EQ(n, expected) << offset << " " << count;
      for (int64_t i = 0; i < n; ++i) EXPECT_EQ(got[i], whole[offset + i]);
    }
  }
  EXPECT_EQ(storage.ReadAt(-1, rest.data(), 1), -EINVAL);
  EXPECT_EQ(storage.WriteAt(0, rest.data(), 1), -EBADF);
  // The refused read and write both point at `rest`, which must still hold its bytes unchanged.
  EXPECT_EQ(rest, (std::vector<uint8_t>{10, 11, 12, 13, 14, 15}));
}

TEST(PrefixedStorageTest, AnOffsetPastTheRestLeavesThePrefixAlone) {
  std::vector<uint8_t> rest = {10, 11};
  PrefixedStorage storage({1, 2}, std::make_unique<MemoryStorage>(&rest), 5);
  // Starting at 5 lies beyond the rest's 2 bytes, so only the prefix counts, and a read of 4 gives
  // 2.
  EXPECT_EQ(storage.Size(), 2);
  uint8_t got[4] = {};
  EXPECT_EQ(storage.ReadAt(0, got, 4), 2);
}

}  // namespace
}  // namespace platform
