#include "platform/storage/mmio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/byte_order.h"
#include "platform/error_text.h"
#include "platform/storage/output_file.h"
#include "platform/storage/write_behind.h"

namespace platform {
namespace {

constexpr size_t kBufferSize = size_t{1} << 20;
constexpr int64_t kMinimumBufferSize = 4096;
// Reads of this size or more bypass the buffer.
constexpr int64_t kDirectTransfer = 16 * 1024;
// A direct read fills the buffer with this much of what follows, in the
// same call: the next chunk headers and small chunks, such as audio.
constexpr size_t kReadAhead = 16 * 1024;
// After a direct read, the buffer reads only this much ahead.
constexpr size_t kShortRefill = 4096;
// Writes up to this size behind the buffer's window are queued as patches.
constexpr int64_t kLargestPatch = 4096;
constexpr int64_t kWriteBackStretch = int64_t{8} << 20;

class DiskStorage : public MmioStorage {
 public:
  DiskStorage(int fd, bool writeBackEarly) : fd_(fd), writeBackEarly_(writeBackEarly) {}
  ~DiskStorage() override {
    if (fd_ >= 0) ::close(fd_);
  }
  DiskStorage(const DiskStorage&) = delete;
  DiskStorage& operator=(const DiskStorage&) = delete;

  int64_t ReadAt(int64_t offset, void* destination, size_t count) override {
    return ReadAtWithAhead(offset, destination, count, nullptr, 0);
  }

  int64_t ReadAtWithAhead(int64_t offset, void* destination, size_t count, void* ahead,
                          size_t aheadCount) override {
    iovec parts[2] = {{destination, count}, {ahead, aheadCount}};
    const size_t total = count + aheadCount;
    size_t done = 0;
    while (done < total) {
      // Skips what earlier calls already filled.
      iovec left[2];
      int used = 0;
      size_t skip = done;
      for (const iovec& part : parts) {
        if (skip >= part.iov_len) {
          skip -= part.iov_len;
          continue;
        }
        left[used++] = {static_cast<uint8_t*>(part.iov_base) + skip, part.iov_len - skip};
        skip = 0;
      }
      ssize_t n =
          ::preadv(fd_, left, used, static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
  }

  int64_t WriteAt(int64_t offset, const void* source, size_t count) override {
    const auto* in = static_cast<const uint8_t*>(source);
    size_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(fd_, in + done, count - done,
                           static_cast<off_t>(offset + static_cast<int64_t>(done)));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) return -ENOSPC;
      done += static_cast<size_t>(n);
    }
    StartWriteBack(offset + static_cast<int64_t>(count));
    return static_cast<int64_t>(done);
  }

  int64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -errno;
    return static_cast<int64_t>(st.st_size);
  }

  // Hands what was written below `end` to the disk, a stretch at a time,
  // while the rest is still being made.
  void StartWriteBack(int64_t end) {
    if (!writeBackEarly_ || end < writtenBack_ + kWriteBackStretch) return;
    ::sync_file_range(fd_, writtenBack_, end - writtenBack_, SYNC_FILE_RANGE_WRITE);
    writtenBack_ = end;
  }

