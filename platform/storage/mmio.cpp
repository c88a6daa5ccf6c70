#include "platform/storage/mmio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/byte_order.h"
#include "platform/error_text.h"
#include "platform/storage/output_file.h"

namespace platform {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;
// A file opened for reading is read a block at a time: the first block
// small, as a look at the headers needs no more, each next one twice the
// size of the one before up to kLargestBlock, as long as the reads go on
// from where the one before ended.
constexpr size_t kFirstBlock = size_t{64} << 10;
constexpr size_t kLargestBlock = size_t{1} << 20;
// Reads of this size or more bypass the buffer.
constexpr int64_t kDirectTransfer = 16 * 1024;
// Lasting bytes are written from where they lie from this many on, gathered
// with what is written around them up to this many bytes or pieces.
constexpr int64_t kSmallestLasting = 4096;
constexpr int64_t kGatheredBytes = int64_t{4} << 20;
constexpr size_t kMostGathered = 1024;
// Writes up to this size behind the buffer's window or the gathered pieces
// are written in place at once, as patches.
constexpr int64_t kLargestPatch = 4096;

}  // namespace

// One open file: its storage and a window of it held in `buffer`.
// The window [bufferStart, bufferStart + bufferLength) always holds the file's
// current bytes; [dirtyBegin, dirtyEnd) of it still has to be written out.
struct MmioHandle {
  std::unique_ptr<MmioStorage> storage;
  // Left uninitialised: only bytes read or written are ever used, so pages
  // of the buffer that a short file or a header look never needs are never
  // touched.
  std::unique_ptr<uint8_t[]> buffer;
  size_t bufferSize = 0;
  int64_t bufferStart = 0;
  size_t bufferLength = 0;
  size_t dirtyBegin = 0;
  size_t dirtyEnd = 0;
  int64_t position = 0;
  int64_t size = 0;

  // Reading. The window lies in one of two blocks. Views (mmioView) point
  // into the block they were handed out from; while the window's block shows
  // none, it is read over in place, and once it shows some, the window moves
  // on into the other block, whose views are then gone (`beforeReadOver`
  // runs first).
  std::unique_ptr<uint8_t[]> otherBlock;
  size_t otherBlockSize = 0;
  bool viewsInBuffer = false;
  size_t nextBlock = kFirstBlock;  // the bytes the next block read takes
  std::function<void()> beforeReadOver;

  // Writes the gathered pieces and the buffer's unwritten bytes out. 0, or
  // the error code of the failure.
  int Flush() {
    if (const int failure = WriteGathered(); failure != 0) return failure;
    if (dirtyEnd > dirtyBegin) {
      const int64_t offset = bufferStart + static_cast<int64_t>(dirtyBegin);
      const int64_t written =
          storage->WriteAt(offset, buffer.get() + dirtyBegin, dirtyEnd - dirtyBegin);
      if (written < 0) return static_cast<int>(-written);
    }
    dirtyBegin = dirtyEnd = 0;
    return 0;
  }

  // Moves the window so that it starts at `offset` and holds nothing yet.
  int Restart(int64_t offset) {
    if (const int error = Flush(); error != 0) return error;
    bufferStart = offset;
    bufferLength = 0;
    return 0;
  }

  // True while bytes written still wait to go out.
  bool Writing() const { return dirtyEnd > dirtyBegin || Gathering(); }

