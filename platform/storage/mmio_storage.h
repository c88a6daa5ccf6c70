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
  // Reads up to `count` bytes at `offset` into `destination` and the bytes
  // after them, up to `aheadCount`, into `ahead`, in one call where the
  // storage can; returns the bytes read in all (fewer only at the end of the
  // data), or minus the error code.
  virtual int64_t ReadAtWithAhead(int64_t offset, void* destination, size_t count, void* ahead,
                                  size_t aheadCount);
  // Writes all `count` bytes at `offset`; returns count, or minus the error
  // code.
  virtual int64_t WriteAt(int64_t offset, const void* source, size_t count) = 0;
  // Writes the `count` parts one after another from `offset` on, in one
  // call where the storage can; returns the bytes written in all, or minus
  // the error code.
  virtual int64_t WriteAtGathered(int64_t offset, const iovec* parts, int count);
  // Current size in bytes, or minus the error code.
  virtual int64_t Size() = 0;
  // The bytes [offset, offset + count) where they lie, read-only, for a
  // storage that can hand them out without a copy (a disk file opened for
  // reading, mapped); none where it cannot, and the caller reads them. What
  // a view shows stays readable until the storage is closed; ViewError
  // tells whether it can be trusted.
  virtual const uint8_t* View(int64_t /*offset*/, size_t /*count*/) { return nullptr; }
  // The error code of a failure met under a view (the file was shortened
  // while it was read: the bytes past its new end showed zeros), else 0.
  virtual int ViewError() { return 0; }
  // Views are being read at `offset`, front to back: the storage may let go
  // of what it holds for those well behind (they stay readable).
  virtual void ViewsReachedTo(int64_t /*offset*/) {}
  // Releases the storage; 0, or the error code when data may be lost.
  virtual int Close() = 0;
};

}  // namespace platform
