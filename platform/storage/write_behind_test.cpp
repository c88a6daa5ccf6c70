#include "platform/storage/write_behind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/error_text.h"
#include "platform/storage/memory_storage.h"

namespace platform {
namespace {

constexpr size_t kBufferSize = 64;

// Storage in memory whose writes wait at a gate until the test opens it, and
// whose writes fail with `failure` from the `failAt`-th on (counting from 0).
class GatedStorage : public MmioStorage {
 public:
  explicit GatedStorage(std::vector<uint8_t>* data, int failAt = -1, int failure = 0)
      : memory_(data), failAt_(failAt), failure_(failure) {}

  // Writes wait from Hold until Release.
  void Hold() { SetGate(true); }
  void Release() { SetGate(false); }
  int writes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }
  int nullSources() {
    std::lock_guard<std::mutex> lock(mutex_);
    return nullSources_;
  }

  int64_t ReadAt(int64_t offset, void* destination, size_t count) override {
    return memory_.ReadAt(offset, destination, count);
  }
  int64_t WriteAt(int64_t offset, const void* source, size_t count) override {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [this] { return !gateClosed_; });
    const int index = writes_++;
    if (source == nullptr) {
      ++nullSources_;
      return -EFAULT;
    }
    if (failAt_ >= 0 && index >= failAt_) return -failure_;
    return memory_.WriteAt(offset, source, count);
  }
  int64_t Size() override { return memory_.Size(); }
  int Close() override { return 0; }

 private:
  void SetGate(bool closed) {
    std::lock_guard<std::mutex> lock(mutex_);
    gateClosed_ = closed;
    opened_.notify_all();
  }

  MemoryStorage memory_;
  int failAt_;
  int failure_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool gateClosed_ = false;
  int writes_ = 0;
  int nullSources_ = 0;
};

// One call a writer makes: a whole buffer's stretch, or a small patch.
struct Step {
  bool patch;
  int64_t offset;
  size_t begin;  // of the stretch in the buffer (buffers only)
  size_t count;
  uint8_t fill;
};

// Makes the call of `step` with bytes `fill`, `fill + 1`, ..., and notes
// them in `expected` as the file must end up.
int Apply(WriteBehind& writer, const Step& step, std::unique_ptr<uint8_t[]>* buffer,
          std::vector<uint8_t>* expected) {
  std::vector<uint8_t> bytes(step.count);
  for (size_t i = 0; i < step.count; ++i) bytes[i] = static_cast<uint8_t>(step.fill + i);
  const auto end = static_cast<size_t>(step.offset) + step.count;
  if (expected->size() < end) expected->resize(end);
  std::memcpy(expected->data() + step.offset, bytes.data(), step.count);
  if (step.patch) {
    writer.SubmitCopy(step.offset, bytes.data(), step.count);
    return 0;
  }
  std::memcpy(buffer->get() + step.begin, bytes.data(), step.count);
  return writer.Submit(step.offset, buffer, step.begin, step.count);
}

// Buffers and patches land in the order they were handed over, each byte as
// it was given, whichever buffer the writer goes on with.
TEST(WriteBehind, WritesLandInOrderByteForByte) {
  const Step steps[] = {
      {false, 0, 0, 64, 0x10},    // a whole buffer
      {true, 10, 0, 4, 0xA0},     // a patch inside it
      {false, 64, 8, 40, 0x20},   // part of a buffer, after the first
      {true, 60, 0, 8, 0xB0},     // a patch across both
      {false, 30, 0, 20, 0x30},   // a buffer back over the first, and the patch in it
      {true, 100, 0, 10, 0xC0},   // a patch past everything written
      {false, 104, 60, 4, 0x40},  // the tail of a buffer over that patch
      {true, 0, 0, 1, 0xD0},     {false, 120, 0, 64, 0x50},
  };
  std::vector<uint8_t> data;
  GatedStorage storage(&data);
  std::vector<uint8_t> expected;
  {
    WriteBehind writer(&storage, kBufferSize);
    auto buffer = WriteBehind::AllocateBuffer(kBufferSize);
    for (const Step& step : steps) {
      ASSERT_EQ(Apply(writer, step, &buffer, &expected), 0) << step.offset;
      ASSERT_NE(buffer, nullptr);
      // The caller may fill all of the buffer it goes on with at once.
      std::memset(buffer.get(), 0xEE, kBufferSize);
    }
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(writer.error(), 0);
  }
  EXPECT_EQ(data, expected);
  EXPECT_EQ(storage.writes(), static_cast<int>(std::size(steps)));
}