  // Makes the window start at `at` and hold at least `want` bytes, or all
  // the file has from there: what the window holds from `at` on is kept, the
  // rest read in one block (of `want` bytes at least). 0, or the error code
  // of a failed read (the window then holds what was there).
  // REQUIRES: !Writing().
  int ReadBlock(int64_t at, size_t want) {
    const int64_t windowEnd = bufferStart + static_cast<int64_t>(bufferLength);
    const bool onward = at >= bufferStart && at <= windowEnd;
    nextBlock = onward ? std::min(nextBlock * 2, kLargestBlock) : kFirstBlock;
    const size_t keptCount = onward ? static_cast<size_t>(windowEnd - at) : 0;
    const uint8_t* kept = keptCount != 0 ? buffer.get() + (at - bufferStart) : nullptr;
    const size_t room = std::max(want, nextBlock);
    // Blocks are made at their full size at once: only the pages that reads
    // fill are ever touched, and a block made anew costs a fault per page.
    const size_t made = std::max(want, kLargestBlock);
    if (viewsInBuffer) {
      if (beforeReadOver) beforeReadOver();
      if (otherBlockSize < room) {
        otherBlock.reset();
        otherBlock = std::make_unique_for_overwrite<uint8_t[]>(made);
        otherBlockSize = made;
      }
      if (keptCount != 0) std::memcpy(otherBlock.get(), kept, keptCount);
      std::swap(buffer, otherBlock);
      std::swap(bufferSize, otherBlockSize);
      viewsInBuffer = false;
    } else if (bufferSize < room) {
      auto grown = std::make_unique_for_overwrite<uint8_t[]>(made);
      if (keptCount != 0) std::memcpy(grown.get(), kept, keptCount);
      buffer = std::move(grown);
      bufferSize = made;
    } else if (keptCount != 0) {
      std::memmove(buffer.get(), kept, keptCount);
    }
    bufferStart = at;
    bufferLength = keptCount;
    const size_t end = std::min(room, bufferSize);
    while (bufferLength < end) {
      const int64_t n = storage->ReadAt(at + static_cast<int64_t>(bufferLength),
                                        buffer.get() + bufferLength, end - bufferLength);
      if (n < 0) return static_cast<int>(-n);
      if (n == 0) break;
      bufferLength += static_cast<size_t>(n);
    }
    return 0;
  }

  // Read and Write return the bytes transferred, or -1 with the reason in
  // `error`.
  int64_t Read(uint8_t* out, int64_t count, int& error) {
    int64_t total = 0;
    while (count > 0) {
      int64_t end = bufferStart + static_cast<int64_t>(bufferLength);
      if (position >= bufferStart && position < end) {
        int64_t n = std::min(count, end - position);
        std::memcpy(out, buffer.get() + (position - bufferStart), static_cast<size_t>(n));
        out += n;
        position += n;
        total += n;
        count -= n;
        continue;
      }
      if (Writing()) {
        error = Restart(position);
        if (error != 0) return -1;
      }
      // Payloads go straight to the caller; the window stays where it is.
      if (count >= kDirectTransfer) {
        const int64_t n = storage->ReadAt(position, out, static_cast<size_t>(count));
        if (n < 0) {
          error = static_cast<int>(-n);
          return -1;
        }
        position += n;
        return total + n;
      }
      error = ReadBlock(position, static_cast<size_t>(count));
      if (error != 0) return -1;
      if (position >= bufferStart + static_cast<int64_t>(bufferLength)) break;
    }
    return total;
  }

  // Hands out up to `count` bytes at the position, in place (see mmioView).
  int64_t View(uint8_t** bytes, int64_t count, int& error) {
    if (Writing()) {
      error = EINVAL;
      return -1;
    }
    // Never more than the file had when it was opened: a claim beyond its
    // end allocates nothing.
    const auto want = static_cast<size_t>(std::clamp<int64_t>(size - position, 0, count));
    const int64_t windowEnd = bufferStart + static_cast<int64_t>(bufferLength);
    if (want != 0 &&
        (position < bufferStart || position + static_cast<int64_t>(want) > windowEnd)) {
      error = ReadBlock(position, want);
      if (error != 0) return -1;
    }
    const int64_t there = std::clamp<int64_t>(
        bufferStart + static_cast<int64_t>(bufferLength) - position, 0, static_cast<int64_t>(want));
    *bytes = there > 0 ? buffer.get() + (position - bufferStart) : nullptr;
    if (there > 0) viewsInBuffer = true;
    position += there;
    return there;
  }

  // Lasting bytes (see mmioWriteLasting) are gathered with the bytes
  // written around them and go out in one call for a megabyte or so. While
  // pieces are gathered, the buffer holds only the copied ones, one after
  // another, and the window is empty.
  struct Piece {
    const uint8_t* bytes;
    size_t count;
    bool copied;  // in the buffer (a patch may change it), else the caller's
  };
  std::vector<Piece> gathered;
  int64_t gatheredStart = 0;  // the file offset of the first piece
  size_t bufferUsed = 0;      // by copied pieces

  bool Gathering() const { return !gathered.empty(); }