  int Close() override {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
  int64_t writtenBack_ = 0;
  bool writeBackEarly_;
};

}  // namespace

int64_t MmioStorage::ReadAtWithAhead(int64_t offset, void* destination, size_t count, void* ahead,
                                     size_t aheadCount) {
  const int64_t first = ReadAt(offset, destination, count);
  if (first < 0 || static_cast<size_t>(first) < count || aheadCount == 0) return first;
  const int64_t second = ReadAt(offset + first, ahead, aheadCount);
  return second < 0 ? second : first + second;
}

std::unique_ptr<MmioStorage> OpenDiskStorage(const char* name, uint32_t mode, int* error) {
  int flags = O_CLOEXEC;
  if (mode & MMIO_CREATE) {
    // Emptied below only when it holds bytes: truncating an empty file on
    // open makes some file systems write the whole output out at close.
    flags |= O_CREAT | ((mode & MMIO_READWRITE) ? O_RDWR : O_WRONLY);
  } else if (mode & MMIO_READWRITE) {
    flags |= O_RDWR;
  } else if (mode & MMIO_WRITE) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  // Opened without blocking, so that a FIFO or a device cannot hold the open
  // forever; anything but a regular file is refused before a byte is moved.
  const bool writes = (mode & (MMIO_CREATE | MMIO_WRITE | MMIO_READWRITE)) != 0;
  int fd =
      writes ? OpenForWriting(name, flags | O_NONBLOCK) : ::open(name, flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int failure = errno;
    struct stat st {};
    *error = failure == ENXIO && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode)
                 ? kErrorNotRegularFile
                 : failure;
    return nullptr;
  }
  struct stat st {};
  int failure = 0;
  if (::fstat(fd, &st) != 0) {
    failure = errno;
  } else if (S_ISDIR(st.st_mode)) {
    failure = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    failure = kErrorNotRegularFile;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    failure = errno;
  } else if ((mode & MMIO_CREATE) && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    ::close(fd);
    *error = failure;
    return nullptr;
  }
  return std::make_unique<DiskStorage>(fd, (mode & MMIO_WRITEBACK_EARLY) != 0);
}

// One open file: its storage and a window of it held in `buffer`.
// The window [bufferStart, bufferStart + bufferLength) always holds the file's
// current bytes; [dirtyBegin, dirtyEnd) of it still has to be written out.
struct MmioHandle {
  std::unique_ptr<MmioStorage> storage;
  // Writes full buffers out while the next one fills; none for a file
  // opened only for reading. Declared after the storage, which it uses.
  std::unique_ptr<WriteBehind> writeBehind;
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
  bool lastReadDirect = false;

  // Hands the buffer's unwritten bytes on: to the write-behind thread, which
  // takes the buffer with them and gives another back, leaving the window
  // empty, or to storage. 0, or the error code of the failure.
  int Flush() {
    if (dirtyEnd > dirtyBegin) {
      const int64_t offset = bufferStart + static_cast<int64_t>(dirtyBegin);
      const size_t count = dirtyEnd - dirtyBegin;
      if (writeBehind) {
        // Whether or not the bytes could be handed on, the buffer held now
        // is one to go on with and its window is empty; a failure stays
        // with the write-behind, which reports it from here on.
        const int error = writeBehind->Submit(offset, &buffer, dirtyBegin, count);
        bufferLength = 0;
        dirtyBegin = dirtyEnd = 0;
        return error;
      }
      const int64_t written = storage->WriteAt(offset, buffer.get() + dirtyBegin, count);
      if (written < 0) return static_cast<int>(-written);
    }
    dirtyBegin = dirtyEnd = 0;
    return writeBehind ? writeBehind->error() : 0;
  }

  // Waits until every byte handed on is in storage, so that storage can be
  // read, measured or closed. 0, or the error code of a failed write.
  int Settle() { return writeBehind ? writeBehind->Wait() : 0; }

  // Moves the window so that it starts at `offset` and holds nothing yet.
  int Restart(int64_t offset) {
    if (const int error = Flush(); error != 0) return error;
    bufferStart = offset;
    bufferLength = 0;
    return 0;
  }

