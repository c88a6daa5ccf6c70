#include "platform/storage/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "fixture/test_support.h"
#include "platform/error_text.h"
#include "platform/storage/mmio.h"

namespace platform {
namespace {

constexpr int64_t kFileSize = int64_t{1} << 20;

// A file of kFileSize bytes, byte i holding i % 251 + 1 (never zero), open
// for reading.
int MakeFile(const std::string& name) {
  std::vector<uint8_t> bytes(kFileSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251 + 1);
  const int out = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  EXPECT_EQ(::write(out, bytes.data(), bytes.size()), kFileSize);
  ::close(out);
  return ::open(name.c_str(), O_RDONLY);
}

TEST(MappedFile, ShowsTheFileAndOnlyWhatItHolds) {
  const std::string name = (fixture::FreshTestFolder("mapped") / "clip.bin").string();
  const int fd = MakeFile(name);
  const auto mapping = MappedFile::Map(fd, kFileSize);
  ::close(fd);  // the mapping does not need the descriptor
  ASSERT_NE(mapping, nullptr);
  ASSERT_NE(mapping->At(1000, 3), nullptr);
  EXPECT_EQ(mapping->At(1000, 3)[2], 1002 % 251 + 1);
  EXPECT_NE(mapping->At(kFileSize - 1, 1), nullptr);
  EXPECT_NE(mapping->At(kFileSize, 0), nullptr);
  EXPECT_EQ(mapping->At(kFileSize - 1, 2), nullptr);
  EXPECT_EQ(mapping->At(-1, 1), nullptr);
  EXPECT_EQ(mapping->At(8, SIZE_MAX), nullptr);
  // Pages let go of read the same when touched again.
  mapping->Release(kFileSize / 2);
  EXPECT_EQ(mapping->At(4097, 1)[0], 4097 % 251 + 1);
  EXPECT_FALSE(mapping->Shortened());
}

// Regression: a mapped file that another program shortens must not end the
// process with SIGBUS; the lost pages read as zeros and the mapping says so.
TEST(MappedFile, AFileShortenedUnderTheMappingReadsZerosAndSaysSo) {
  const std::string name = (fixture::FreshTestFolder("mapped") / "clip.bin").string();
  const int fd = MakeFile(name);
  const auto mapping = MappedFile::Map(fd, kFileSize);
  ASSERT_NE(mapping, nullptr);
  const volatile uint8_t* bytes = mapping->At(0, kFileSize);
  EXPECT_EQ(bytes[kFileSize - 1], (kFileSize - 1) % 251 + 1);  // faulted in before the cut
  ASSERT_EQ(::truncate(name.c_str(), 8192), 0);
  EXPECT_EQ(bytes[100], 100 % 251 + 1);  // still in the file
  EXPECT_EQ(bytes[kFileSize / 2], 0);
  EXPECT_EQ(bytes[kFileSize - 1], 0);
  EXPECT_TRUE(mapping->Shortened());
  ::close(fd);
}

// The handle reads a disk file opened for reading through its mapping, and
// a file shortened under it is reported rather than read as it stood.
TEST(MappedFile, TheHandleViewsAMappedFileAndReportsItsShortening) {
  const std::string name = (fixture::FreshTestFolder("mapped") / "clip.bin").string();
  ::close(MakeFile(name));
  HMMIO handle = mmioOpenA(name.c_str(), nullptr, MMIO_READ);
  ASSERT_NE(handle, nullptr);
  mmioSeek(handle, 300000, SEEK_FROM_START);
  const uint8_t* view = mmioView(handle, 100000);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[5], 300005 % 251 + 1);
  EXPECT_EQ(mmioSeek(handle, 0, SEEK_FROM_CURRENT), 400000);
  EXPECT_EQ(mmioView(handle, kFileSize), nullptr) << "past the end: read instead";
  EXPECT_EQ(mmioSeek(handle, 0, SEEK_FROM_CURRENT), 400000);
  EXPECT_EQ(mmioViewError(handle), 0);
  ASSERT_EQ(::truncate(name.c_str(), 4096), 0);
  uint8_t header[8];
  EXPECT_EQ(mmioRead(handle, header, sizeof header), 8);
  EXPECT_EQ(mmioViewError(handle), kErrorFileShortened);
  EXPECT_EQ(mmioClose(handle, 0), MMSYSERR_NOERROR);
}

// A SIGBUS at an address no mapping guards still ends the process.
TEST(MappedFileDeathTest, ABusErrorElsewhereStillEndsTheProcess) {
  const std::string name = (fixture::FreshTestFolder("mapped") / "clip.bin").string();
  const int fd = MakeFile(name);
  const auto guarded = MappedFile::Map(fd, kFileSize);  // the guard is in place
  ASSERT_NE(guarded, nullptr);
  EXPECT_DEATH(std::raise(SIGBUS), "");
  ::close(fd);
}

}  // namespace
}  // namespace platform
