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
  explicit DiskStorage(int fd) : fd_(fd) {}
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
        return -1;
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
        return -1;
      }
      if (n == 0) {
        errno = ENOSPC;
        return -1;
      }
      done += static_cast<size_t>(n);
    }
    StartWriteBack(offset + static_cast<int64_t>(count));
    return static_cast<int64_t>(done);
  }

  int64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
  }

  // Hands what was written below `end` to the disk, a stretch at a time,
  // while the rest is still being made.
  void StartWriteBack(int64_t end) {
    if (end < writtenBack_ + kWriteBackStretch) return;
    ::sync_file_range(fd_, writtenBack_, end - writtenBack_, SYNC_FILE_RANGE_WRITE);
    writtenBack_ = end;
  }

  bool Close() override {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
  int64_t writtenBack_ = 0;
};

}  // namespace

int64_t MmioStorage::ReadAtWithAhead(int64_t offset, void* destination, size_t count, void* ahead,
                                     size_t aheadCount) {
  const int64_t first = ReadAt(offset, destination, count);
  if (first < 0 || static_cast<size_t>(first) < count || aheadCount == 0) return first;
  const int64_t second = ReadAt(offset + first, ahead, aheadCount);
  return second < 0 ? -1 : first + second;
}

std::unique_ptr<MmioStorage> OpenDiskStorage(const char* name, uint32_t mode) {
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
  int fd = ::open(name, flags | O_NONBLOCK, 0666);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    errno = error == ENXIO && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode) ? kErrorNotRegularFile
                                                                             : error;
    return nullptr;
  }
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    error = kErrorNotRegularFile;
  } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  } else if ((mode & MMIO_CREATE) && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    errno = error;
    return nullptr;
  }
  return std::make_unique<DiskStorage>(fd);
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
  // takes the buffer with them and leaves the window empty, or to storage.
  bool Flush() {
    if (dirtyEnd > dirtyBegin) {
      const int64_t offset = bufferStart + static_cast<int64_t>(dirtyBegin);
      const size_t count = dirtyEnd - dirtyBegin;
      if (writeBehind) {
        buffer = writeBehind->Submit(offset, std::move(buffer), dirtyBegin, count);
        bufferLength = 0;
      } else if (storage->WriteAt(offset, buffer.get() + dirtyBegin, count) < 0) {
        return false;
      }
    }
    dirtyBegin = dirtyEnd = 0;
    if (writeBehind && writeBehind->error() != 0) {
      errno = writeBehind->error();
      return false;
    }
    return true;
  }

  // Waits until every byte handed on is in storage, so that storage can be
  // read, measured or closed.
  bool Settle() { return !writeBehind || writeBehind->Wait(); }

  // Moves the window so that it starts at `offset` and holds nothing yet.
  bool Restart(int64_t offset) {
    if (!Flush()) return false;
    bufferStart = offset;
    bufferLength = 0;
    return true;
  }

  int64_t Read(uint8_t* out, int64_t count) {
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
      if (!Restart(position) || !Settle()) return -1;
      // Payloads go straight to the caller; the buffer takes the stretch
      // after them in the same call, enough for the headers that follow.
      if (count >= kDirectTransfer) {
        const size_t ahead = std::min(kReadAhead, bufferSize);
        int64_t n = storage->ReadAtWithAhead(position, out, static_cast<size_t>(count),
                                             buffer.get(), ahead);
        if (n < 0) return -1;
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
      if (n < 0) return -1;
      bufferLength = static_cast<size_t>(n);
      if (n == 0) break;
    }
    return total;
  }

  int64_t Write(const uint8_t* in, int64_t count) {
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
      if (!Restart(position)) return -1;
      if (count >= capacity) {
        // Written in place, after everything handed on before it.
        if (!Settle()) return -1;
        if (storage->WriteAt(position, in, static_cast<size_t>(count)) < 0) return -1;
        position += count;
        size = std::max(size, position);
        return total + count;
      }
    }
    return total;
  }
};

