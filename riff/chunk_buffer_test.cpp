#include "riff/chunk_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/storage/memory_storage.h"
#include "riff/riff_file.h"

namespace riff {
namespace {

TEST(ChunkBuffer, ReserveAllocatesExactlyAndReusesLargeEnoughStorage) {
  ChunkBuffer buffer;
  ASSERT_TRUE(buffer.Reserve(0, false));
  EXPECT_EQ(buffer.Capacity(), 256u);
  EXPECT_EQ(buffer.Length(), 256u);

  ASSERT_TRUE(buffer.Reserve(1000, false));
  const uint8_t* storage = buffer.Data();
  EXPECT_EQ(buffer.Capacity(), 1000u);
  // Room without content: reserve, then reserve nothing.
  ASSERT_TRUE(buffer.Reserve(0, false));
  EXPECT_EQ(buffer.Capacity(), 1000u);
  EXPECT_EQ(buffer.Length(), 0u);
  EXPECT_EQ(buffer.Cursor(), 0u);
  ASSERT_TRUE(buffer.Reserve(999, false));
  EXPECT_EQ(buffer.Data(), storage);
}

TEST(ChunkBuffer, SeekClampsToTheContent) {
  ChunkBuffer buffer;
  buffer.Reserve(20, false);
  struct Case {
    int64_t offset;
    int origin;
    int64_t expected;
  };
  for (const Case& c : {Case{-5, 0, 0}, Case{30, 0, 20}, Case{-4, 2, 16}, Case{3, 1, 19},
                        Case{7, 0, 7}, Case{-100, 1, 0}}) {
    EXPECT_EQ(buffer.Seek(c.offset, c.origin), c.expected) << c.offset << "," << c.origin;
  }
  ChunkBuffer empty;
  EXPECT_EQ(empty.Seek(10, 0), 0);
}

TEST(ChunkBuffer, ReadStopsAtTheEndAndWriteGrowsKeepingContent) {
  ChunkBuffer buffer;
  buffer.Write("0123456789", 10);
  EXPECT_EQ(buffer.Length(), 10u);
  buffer.Seek(-3, 2);
  char out[10];
  EXPECT_EQ(buffer.Read(out, 10), 3u);
  EXPECT_EQ(std::memcmp(out, "789", 3), 0);
  EXPECT_EQ(buffer.Read(out, 10), 0u);
  EXPECT_EQ(buffer.Write("ab", 2), 2u);
  EXPECT_EQ(buffer.Length(), 12u);
  EXPECT_EQ(buffer.Cursor(), 12u);
  EXPECT_EQ(std::memcmp(buffer.Data(), "0123456789ab", 12), 0);
}

// A frame of 300,000 tiny segments once took quadratic time, because every
// write that passed the end grew the storage to exactly the new length.
TEST(ChunkBuffer, ManySmallWritesGrowTheStorageGeometrically) {
  ChunkBuffer buffer;
  int reallocations = 0;
  const uint8_t* storage = nullptr;
  for (int i = 0; i < 300000; ++i) {
    buffer.Write("\xFF\xFE\x00\x02", 4);
    if (buffer.Data() != storage) ++reallocations;
    storage = buffer.Data();
  }
  EXPECT_EQ(buffer.Length(), 1200000u);
  EXPECT_LE(reallocations, 20);
  EXPECT_EQ(buffer.Data()[1199996], 0xFF);
}

TEST(ChunkBuffer, LoadChunkAllocatesByTheBytesReadNotByTheClaim) {
  std::vector<uint8_t> data(1024, 0x5A);
  RiffFile file;
  ASSERT_TRUE(file.Open(std::make_unique<platform::MemoryStorage>(&data), OpenMode::kRead));
  file.Seek(1000, 0);
  ChunkBuffer buffer;
  // A 60 MiB claim in a 1 KiB file: the load fails with the 24 bytes there are.
  EXPECT_FALSE(buffer.LoadChunk(file, 60u << 20));
  EXPECT_EQ(buffer.Length(), 24u);
  EXPECT_LE(buffer.Capacity(), 256u);

  file.Seek(0, 0);
  EXPECT_TRUE(buffer.LoadChunk(file, 100));
  EXPECT_EQ(buffer.Length(), 100u);
  EXPECT_EQ(buffer.Cursor(), 0u);
  EXPECT_EQ(file.Position(), 100);

  // Past the bound nothing is read at all, however much the file holds.
  data.assign(ChunkBuffer::kLargestLoad + 16, 0);
  RiffFile large;
  ASSERT_TRUE(large.Open(std::make_unique<platform::MemoryStorage>(&data), OpenMode::kRead));
  EXPECT_FALSE(buffer.LoadChunk(large, ChunkBuffer::kLargestLoad + 1));
  EXPECT_EQ(buffer.Length(), 0u);
  EXPECT_EQ(large.Position(), 0);
  EXPECT_TRUE(buffer.LoadChunk(large, ChunkBuffer::kLargestLoad));
  EXPECT_EQ(buffer.Length(), ChunkBuffer::kLargestLoad);
}

// A view shows the file's bytes in place, a claim past the end as far as
// the file goes; writing into the buffer makes it a copy of its own, and the
// next reads of the file see the file's bytes, not the buffer's.
TEST(ChunkBuffer, AViewIsTheFilesBytesUntilTheBufferIsWritten) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 199);
  RiffFile file;
  ASSERT_TRUE(file.Open(std::make_unique<platform::MemoryStorage>(&data), OpenMode::kRead));
  ChunkBuffer buffer;
  file.Seek(100, 0);
  ASSERT_TRUE(buffer.ViewChunk(file, 1000));
  EXPECT_TRUE(buffer.IsView());
  EXPECT_EQ(buffer.Length(), 1000u);
  EXPECT_EQ(std::memcmp(buffer.Data(), data.data() + 100, 1000), 0);
  EXPECT_EQ(file.Position(), 1100);