  // Writes the gathered pieces out. 0, or the error code of the failure.
  int WriteGathered() {
    if (!Gathering()) return 0;
    std::vector<iovec> parts;
    parts.reserve(gathered.size());
    size_t total = 0;
    for (const Piece& piece : gathered) {
      parts.push_back({const_cast<uint8_t*>(piece.bytes), piece.count});
      total += piece.count;
    }
    const int64_t written =
        storage->WriteAtGathered(gatheredStart, parts.data(), static_cast<int>(parts.size()));
    const int64_t end = gatheredStart + static_cast<int64_t>(total);
    gathered.clear();
    bufferUsed = 0;
    bufferStart = end;
    bufferLength = 0;
    dirtyBegin = dirtyEnd = 0;
    return written < 0 ? static_cast<int>(-written) : 0;
  }

  // Adds `count` bytes at the end of the gathered ones: lasting ones where
  // they lie, others copied into the buffer. False when the buffer or the
  // list is full (nothing added).
  bool Gather(const uint8_t* in, size_t count, bool lasting) {
    if (!lasting) {
      if (count > bufferSize - bufferUsed) return false;
      std::memcpy(buffer.get() + bufferUsed, in, count);
      Piece& last = gathered.back();
      if (last.copied && last.bytes + last.count == buffer.get() + bufferUsed) {
        last.count += count;
      } else {
        gathered.push_back({buffer.get() + bufferUsed, count, true});
      }
      bufferUsed += count;
    } else {
      gathered.push_back({in, count, false});
    }
    position += static_cast<int64_t>(count);
    size = position;
    return true;
  }

  // Writes bytes the caller keeps unchanged until the next Flush. Where they
  // go on from everything written so far, they are gathered (see Piece);
  // else like Write.
  int64_t WriteLasting(const uint8_t* in, int64_t count, int& error) {
    if (count < kSmallestLasting || position != size) return Write(in, count, error);
    if (!Gathering()) {
      // The window's bytes become the first piece where they end here.
      const int64_t windowEnd = bufferStart + static_cast<int64_t>(bufferLength);
      const bool adopt = dirtyBegin == 0 && dirtyEnd == bufferLength && windowEnd == position;
      if (!adopt || bufferLength == 0) {
        if (const int failure = Restart(position); failure != 0) {
          error = failure;
          return -1;
        }
        gatheredStart = position;
      } else {
        gatheredStart = bufferStart;
        gathered.push_back({buffer.get(), bufferLength, true});
        bufferUsed = bufferLength;
      }
      bufferLength = 0;
      dirtyBegin = dirtyEnd = 0;
    }
    Gather(in, static_cast<size_t>(count), true);
    if (gathered.size() >= kMostGathered || position - gatheredStart >= kGatheredBytes) {
      if (const int failure = WriteGathered(); failure != 0) {
        error = failure;
        return -1;
      }
    }
    return count;
  }

  // A write while pieces are gathered: at their end it joins them; inside
  // copied ones it changes them; anything else writes them out first.
  // Returns true when it took the bytes.
  bool WriteWhileGathering(const uint8_t* in, int64_t count) {
    if (position == size && Gather(in, static_cast<size_t>(count), false)) return true;
    if (position < gatheredStart || position + count > size) return false;
    int64_t at = gatheredStart;
    for (Piece& piece : gathered) {
      const int64_t end = at + static_cast<int64_t>(piece.count);
      if (position >= at && position < end) {
        if (!piece.copied || position + count > end) return false;
        std::memcpy(const_cast<uint8_t*>(piece.bytes) + (position - at), in,
                    static_cast<size_t>(count));
        position += count;
        return true;
      }
      at = end;
    }
    return false;
  }

  // Writes a small patch of bytes already written out (a chunk's size)
  // where it goes, leaving the window and the gathered pieces alone: the
  // bytes written, or -1.
  int64_t WritePatch(const uint8_t* in, int64_t count, int& error) {
    const int64_t written = storage->WriteAt(position, in, static_cast<size_t>(count));
    if (written < 0) {
      error = static_cast<int>(-written);
      return -1;
    }
    position += count;
    return count;
  }