// The buffer given back is never the one still being written: its write
// stays exact however soon the caller fills the next.
TEST(WriteBehind, ABufferInFlightIsNotGivenBack) {
  std::vector<uint8_t> data;
  GatedStorage storage(&data);
  storage.Hold();
  WriteBehind writer(&storage, kBufferSize);
  auto buffer = WriteBehind::AllocateBuffer(kBufferSize);
  std::memset(buffer.get(), 0x11, kBufferSize);
  const uint8_t* handedOver = buffer.get();
  // Returns once the thread has taken the write, which then waits at the gate.
  ASSERT_EQ(writer.Submit(0, &buffer, 0, kBufferSize), 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_NE(buffer.get(), handedOver);
  std::memset(buffer.get(), 0x22, kBufferSize);
  storage.Release();
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(data, std::vector<uint8_t>(kBufferSize, 0x11));
}

// The first failed write's own code comes out of every later call; the
// writes after it are dropped, and nothing before it is lost.
TEST(WriteBehind, AFailedWriteReportsItsCode) {
  struct Case {
    const char* name;
    int failAt;   // the first write that fails
    int failure;  // its code
  };
  const Case cases[] = {
      {"the first buffer", 0, ENOSPC},
      {"a later buffer", 2, EIO},
      {"a patch", 1, kErrorRiffTooLarge},
  };
  const Step steps[] = {
      {false, 0, 0, 64, 0x10},
      {true, 4, 0, 4, 0xA0},
      {false, 64, 0, 64, 0x20},
      {false, 128, 0, 64, 0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data;
    GatedStorage storage(&data, c.failAt, c.failure);
    WriteBehind writer(&storage, kBufferSize);
    auto buffer = WriteBehind::AllocateBuffer(kBufferSize);
    std::vector<uint8_t> expected;
    std::vector<uint8_t> before;  // the file as the writes before the failure left it
    for (int i = 0; i < static_cast<int>(std::size(steps)); ++i) {
      if (i == c.failAt) before = expected;
      const int result = Apply(writer, steps[i], &buffer, &expected);
      ASSERT_NE(buffer, nullptr);
      EXPECT_TRUE(result == 0 || result == c.failure) << result;
    }
    EXPECT_EQ(writer.Wait(), c.failure);
    EXPECT_EQ(writer.error(), c.failure);
    // Once there is a failure, later buffers are still taken and given back.
    EXPECT_EQ(writer.Submit(192, &buffer, 0, 8), c.failure);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(writer.Wait(), c.failure);
    EXPECT_EQ(storage.writes(), c.failAt + 1);
    EXPECT_EQ(data, before);
  }
}

// When memory for the buffer to go on with runs out, the caller keeps its
// buffer and its bytes, nothing is written from a buffer that is not there,
// and the failure is ENOMEM at once, at Wait, and at every later Submit.
TEST(WriteBehind, ABufferThatCannotBeMadeIsAFailureNotALoss) {
  std::vector<uint8_t> data;
  GatedStorage storage(&data);
  int allocations = 0;
  WriteBehind writer(&storage, kBufferSize, [&allocations](size_t) {
    ++allocations;
    return std::unique_ptr<uint8_t[]>();
  });
  auto buffer = WriteBehind::AllocateBuffer(kBufferSize);
  std::memset(buffer.get(), 0x5A, kBufferSize);
  const uint8_t* own = buffer.get();
  EXPECT_EQ(writer.Submit(0, &buffer, 0, kBufferSize), ENOMEM);
  ASSERT_EQ(buffer.get(), own);
  EXPECT_EQ(buffer[kBufferSize - 1], 0x5A);
  EXPECT_EQ(writer.error(), ENOMEM);
  EXPECT_EQ(writer.Wait(), ENOMEM);
  // Handed over again, as a writer that closes does: still refused, still its own.
  EXPECT_EQ(writer.Submit(0, &buffer, 0, kBufferSize), ENOMEM);
  ASSERT_EQ(buffer.get(), own);
  // A patch after the failure is dropped like any later write.
  writer.SubmitCopy(0, "x", 1);
  EXPECT_EQ(writer.Wait(), ENOMEM);
  EXPECT_EQ(allocations, 2);
  EXPECT_EQ(storage.writes(), 0);
  EXPECT_EQ(storage.nullSources(), 0);
  EXPECT_TRUE(data.empty());
  // No buffer at all is refused, never written from.
  std::unique_ptr<uint8_t[]> none;
  EXPECT_EQ(writer.Submit(0, &none, 0, kBufferSize), EINVAL);
  EXPECT_EQ(writer.Wait(), ENOMEM);
  EXPECT_EQ(storage.nullSources(), 0);
}

}  // namespace
}  // namespace platform