  buffer.Seek(0, 2);
  buffer.Write("xy", 2);
  EXPECT_FALSE(buffer.IsView());
  EXPECT_EQ(buffer.Length(), 1002u);
  EXPECT_EQ(std::memcmp(buffer.Data(), data.data() + 100, 1000), 0);
  uint8_t again[4];
  file.Seek(1100, 0);
  ASSERT_EQ(file.Read(again, 4), 4);
  EXPECT_EQ(std::memcmp(again, data.data() + 1100, 4), 0);

  file.Seek(4900, 0);
  EXPECT_FALSE(buffer.ViewChunk(file, 60u << 20));
  EXPECT_EQ(buffer.Length(), 100u);
  EXPECT_FALSE(buffer.ViewChunk(file, ChunkBuffer::kLargestLoad + 1));
  EXPECT_EQ(buffer.Length(), 0u);
}

// The marker search steps through the data many bytes at a time; a marker
// at any offset, behind stuffed FF 00 pairs and FF FF fill, is found where it is.
TEST(ChunkBuffer, FindMarkerFindsTheFirstMarkerAtEveryOffset) {
  for (size_t at = 0; at < 100; ++at) {
    ChunkBuffer buffer;
    std::vector<uint8_t> bytes(101, 0x5A);
    for (size_t i = 0; i + 1 < bytes.size(); i += 7) {
      bytes[i] = 0xFF;
      bytes[i + 1] = i % 2 ? 0x00 : 0xFF;  // stuffing, or fill before a non-marker
    }
    bytes[at] = 0xFF;
    bytes[at + 1] = 0xD9;
    if (at + 2 < bytes.size()) bytes[at + 2] = 0x00;
    buffer.Write(bytes.data(), bytes.size());
    buffer.Seek(0, 0);
    // A fill byte 0xFF right before the marker is not a marker of its own.
    const int64_t found = buffer.FindMarker(0);
    EXPECT_TRUE(found == static_cast<int64_t>(at) ||
                (found + 1 == static_cast<int64_t>(at) && bytes[at - 1] == 0xFF))
        << at << " found " << found;
  }
}

}  // namespace
}  // namespace riff