  int64_t Write(const uint8_t* in, int64_t count, int& error) {
    if (Gathering()) {
      if (WriteWhileGathering(in, count)) return count;
      if (count <= kLargestPatch && position + count <= gatheredStart) {
        return WritePatch(in, count, error);
      }
      if (const int failure = WriteGathered(); failure != 0) {
        error = failure;
        return -1;
      }
    }
    int64_t total = 0;
    const auto capacity = static_cast<int64_t>(bufferSize);
    while (count > 0) {
      int64_t end = bufferStart + static_cast<int64_t>(bufferLength);
      if (position >= bufferStart && position <= end && position < bufferStart + capacity) {
        auto at = static_cast<size_t>(position - bufferStart);
        auto n = static_cast<size_t>(std::min(count, bufferStart + capacity - position));
        std::memcpy(buffer.get() + at, in, n);
        if (dirtyEnd == dirtyBegin) {
          dirtyBegin = at;
          dirtyEnd = at + n;
        } else {
          dirtyBegin = std::min(dirtyBegin, at);
          dirtyEnd = std::max(dirtyEnd, at + n);
        }
        bufferLength = std::max(bufferLength, at + n);
        in += n;
        position += static_cast<int64_t>(n);
        total += static_cast<int64_t>(n);
        count -= static_cast<int64_t>(n);
        size = std::max(size, position);
        continue;
      }
      if (count <= kLargestPatch && position + count <= bufferStart) {
        const int64_t patched = WritePatch(in, count, error);
        return patched < 0 ? -1 : total + patched;
      }
      error = Restart(position);
      if (error != 0) return -1;
      if (count >= capacity) {
        const int64_t written = storage->WriteAt(position, in, static_cast<size_t>(count));
        if (written < 0) {
          error = static_cast<int>(-written);
          return -1;
        }
        position += count;
        size = std::max(size, position);
        return total + count;
      }
    }
    return total;
  }
};

namespace {

// Puts `code` where the caller wants the reason of a failure, if anywhere.
void Report(int* error, int code) {
  if (error != nullptr) *error = code;
}

}  // namespace