  // Restart, then Settle.
  int RestartSettled(int64_t offset) {
    const int error = Restart(offset);
    return error != 0 ? error : Settle();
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
      error = RestartSettled(position);
      if (error != 0) return -1;
      // Payloads go straight to the caller; the buffer takes the stretch
      // after them in the same call, enough for the headers that follow.
      if (count >= kDirectTransfer) {
        const size_t ahead = std::min(kReadAhead, bufferSize);
        int64_t n = storage->ReadAtWithAhead(position, out, static_cast<size_t>(count),
                                             buffer.get(), ahead);
        if (n < 0) {
          error = static_cast<int>(-n);
          return -1;
        }
        const int64_t direct = std::min(n, count);
        bufferStart = position + direct;
        bufferLength = static_cast<size_t>(n - direct);
        position += direct;
        lastReadDirect = true;
        return total + direct;
      }
      const size_t refill = lastReadDirect ? kShortRefill : bufferSize;
      lastReadDirect = false;
      int64_t n = storage->ReadAt(position, buffer.get(), std::min(refill, bufferSize));
      if (n < 0) {
        error = static_cast<int>(-n);
        return -1;
      }
      bufferLength = static_cast<size_t>(n);
      if (n == 0) break;
    }
    return total;
  }

  int64_t Write(const uint8_t* in, int64_t count, int& error) {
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
      // A small patch of bytes already handed on goes after them, and the
      // window stays where the writing goes on.
      if (writeBehind && count <= kLargestPatch && position + count <= bufferStart) {
        writeBehind->SubmitCopy(position, in, static_cast<size_t>(count));
        position += count;
        size = std::max(size, position);
        return total + count;
      }
      error = Restart(position);
      if (error != 0) return -1;
      if (count >= capacity) {
        // Written in place, after everything handed on before it.
        error = Settle();
        if (error != 0) return -1;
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
  // A file opened only for reading needs no more buffer than it has bytes.
  const bool writes = (mode & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0;
  handle->bufferSize =
      writes ? kBufferSize
             : static_cast<size_t>(std::clamp<int64_t>(size, kMinimumBufferSize, kBufferSize));
  handle->buffer = std::make_unique_for_overwrite<uint8_t[]>(handle->bufferSize);
  if (writes && (mode & MMIO_WRITE_INLINE) == 0) {
    handle->writeBehind = std::make_unique<WriteBehind>(handle->storage.get(), handle->bufferSize);
  }
  handle->size = size;
  return handle.release();
}

uint32_t mmioClose(HMMIO handle, uint32_t /*flags*/, int* error) {
  if (handle == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTCLOSE;
  }
  const std::unique_ptr<MmioHandle> owned(handle);
  int failure = owned->Flush();
  if (failure == 0) failure = owned->Settle();
  owned->writeBehind.reset();
  const int closed = owned->storage->Close();
  if (failure == 0) failure = closed;
  if (failure == 0) return MMSYSERR_NOERROR;
  Report(error, failure);
  return MMIOERR_CANNOTCLOSE;
}

int64_t mmioRead(HMMIO handle, void* destination, int64_t count, int* error) {
  if (handle == nullptr || count < 0) {
    Report(error, EINVAL);
    return -1;
  }
  int failure = 0;
  const int64_t n = handle->Read(static_cast<uint8_t*>(destination), count, failure);
  if (n < 0) Report(error, failure);
  return n;
}

int64_t mmioWrite(HMMIO handle, const void* source, int64_t count, int* error) {
  if (handle == nullptr || count < 0) {
    Report(error, EINVAL);
    return -1;
  }
  int failure = 0;
  const int64_t n = handle->Write(static_cast<const uint8_t*>(source), count, failure);
  if (n < 0) Report(error, failure);
  return n;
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
  const int64_t stored = handle->Settle() == 0 ? handle->storage->Size() : -1;
  if (stored < 0) return handle->size;
  if (handle->dirtyEnd == 0) return stored;
  return std::max(stored, handle->bufferStart + static_cast<int64_t>(handle->dirtyEnd));
}

int64_t mmioPeek(HMMIO handle, int64_t offset, void* destination, size_t count, int* error) {
  if (handle == nullptr || offset < 0) {
    Report(error, EINVAL);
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
  if (!handle->writeBehind && handle->dirtyEnd == handle->dirtyBegin &&
      offset >= handle->position && through <= static_cast<int64_t>(handle->bufferSize)) {
    const int64_t n =
        handle->storage->ReadAt(handle->position, handle->buffer.get(), handle->bufferSize);
    if (n < 0) {
      handle->bufferLength = 0;
      Report(error, static_cast<int>(-n));
      return -1;
    }
    handle->bufferStart = handle->position;
    handle->bufferLength = static_cast<size_t>(n);
    const int64_t got =
        std::clamp<int64_t>(n - (offset - handle->position), 0, static_cast<int64_t>(count));
    std::memcpy(destination, handle->buffer.get() + (offset - handle->position),
                static_cast<size_t>(got));
    return got;
  }
  int failure = handle->Flush();
  if (failure == 0) failure = handle->Settle();
  if (failure != 0) {
    Report(error, failure);
    return -1;
  }
  const int64_t n = handle->storage->ReadAt(offset, destination, count);
  if (n >= 0) return n;
  Report(error, static_cast<int>(-n));
  return -1;
}

uint32_t mmioFlush(HMMIO handle, int* error) {
  if (handle == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTWRITE;
  }
  int failure = handle->Flush();
  if (failure == 0) failure = handle->Settle();
  if (failure == 0) return MMSYSERR_NOERROR;
  Report(error, failure);
  return MMIOERR_CANNOTWRITE;
}

uint32_t mmioDescend(HMMIO handle, MMCKINFO* chunk, const MMCKINFO* /*parent*/,
                     uint32_t /*flags*/) {
  if (handle == nullptr || chunk == nullptr) return MMIOERR_CHUNKNOTFOUND;
  const int64_t start = handle->position;
  uint8_t header[12];
  int ignored = 0;  // a header that cannot be read is no chunk, whatever the cause
  if (handle->Read(header, 8, ignored) != 8) {
    handle->position = start;
    return MMIOERR_CHUNKNOTFOUND;
  }
  FourCC id(ReadLE32(header));
  FourCC type;
  if (id == FourCC("RIFF") || id == FourCC("LIST")) {
    if (handle->Read(header + 8, 4, ignored) != 4) {
      handle->position = start;
      return MMIOERR_CHUNKNOTFOUND;
    }
    type = FourCC(ReadLE32(header + 8));
  }
  chunk->ckid = id;
  chunk->cksize = ReadLE32(header + 4);
  chunk->fccType = type;
  chunk->dataOffset = start + 8;
  chunk->dwFlags = 0;
  return MMSYSERR_NOERROR;
}

uint32_t mmioAscend(HMMIO handle, MMCKINFO* chunk, uint32_t /*flags*/, int* error) {
  if (handle == nullptr || chunk == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTSEEK;
  }
  if (chunk->dwFlags & MMIO_DIRTY) {
    const int64_t end = handle->position;
    const int64_t dataSize = end - chunk->dataOffset;
    if (dataSize < 0 || dataSize > std::numeric_limits<uint32_t>::max()) {
      Report(error, kErrorRiffTooLarge);
      return MMIOERR_CANNOTWRITE;
    }
    const auto size = static_cast<uint32_t>(dataSize);
    int failure = 0;
    if (size & 1) {
      const uint8_t pad = 0;
      if (handle->Write(&pad, 1, failure) != 1) {
        Report(error, failure);
        return MMIOERR_CANNOTWRITE;
      }
    }
    if (size != chunk->cksize) {
      uint8_t field[4];
      WriteLE32(field, size);
      handle->position = chunk->dataOffset - 4;
      if (handle->Write(field, 4, failure) != 4) {
        Report(error, failure);
        return MMIOERR_CANNOTWRITE;
      }
      chunk->cksize = size;
    }
    chunk->dwFlags &= ~MMIO_DIRTY;
  }
  handle->position = PaddedEnd(*chunk);
  return MMSYSERR_NOERROR;
}

uint32_t mmioCreateChunk(HMMIO handle, MMCKINFO* chunk, uint32_t flags, int* error) {
  if (handle == nullptr || chunk == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTWRITE;
  }
  const int64_t start = handle->position;
  if (flags & MMIO_CREATERIFF) chunk->ckid = FourCC("RIFF");
  if (flags & MMIO_CREATELIST) chunk->ckid = FourCC("LIST");
  const bool hasType = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  uint8_t header[12];
  WriteLE32(header, chunk->ckid.value());
  WriteLE32(header + 4, chunk->cksize);
  WriteLE32(header + 8, chunk->fccType.value());
  const int64_t length = hasType ? 12 : 8;
  int failure = 0;
  if (handle->Write(header, length, failure) != length) {
    Report(error, failure);
    return MMIOERR_CANNOTWRITE;
  }
  chunk->dataOffset = start + 8;
  chunk->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}

}  // namespace platform
