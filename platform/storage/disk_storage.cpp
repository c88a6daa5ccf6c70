// DiskStorage: the bytes of an MmioStorage in a file on disk, and the
// storage's gathered write for every kind that has no faster one.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/error_text.h"
#include "platform/storage/mmio.h"
#include "platform/storage/output_file.h"

namespace platform {
namespace {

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
    auto* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::pread(fd_, out + done, count - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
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

  int64_t WriteAtGathered(int64_t offset, const iovec* parts, int count) override {
    std::vector<iovec> left(parts, parts + count);
    size_t first = 0;
    int64_t done = 0;
    while (first < left.size()) {
      const int pieces = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
      const ssize_t n =
          ::pwritev(fd_, left.data() + first, pieces, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return -errno;
      }
      if (n == 0) return -ENOSPC;
      done += n;
      // Past what went out: whole parts, then into the part it stopped in.
      for (auto rest = static_cast<size_t>(n); rest > 0;) {
        iovec& part = left[first];
        const size_t take = std::min(rest, part.iov_len);
        part.iov_base = static_cast<uint8_t*>(part.iov_base) + take;
        part.iov_len -= take;
        rest -= take;
        if (part.iov_len == 0) ++first;
      }
      while (first < left.size() && left[first].iov_len == 0) ++first;
    }
    StartWriteBack(offset + done);
    return done;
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

int64_t MmioStorage::WriteAtGathered(int64_t offset, const iovec* parts, int count) {
  int64_t done = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t written = WriteAt(offset + done, parts[i].iov_base, parts[i].iov_len);
    if (written < 0) return written;
    done += written;
  }
  return done;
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

}  // namespace platform
