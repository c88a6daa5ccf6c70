// WriteBehind: writes a file's full buffers on a thread of its own, in the
// order they are handed over, while the caller goes on filling the next one.
// Reading a file into a buffer and writing the buffer out then overlap, so a
// copy costs about the longer of the two rather than their sum.
//
// At most one write waits while another is in progress, so a writer holds
// two buffers whatever the size of the file. Buffers change hands with each
// Submit; the one given back is made before the caller's is taken, so a
// caller never goes on without one. The storage is borrowed and must outlive
// this object. One thread at a time may call it.
//
// Failures are error codes (an errno value or one of platform's own): the
// first one is kept, and every later call that reports failures reports it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/storage/mmio_storage.h"

namespace platform {

class WriteBehind {
 public:
  // Makes a buffer of the given size (its bytes undefined), or none when
  // memory runs out.
  using Allocate = std::function<std::unique_ptr<uint8_t[]>(size_t)>;
  // The allocation every writer uses: from the heap, without throwing.
  static std::unique_ptr<uint8_t[]> AllocateBuffer(size_t size);

  // Buffers given back by Submit hold `bufferSize` bytes and come from
  // `allocate`.
  WriteBehind(MmioStorage* storage, size_t bufferSize, Allocate allocate = AllocateBuffer);
  // Waits for the writes still queued.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues the write of `count` bytes of `*buffer`, from `begin` on, at
  // `offset`, and puts a buffer to go on with in its place (its bytes
  // undefined). Waits while an earlier write is still queued. Returns 0, or
  // the error code of the first failure so far; once there is one, later
  // writes are dropped. When no buffer to go on with can be made, nothing is
  // queued and `*buffer` stays the caller's: a failure, ENOMEM. None at all
  // (an empty `*buffer`) is refused with EINVAL.
  int Submit(int64_t offset, std::unique_ptr<uint8_t[]>* buffer, size_t begin, size_t count);
  // Queues the write of a copy of `count` bytes at `offset` (a small patch
  // behind the caller's buffer), without waiting for earlier writes.
  void SubmitCopy(int64_t offset, const void* bytes, size_t count);
  // Waits until every queued write is done. 0, or the error code of the
  // first failure.
  int Wait();
  // The error code of the first failure so far, else 0; does not wait.
  int error();

 private:
  struct Write {
    int64_t offset = 0;
    std::unique_ptr<uint8_t[]> buffer;  // a caller's buffer, or none
    size_t begin = 0;
    size_t count = 0;
    std::vector<uint8_t> copy;  // else the bytes themselves
  };
  // Patches queued beyond this many make SubmitCopy wait.
  static constexpr size_t kMostQueued = 64;

  void Run();

  MmioStorage* storage_;
  size_t bufferSize_;
  Allocate allocate_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Write> queue_;                        // waiting, oldest first
  std::vector<std::unique_ptr<uint8_t[]>> spare_;  // written, for reuse
  size_t buffersOut_ = 0;                          // queued or being written
  bool writing_ = false;
  bool stopping_ = false;
  int error_ = 0;
  std::thread thread_;  // started once everything above exists
};

}  // namespace platform
