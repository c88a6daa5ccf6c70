#include "platform/storage/mmio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture/test_support.h"
#include "platform/byte_order.h"
#include "platform/error_text.h"
#include "platform/storage/memory_storage.h"

namespace platform {
namespace {

HMMIO OpenMemory(std::vector<uint8_t>* data, int64_t capacity = INT64_MAX) {
  MMIOINFO info;
  info.storage = std::make_unique<MemoryStorage>(data, capacity);
  return mmioOpenA(nullptr, &info, MMIO_READWRITE);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(Mmio, DescendReadsHeaderAndTypeAndStopsAtShortHeaders) {
  // RIFF(12 bytes: "AVI " + one 4-byte chunk "abcd") then 5 stray bytes.
  std::vector<uint8_t> data = Bytes({'R', 'I', 'F', 'F', 12, 0, 0, 0, 'A', 'V', 'I', ' ', 'a',
                                     'b', 'c', 'd', 0,   0,  0, 0, 1, 2,   3,   4,   5});
  HMMIO h = OpenMemory(&data);
  ASSERT_NE(h, nullptr);
  MMCKINFO ck;
  ASSERT_EQ(mmioDescend(h, &ck, nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(ck.ckid, FourCC("RIFF"));
  EXPECT_EQ(ck.fccType, FourCC("AVI "));
  EXPECT_EQ(ck.cksize, 12u);
  EXPECT_EQ(ck.dataOffset, 8);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_FROM_CURRENT), 12);
  ASSERT_EQ(mmioDescend(h, &ck, nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(ck.ckid, FourCC("abcd"));
  EXPECT_EQ(ck.fccType, FourCC());
  EXPECT_EQ(ck.dataOffset, 20);
  ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_FROM_CURRENT), 20);
  // Five bytes left: no header.
  EXPECT_NE(mmioDescend(h, &ck, nullptr, 0), MMSYSERR_NOERROR);
  mmioSeek(h, 0, SEEK_FROM_END);
  EXPECT_NE(mmioDescend(h, &ck, nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

TEST(Mmio, AscendOfReadChunkOnlyMovesAndRoundsOddSizesUp) {
  std::vector<uint8_t> data = Bytes({'o', 'd', 'd', '!', 3, 0, 0, 0, 7, 7, 7, 0});
  const std::vector<uint8_t> before = data;
  HMMIO h = OpenMemory(&data);
  MMCKINFO ck;
  ASSERT_EQ(mmioDescend(h, &ck, nullptr, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_FROM_CURRENT), 12);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(data, before);
}

TEST(Mmio, CreatedChunksGetTheirSizesFixedAndOddDataPadded) {
  std::vector<uint8_t> data;
  HMMIO h = OpenMemory(&data);
  MMCKINFO riff;
  riff.fccType = FourCC("WAVE");
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.dwFlags, MMIO_DIRTY);
  MMCKINFO leaf;
  leaf.ckid = FourCC("data");
  ASSERT_EQ(mmioCreateChunk(h, &leaf, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioWrite(h, "abc", 3), 3);
  ASSERT_EQ(mmioAscend(h, &leaf, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(leaf.cksize, 3u);
  EXPECT_EQ(leaf.dwFlags & MMIO_DIRTY, 0u);
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(data, Bytes({'R', 'I', 'F', 'F', 16, 0, 0, 0, 'W', 'A', 'V', 'E',
                         'd', 'a', 't', 'a', 3,  0, 0, 0, 'a', 'b', 'c', 0}));
}

TEST(Mmio, ManySmallChunksCostFewStorageWrites) {
  std::vector<uint8_t> data;
  int writes = 0;
  MMIOINFO info;
  info.storage = std::make_unique<MemoryStorage>(&data, INT64_MAX, &writes);
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READWRITE);
  for (int i = 0; i < 1000; ++i) {
    MMCKINFO ck;
    ck.ckid = FourCC("00dc");
    ASSERT_EQ(mmioCreateChunk(h, &ck, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(h, "0123456789", 10), 10);
    ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(data.size(), 18000u);
  EXPECT_LE(writes, 2);
  EXPECT_EQ(ReadLE32(data.data() + 18 * 999 + 4), 10u);
}

TEST(Mmio, LargeTransfersAndSeeksAcrossTheBufferKeepBytesExact) {
  std::vector<uint8_t> data;
  HMMIO h = OpenMemory(&data);
  std::vector<uint8_t> big(3 << 20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(mmioWrite(h, big.data(), 100), 100);
  ASSERT_EQ(mmioWrite(h, big.data() + 100, static_cast<int64_t>(big.size() - 100)),
            static_cast<int64_t>(big.size() - 100));
  // Patch a few bytes far back, then read everything again.
  ASSERT_EQ(mmioSeek(h, 10, SEEK_FROM_START), 10);
  ASSERT_EQ(mmioWrite(h, "\x01\x02", 2), 2);
  big[10] = 1;
  big[11] = 2;
  ASSERT_EQ(mmioSeek(h, 0, SEEK_FROM_START), 0);
  std::vector<uint8_t> back(big.size() + 10);
  EXPECT_EQ(mmioRead(h, back.data(), 5), 5);
  EXPECT_EQ(mmioRead(h, back.data() + 5, static_cast<int64_t>(back.size() - 5)),
            static_cast<int64_t>(big.size() - 5));
  back.resize(big.size());
  EXPECT_EQ(back, big);
  EXPECT_EQ(mmioSeek(h, -1, SEEK_FROM_START), -1);
  EXPECT_EQ(mmioSize(h), static_cast<int64_t>(big.size()));
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(data, big);
}

// A reader looks at the header after each chunk before it reads the chunk:
// every look and every read sees the file's bytes, up to its end, and bytes
// written but not yet stored are seen too.
TEST(Mmio, LooksAheadOfTheReaderSeeTheFilesBytes) {
  std::vector<uint8_t> data(10 * 50000 + 7);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 251);
  const std::vector<uint8_t> original = data;
  HMMIO h = OpenMemory(&data);
  std::vector<uint8_t> piece(50000);
  for (size_t at = 0; at < original.size(); at += piece.size()) {
    uint8_t header[12] = {};
    const size_t next = at + piece.size();
    const int64_t seen = mmioPeek(h, static_cast<int64_t>(next), header, sizeof header);
    const size_t expected =
        next < original.size() ? std::min<size_t>(12, original.size() - next) : 0;
    ASSERT_EQ(seen, static_cast<int64_t>(expected)) << at;
    EXPECT_TRUE(std::equal(header, header + expected, original.begin() + static_cast<long>(next)));
    const int64_t got = mmioRead(h, piece.data(), static_cast<int64_t>(piece.size()));
    const size_t want = std::min(piece.size(), original.size() - at);
    ASSERT_EQ(got, static_cast<int64_t>(want)) << at;
    EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + static_cast<long>(want),
                           original.begin() + static_cast<long>(at)))
        << at;
  }
  ASSERT_EQ(mmioSeek(h, 0, SEEK_FROM_START), 0);
  ASSERT_EQ(mmioWrite(h, "written", 7), 7);
  ASSERT_EQ(mmioSeek(h, 0, SEEK_FROM_START), 0);
  char back[7] = {};
  EXPECT_EQ(mmioPeek(h, 0, back, sizeof back), 7);
  EXPECT_EQ(std::string(back, sizeof back), "written");
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

TEST(Mmio, AFullDiskIsReportedNotSwallowed) {
  std::vector<uint8_t> data;
  HMMIO h = OpenMemory(&data, 100);
  std::vector<uint8_t> bytes(200, 0xAB);
  // Buffered: the write is accepted, the loss shows when the buffer goes out.
  ASSERT_EQ(mmioWrite(h, bytes.data(), 200), 200);
  int flushError = 0;
  EXPECT_NE(mmioFlush(h, &flushError), MMSYSERR_NOERROR);
  EXPECT_EQ(flushError, ENOSPC);
  int closeError = 0;
  EXPECT_EQ(mmioClose(h, 0, &closeError), MMIOERR_CANNOTCLOSE);
  EXPECT_EQ(closeError, ENOSPC);
}

TEST(Mmio, OpenFailuresSayWhy) {
  MMIOINFO info;
  EXPECT_EQ(mmioOpenA("/nonexistent-dir/x.avi", &info, MMIO_DENYWRITE), nullptr);
  EXPECT_EQ(info.wErrorRet, ENOENT);
  EXPECT_EQ(mmioOpenA("/", &info, MMIO_DENYWRITE), nullptr);
  EXPECT_EQ(info.wErrorRet, EISDIR);
  // A device is refused at once, never read from or waited on.
  EXPECT_EQ(mmioOpenA("/dev/zero", &info, MMIO_DENYWRITE), nullptr);
  EXPECT_EQ(info.wErrorRet, kErrorNotRegularFile);
}

// Past 4 GiB the messages once showed whatever errno an earlier call had
// left ("Inappropriate ioctl for device").
TEST(Mmio, AChunkPastFourGigabytesSaysSo) {
  std::vector<uint8_t> data;
  // Nothing past the first megabyte is ever stored (writes there fail).
  HMMIO h = OpenMemory(&data, 1 << 20);
  MMCKINFO chunk;
  chunk.ckid = FourCC("00dc");
  ASSERT_EQ(mmioCreateChunk(h, &chunk, 0), MMSYSERR_NOERROR);
  // Chunks begin anywhere; only a chunk's own size is bounded by 32 bits.
  ASSERT_EQ(mmioSeek(h, int64_t{5} << 30, SEEK_FROM_START), int64_t{5} << 30);
  int error = ENOTTY;
  EXPECT_NE(mmioAscend(h, &chunk, 0, &error), MMSYSERR_NOERROR);
  EXPECT_EQ(error, kErrorRiffTooLarge);
  MMCKINFO late;
  late.ckid = FourCC("01wb");
  EXPECT_EQ(mmioCreateChunk(h, &late, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(late.dataOffset, (int64_t{5} << 30) + 8);
  mmioClose(h, 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Frames larger than the buffer, each a chunk whose size is fixed after its
// bytes: the fixes land behind buffers already on their way to storage.
TEST(Mmio, ChunksAcrossManyBuffersComeOutExact) {
  std::vector<uint8_t> data;
  int writes = 0;
  MMIOINFO info;
  info.storage = std::make_unique<MemoryStorage>(&data, INT64_MAX, &writes);
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> expected;
  std::vector<uint8_t> payload(700 * 1024 + 3);
  for (int frame = 0; frame < 12; ++frame) {
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 13 + frame);
    const size_t size = payload.size() - static_cast<size_t>(frame % 3);
    MMCKINFO ck;
    ck.ckid = FourCC("00dc");
    ASSERT_EQ(mmioCreateChunk(h, &ck, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(h, payload.data(), static_cast<int64_t>(size)), static_cast<int64_t>(size));
    ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
    const uint8_t header[8] = {'0',
                               '0',
                               'd',
                               'c',
                               static_cast<uint8_t>(size),
                               static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16),
                               0};
    expected.insert(expected.end(), header, header + 8);
    expected.insert(expected.end(), payload.begin(), payload.begin() + static_cast<long>(size));
    if (size & 1) expected.push_back(0);
  }
  // What was handed on is read back as written, then the file goes on.
  std::vector<uint8_t> back(expected.size());
  ASSERT_EQ(mmioSeek(h, 0, SEEK_FROM_START), 0);
  ASSERT_EQ(mmioRead(h, back.data(), static_cast<int64_t>(back.size())),
            static_cast<int64_t>(back.size()));
  EXPECT_TRUE(back == expected);
  EXPECT_EQ(mmioStoredSize(h), static_cast<int64_t>(expected.size()));
  ASSERT_EQ(mmioWrite(h, "end", 3), 3);
  expected.insert(expected.end(), {'e', 'n', 'd'});
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_TRUE(data == expected);
  // About one storage write per buffer, and one per size fixed behind it.
  EXPECT_LE(writes, 2 * static_cast<int>(expected.size() >> 20) + 14);
}

// A disk that fills up while earlier buffers are still being written: the
// loss shows at a later call and at close, and nothing after it is stored.
TEST(Mmio, AFullDiskBehindTheBufferIsReported) {
  std::vector<uint8_t> data;
  const int64_t capacity = (5 << 20) / 2;
  HMMIO h = OpenMemory(&data, capacity);
  std::vector<uint8_t> bytes(100 * 1024, 0x5A);
  bool refused = false;
  int writeError = 0;
  for (int i = 0; i < 80 && !refused; ++i) {
    refused = mmioWrite(h, bytes.data(), static_cast<int64_t>(bytes.size()), &writeError) !=
              static_cast<int64_t>(bytes.size());
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(writeError, ENOSPC);
  int error = 0;
  EXPECT_EQ(mmioClose(h, 0, &error), MMIOERR_CANNOTCLOSE);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_LE(static_cast<int64_t>(data.size()), capacity);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// On disk: a file created over a longer one holds only what was written,
// and chunks of every size read back through the buffer, the direct reads
// and the stretch read ahead with them, up to a last chunk cut short.
TEST(Mmio, DiskFilesWriteAndReadBackExact) {
  const std::string name = (fixture::FreshTestFolder("mmio") / "chunks.bin").string();
  std::ofstream(name) << std::string(5 << 20, 'x');
  const size_t sizes[] = {20000, 30, 17 * 1024, 16 * 1024 - 1, 1, 300000, 64, 40000, 9};
  HMMIO out = mmioOpenA(name.c_str(), nullptr, MMIO_CREATE | MMIO_READWRITE);
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  for (size_t size : sizes) {
    MMCKINFO ck;
    ck.ckid = FourCC("01wb");
    ASSERT_EQ(mmioCreateChunk(out, &ck, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioWrite(out, bytes.data(), static_cast<int64_t>(size)), static_cast<int64_t>(size));
    ASSERT_EQ(mmioAscend(out, &ck, 0), MMSYSERR_NOERROR);
  }
  // The last chunk claims more than the file holds.
  const int64_t end = mmioSeek(out, 0, SEEK_FROM_CURRENT);
  ASSERT_EQ(mmioWrite(out,
                      "01wb\x00\x00\x01\x00"
                      "abc",
                      11),
            11);
  ASSERT_EQ(mmioClose(out, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(std::filesystem::file_size(name), static_cast<uintmax_t>(end + 11));

  HMMIO in = mmioOpenA(name.c_str(), nullptr, MMIO_READ);
  ASSERT_NE(in, nullptr);
  std::vector<uint8_t> back(bytes.size());
  for (size_t size : sizes) {
    MMCKINFO ck;
    ASSERT_EQ(mmioDescend(in, &ck, nullptr, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(ck.cksize, size);
    ASSERT_EQ(mmioRead(in, back.data(), static_cast<int64_t>(size)), static_cast<int64_t>(size));
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + static_cast<long>(size), bytes.begin()))
        << size;
    ASSERT_EQ(mmioAscend(in, &ck, 0), MMSYSERR_NOERROR);
  }
  MMCKINFO last;
  ASSERT_EQ(mmioDescend(in, &last, nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(mmioRead(in, back.data(), 65536), 3);
  EXPECT_EQ(mmioRead(in, back.data(), 65536), 0);
  EXPECT_EQ(mmioClose(in, 0), MMSYSERR_NOERROR);
}

// Views of a file read front to back, of every size up to several blocks:
// each shows the file's bytes and stays whole until the second call of the
// hook after it (a conversion writes the previous frame's second image with
// the next frame, and writes out what it gathered in the hook), and the hook
// runs at the close too. Reads and looks ahead between the views do not
// disturb them.
TEST(Mmio, ViewsShowTheFileAndStayWholeUntilTheHookRuns) {
  std::vector<uint8_t> file(9 << 20);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>((i * 7 + i / 251) % 256);
  MMIOINFO info;
  std::vector<uint8_t> copy = file;
  info.storage = std::make_unique<MemoryStorage>(&copy);
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
  ASSERT_NE(h, nullptr);
  struct Seen {
    const uint8_t* bytes = nullptr;
    int64_t offset = 0;
    int64_t count = 0;
    int hooksBefore = 0;  // calls of the hook before the view was handed out
  };
  std::vector<Seen> live;  // views that must still be whole
  int hooks = 0;
  mmioSetReadOverHook(h, [&] {
    ++hooks;
    // Every view handed out so far is still whole here.
    for (const Seen& seen : live) {
      ASSERT_TRUE(std::equal(seen.bytes, seen.bytes + seen.count, file.begin() + seen.offset));
    }
    // Those from before the call before this one may be read over now.
    std::erase_if(live, [&](const Seen& seen) { return seen.hooksBefore <= hooks - 2; });
  });
  const int64_t sizes[] = {51712, 12, 700000, 3 << 20, 1, 16384, 1 << 20, 99999};
  for (int round = 0; mmioSeek(h, 0, SEEK_FROM_CURRENT) < static_cast<int64_t>(file.size());
       ++round) {
    const int64_t count = sizes[round % std::size(sizes)];
    if (round % 3 == 1) {
      uint8_t header[8];
      const int64_t at = mmioSeek(h, 0, SEEK_FROM_CURRENT);
      ASSERT_EQ(mmioPeek(h, at + count, header, sizeof header) >= 0, true);
      ASSERT_EQ(mmioRead(h, header, 8),
                std::min<int64_t>(8, static_cast<int64_t>(file.size()) - at));
    }
    const int64_t at = mmioSeek(h, 0, SEEK_FROM_CURRENT);
    uint8_t* bytes = nullptr;
    const int64_t got = mmioView(h, count, &bytes);
    ASSERT_EQ(got, std::min<int64_t>(count, static_cast<int64_t>(file.size()) - at));
    if (got == 0) break;
    ASSERT_TRUE(std::equal(bytes, bytes + got, file.begin() + at)) << at;
    for (const Seen& seen : live) {
      ASSERT_TRUE(std::equal(seen.bytes, seen.bytes + seen.count, file.begin() + seen.offset))
          << "a view at " << seen.offset << " changed before the hook ran";
    }
    live.push_back({bytes, at, got, hooks});
  }
  EXPECT_GT(hooks, 3);
  const int before = hooks;
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(hooks, before + 1);
}

// A view claims no more than the file has: at the end, and for a count far
// beyond it (as a damaged chunk size claims), it shows what is there. A
// handle with bytes still to write refuses.
TEST(Mmio, AViewClaimingMoreThanTheFileShowsWhatIsThere) {
  std::vector<uint8_t> data(100000, 0x5A);
  MMIOINFO info;
  info.storage = std::make_unique<MemoryStorage>(&data);
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
  ASSERT_NE(h, nullptr);
  uint8_t* bytes = nullptr;
  mmioSeek(h, 99000, SEEK_FROM_START);
  EXPECT_EQ(mmioView(h, int64_t{1} << 40, &bytes), 1000);
  EXPECT_EQ(mmioView(h, 10, &bytes), 0);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

  std::vector<uint8_t> written;
  HMMIO out = OpenMemory(&written);
  ASSERT_EQ(mmioWrite(out, "abc", 3), 3);
  mmioSeek(out, 0, SEEK_FROM_START);
  int error = 0;
  EXPECT_EQ(mmioView(out, 3, &bytes, &error), -1);
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(mmioClose(out, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(written, Bytes({'a', 'b', 'c'}));
}

// Lasting bytes are gathered with the bytes written around them; what a
// writer does meanwhile (patches of headers, of lasting bytes, looks back, a
// file past a few megabytes) leaves the file as plain writes would.
TEST(Mmio, GatheredLastingBytesLeaveTheFileAsPlainWritesWould) {
  const std::string name = (fixture::FreshTestFolder("mmio") / "gathered.bin").string();
  std::vector<uint8_t> lasting(300000);
  for (size_t i = 0; i < lasting.size(); ++i) lasting[i] = static_cast<uint8_t>(i % 253 + 1);
  std::vector<uint8_t> expected;
  HMMIO out = mmioOpenA(name.c_str(), nullptr, MMIO_CREATE | MMIO_READWRITE);
  HMMIO model = OpenMemory(&expected);
  ASSERT_NE(out, nullptr);
  const auto both = [&](const auto& step) {
    step(out, true);
    step(model, false);
  };
  const auto write = [](HMMIO h, bool gathered, const uint8_t* bytes, int64_t count) {
    const int64_t n = gathered ? mmioWriteLasting(h, bytes, count) : mmioWrite(h, bytes, count);
    ASSERT_EQ(n, count);
  };
  for (int frame = 0; frame < 40; ++frame) {
    const int64_t size = 4096 + (frame % 12) * 23000;
    both([&](HMMIO h, bool gathered) {
      MMCKINFO ck;
      ck.ckid = FourCC("00dc");
      ASSERT_EQ(mmioCreateChunk(h, &ck, 0), MMSYSERR_NOERROR);
      write(h, gathered, lasting.data() + frame, size);
      write(h, false, lasting.data(), 3);  // a few bytes copied after
      write(h, gathered, lasting.data() + 7, 5000);
      if (frame % 5 == 2) {
        ASSERT_EQ(mmioFlush(h), MMSYSERR_NOERROR);  // as the input's hook does
      }
      ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);  // patches the header
    });
    if (frame == 4) {
      // A patch inside lasting bytes, and a look back at written bytes.
      both([&](HMMIO h, bool) {
        mmioSeek(h, 20, SEEK_FROM_START);
        ASSERT_EQ(mmioWrite(h, "PATCH", 5), 5);
        mmioSeek(h, 0, SEEK_FROM_END);
        uint8_t seen[8];
        ASSERT_EQ(mmioPeek(h, 16, seen, sizeof seen), 8);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(seen) + 4, 4), "PATC");
      });
    }
  }
  EXPECT_EQ(mmioStoredSize(out), mmioSize(model));
  ASSERT_EQ(mmioClose(out, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioClose(model, 0), MMSYSERR_NOERROR);
  std::ifstream in(name, std::ios::binary);
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  EXPECT_GT(written.size(), size_t{4} << 20);
  EXPECT_TRUE(written == expected);
}

}  // namespace
}  // namespace platform