HMMIO mmioOpenA(const char* name, MMIOINFO* info, uint32_t mode) {
  std::unique_ptr<MmioStorage> storage;
  if (info != nullptr && info->storage) {
    storage = std::move(info->storage);
  } else if (name != nullptr) {
    storage = OpenDiskStorage(name, mode);
  } else {
    errno = EINVAL;
  }
  int64_t size = storage ? storage->Size() : -1;
  if (!storage || size < 0) {
    if (info != nullptr) info->wErrorRet = errno;
    return nullptr;
  }
  auto* handle = new MmioHandle;
  handle->storage = std::move(storage);
  // A file opened only for reading needs no more buffer than it has bytes.
  const bool writes = (mode & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0;
  handle->bufferSize =
      writes ? kBufferSize
             : static_cast<size_t>(std::clamp<int64_t>(size, kMinimumBufferSize, kBufferSize));
  handle->buffer = std::make_unique_for_overwrite<uint8_t[]>(handle->bufferSize);
  if (writes) {
    handle->writeBehind = std::make_unique<WriteBehind>(handle->storage.get(), handle->bufferSize);
  }
  handle->size = size;
  return handle;
}

uint32_t mmioClose(HMMIO handle, uint32_t /*flags*/) {
  if (handle == nullptr) return MMIOERR_CANNOTCLOSE;
  bool flushed = handle->Flush() && handle->Settle();
  int error = errno;
  handle->writeBehind.reset();
  bool closed = handle->storage->Close();
  if (!flushed) errno = error;
  delete handle;
  return flushed && closed ? MMSYSERR_NOERROR : MMIOERR_CANNOTCLOSE;
}

int64_t mmioRead(HMMIO handle, void* destination, int64_t count) {
  if (handle == nullptr || count < 0) return -1;
  return handle->Read(static_cast<uint8_t*>(destination), count);
}

int64_t mmioWrite(HMMIO handle, const void* source, int64_t count) {
  if (handle == nullptr || count < 0) return -1;
  return handle->Write(static_cast<const uint8_t*>(source), count);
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
  const int64_t stored = handle->Settle() ? handle->storage->Size() : -1;
  if (stored < 0) return handle->size;
  if (handle->dirtyEnd == 0) return stored;
  return std::max(stored, handle->bufferStart + static_cast<int64_t>(handle->dirtyEnd));
}

int64_t mmioPeek(HMMIO handle, int64_t offset, void* destination, size_t count) {
  if (handle == nullptr || offset < 0) return -1;
  const int64_t windowEnd = handle->bufferStart + static_cast<int64_t>(handle->bufferLength);
  if (offset >= handle->bufferStart && offset + static_cast<int64_t>(count) <= windowEnd) {
    std::memcpy(destination, handle->buffer.get() + (offset - handle->bufferStart), count);
    return static_cast<int64_t>(count);
  }
  if (!handle->Flush() || !handle->Settle()) return -1;
  return handle->storage->ReadAt(offset, destination, count);
}

uint32_t mmioFlush(HMMIO handle) {
  if (handle == nullptr || !handle->Flush() || !handle->Settle()) return MMIOERR_CANNOTWRITE;
  return MMSYSERR_NOERROR;
}

uint32_t mmioDescend(HMMIO handle, MMCKINFO* chunk, const MMCKINFO* /*parent*/,
                     uint32_t /*flags*/) {
  if (handle == nullptr || chunk == nullptr) return MMIOERR_CHUNKNOTFOUND;
  const int64_t start = handle->position;
  uint8_t header[12];
  if (handle->Read(header, 8) != 8) {
    handle->position = start;
    return MMIOERR_CHUNKNOTFOUND;
  }
  FourCC id(ReadLE32(header));
  FourCC type;
  if (id == FourCC("RIFF") || id == FourCC("LIST")) {
    if (handle->Read(header + 8, 4) != 4) {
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

uint32_t mmioAscend(HMMIO handle, MMCKINFO* chunk, uint32_t /*flags*/) {
  if (handle == nullptr || chunk == nullptr) return MMIOERR_CANNOTSEEK;
  if (chunk->dwFlags & MMIO_DIRTY) {
    const int64_t end = handle->position;
    const int64_t dataSize = end - chunk->dataOffset;
    if (dataSize < 0 || dataSize > std::numeric_limits<uint32_t>::max()) {
      errno = kErrorRiffTooLarge;
      return MMIOERR_CANNOTWRITE;
    }
    const auto size = static_cast<uint32_t>(dataSize);
    if (size & 1) {
      const uint8_t pad = 0;
      if (handle->Write(&pad, 1) != 1) return MMIOERR_CANNOTWRITE;
    }
    if (size != chunk->cksize) {
      uint8_t field[4];
      WriteLE32(field, size);
      handle->position = chunk->dataOffset - 4;
      if (handle->Write(field, 4) != 4) return MMIOERR_CANNOTWRITE;
      chunk->cksize = size;
    }
    chunk->dwFlags &= ~MMIO_DIRTY;
  }
  handle->position = PaddedEnd(*chunk);
  return MMSYSERR_NOERROR;
}

uint32_t mmioCreateChunk(HMMIO handle, MMCKINFO* chunk, uint32_t flags) {
  if (handle == nullptr || chunk == nullptr) return MMIOERR_CANNOTWRITE;
  const int64_t start = handle->position;
  if (flags & MMIO_CREATERIFF) chunk->ckid = FourCC("RIFF");
  if (flags & MMIO_CREATELIST) chunk->ckid = FourCC("LIST");
  const bool hasType = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  uint8_t header[12];
  WriteLE32(header, chunk->ckid.value());
  WriteLE32(header + 4, chunk->cksize);
  WriteLE32(header + 8, chunk->fccType.value());
  const int64_t length = hasType ? 12 : 8;
  if (handle->Write(header, length) != length) return MMIOERR_CANNOTWRITE;
  chunk->dataOffset = start + 8;
  chunk->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}

}  // namespace platform
