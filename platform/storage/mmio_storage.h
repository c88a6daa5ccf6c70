// MmioStorage: where the bytes of a buffered multimedia file (mmio.h) live.
// A disk file by default (OpenDiskStorage); anything else a caller hands over
// in MMIOINFO, such as MemoryStorage (memory_storage.h) in tests.
//
// A call that fails returns the error code of its cause, negated where the
// result is otherwise a count or a size: an errno value or one of
// platform's own (error_text.h). Nothing is left in errno for a caller.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// Offsets are absolute; no call moves anything.
class MmioStorage {
 public:
  virtual ~MmioStorage() = default;
  // Reads up to `count` bytes at `offset`; returns the bytes read (fewer only
  // at the end of the data), or minus the error code.
  virtual int64_t ReadAt(int64_t offset, void* destination, size_t count) = 0;
  // Writes all `count` bytes at `offset`; returns count, or minus the error
  // code.
  virtual int64_t WriteAt(int64_t offset, const void* source, size_t count) = 0;
  // Writes the `count` parts one after another from `offset` on, in one
  // call where the storage can; returns the bytes written in all, or minus
  // the error code.
  virtual int64_t WriteAtGathered(int64_t offset, const iovec* parts, int count);
  // Current size in bytes, or minus the error code.
  virtual int64_t Size() = 0;
  // Releases the storage; 0, or the error code when data may be lost.
  virtual int Close() = 0;
};

}  // namespace platform