HMMIO mmioOpenA(const char* name, MMIOINFO* info, uint32_t mode) {
  std::unique_ptr<MmioStorage> storage;
  int error = 0;
  if (info != nullptr && info->storage) {
    storage = std::move(info->storage);
  } else if (name != nullptr) {
    storage = OpenDiskStorage(name, mode, &error);
  } else {
    error = EINVAL;
  }
  int64_t size = -1;
  if (storage) {
    size = storage->Size();
    if (size < 0) error = static_cast<int>(-size);
  }
  if (error != 0) {
    Report(info != nullptr ? &info->wErrorRet : nullptr, error);
    return nullptr;
  }
  auto handle = std::make_unique<MmioHandle>();
  handle->storage = std::move(storage);
  // A file opened only for reading gets its blocks as it is read.
  const bool writes = (mode & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0;
  handle->bufferSize = writes ? kBufferSize : 0;
  if (writes) handle->buffer = std::make_unique_for_overwrite<uint8_t[]>(handle->bufferSize);
  handle->size = size;
  return handle.release();
}

uint32_t mmioClose(HMMIO handle, uint32_t /*flags*/, int* error) {
  if (handle == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTCLOSE;
  }
  const std::unique_ptr<MmioHandle> owned(handle);
  if (owned->beforeReadOver) owned->beforeReadOver();
  int failure = owned->Flush();
  const int closed = owned->storage->Close();
  if (failure == 0) failure = closed;
  if (failure == 0) return MMSYSERR_NOERROR;
  Report(error, failure);
  return MMIOERR_CANNOTCLOSE;
}

namespace {

// One transfer through the C interface: the handle's `transfer`, after the
// checks every entry makes, with the reason of a failure reported.
template <typename Byte>
int64_t Transfer(HMMIO handle, Byte* bytes, int64_t count, int* error,
                 int64_t (MmioHandle::*transfer)(Byte*, int64_t, int&)) {
  if (handle == nullptr || count < 0) {
    Report(error, EINVAL);
    return -1;
  }
  int failure = 0;
  const int64_t n = (handle->*transfer)(bytes, count, failure);
  if (n < 0) Report(error, failure);
  return n;
}

}  // namespace

int64_t mmioRead(HMMIO handle, void* destination, int64_t count, int* error) {
  return Transfer(handle, static_cast<uint8_t*>(destination), count, error, &MmioHandle::Read);
}

int64_t mmioWrite(HMMIO handle, const void* source, int64_t count, int* error) {
  return Transfer(handle, static_cast<const uint8_t*>(source), count, error, &MmioHandle::Write);
}

int64_t mmioWriteLasting(HMMIO handle, const void* source, int64_t count, int* error) {
  return Transfer(handle, static_cast<const uint8_t*>(source), count, error,
                  &MmioHandle::WriteLasting);
}

int64_t mmioSeek(HMMIO handle, int64_t offset, int origin) {
  if (handle == nullptr) return -1;
  int64_t base = 0;
  if (origin == SEEK_FROM_CURRENT) base = handle->position;
  if (origin == SEEK_FROM_END) base = handle->size;
  if (offset < 0 && base < -offset) return -1;
  handle->position = base + offset;
  return handle->position;
}

int64_t mmioSize(HMMIO handle) {
  return handle == nullptr ? -1 : handle->size;
}

int64_t mmioStoredSize(HMMIO handle) {
  if (handle == nullptr) return -1;
  if (handle->WriteGathered() != 0) return handle->size;
  const int64_t stored = handle->storage->Size();
  if (stored < 0) return handle->size;
  if (handle->dirtyEnd == 0) return stored;
  return std::max(stored, handle->bufferStart + static_cast<int64_t>(handle->dirtyEnd));
}

int64_t mmioPeek(HMMIO handle, int64_t offset, void* destination, size_t count, int* error) {
  if (handle == nullptr || offset < 0) {
    Report(error, EINVAL);
    return -1;
  }
  if (const int failure = handle->WriteGathered(); failure != 0) {
    Report(error, failure);
    return -1;
  }
  const int64_t windowEnd = handle->bufferStart + static_cast<int64_t>(handle->bufferLength);
  if (offset >= handle->bufferStart && offset + static_cast<int64_t>(count) <= windowEnd) {
    std::memcpy(destination, handle->buffer.get() + (offset - handle->bufferStart), count);
    return static_cast<int64_t>(count);
  }
  // A look a little ahead of a reader (the header after the chunk it is
  // about to read) fills the buffer from the reader's position through it:
  // the chunk's own read then finds its bytes there, and the look costs no
  // call of its own.
  const int64_t through = offset + static_cast<int64_t>(count) - handle->position;
  if (!handle->Writing() && offset >= handle->position &&
      through <= static_cast<int64_t>(kLargestBlock)) {
    if (const int failure = handle->ReadBlock(handle->position, static_cast<size_t>(through));
        failure != 0) {
      Report(error, failure);
      return -1;
    }
    const int64_t got = std::clamp<int64_t>(
        static_cast<int64_t>(handle->bufferLength) - (offset - handle->position), 0,
        static_cast<int64_t>(count));
    if (got > 0) {
      std::memcpy(destination, handle->buffer.get() + (offset - handle->position),
                  static_cast<size_t>(got));
    }
    return got;
  }
  if (const int failure = handle->Flush(); failure != 0) {
    Report(error, failure);
    return -1;
  }
  const int64_t n = handle->storage->ReadAt(offset, destination, count);
  if (n >= 0) return n;
  Report(error, static_cast<int>(-n));
  return -1;
}

int64_t mmioView(HMMIO handle, int64_t count, uint8_t** bytes, int* error) {
  if (handle == nullptr || bytes == nullptr || count < 0) {
    Report(error, EINVAL);
    return -1;
  }
  int failure = 0;
  const int64_t n = handle->View(bytes, count, failure);
  if (n < 0) Report(error, failure);
  return n;
}

void mmioSetReadOverHook(HMMIO handle, std::function<void()> hook) {
  if (handle != nullptr) handle->beforeReadOver = std::move(hook);
}

uint32_t mmioFlush(HMMIO handle, int* error) {
  if (handle == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTWRITE;
  }
  const int failure = handle->Flush();
  if (failure == 0) return MMSYSERR_NOERROR;
  Report(error, failure);
  return MMIOERR_CANNOTWRITE;
}

}  // namespace platform
