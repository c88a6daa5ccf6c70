// io-patterns: times ways of copying a file in pieces the way a conversion
// copies a clip frame by frame (every piece gets a small rebuilt header of
// its own, the rest of its bytes pass unchanged), so that the engine's way of
// moving bytes can be chosen by measurement. Each way reads every byte into
// memory or maps it, because a conversion must look at every byte to find
// the JPEG markers.
//
//   io-patterns INPUT OUTPUT [PIECE_BYTES] [RUNS]
//
// Prints one line per way: the median wall seconds over RUNS runs, MB/s, and
// the median processor seconds (user + system, every thread).
// The output is removed before each run.
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBuffer = size_t{1} << 20;
constexpr size_t kHeader = 8;

struct Files {
  int in;
  int out;
  size_t size;
  size_t piece;
};

// Stands in for the marker search: looks at every byte once.
uint8_t Look(const uint8_t* bytes, size_t count) {
  uint8_t seen = 0;
  for (size_t i = 0; i < count; ++i) seen |= bytes[i];
  return seen;
}

volatile uint8_t g_seen;

// Processor time (user + system) of the process so far, all threads, in seconds.
double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void WriteAll(int fd, const uint8_t* bytes, size_t count, off_t at) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, bytes, count, at);
    if (n <= 0) Fail("pwrite");
    bytes += n;
    count -= static_cast<size_t>(n);
    at += n;
  }
}

// Collects output into a 1 MiB buffer and writes it whole.
class BufferedOutput {
 public:
  explicit BufferedOutput(int fd, std::function<void(std::vector<uint8_t>&, off_t)> write = {})
      : fd_(fd), buffer_(kBuffer), write_(std::move(write)) {}
  void Append(const uint8_t* bytes, size_t count) {
    while (count > 0) {
      const size_t n = std::min(count, buffer_.size() - used_);
      std::memcpy(buffer_.data() + used_, bytes, n);
      used_ += n;
      bytes += n;
      count -= n;
      if (used_ == buffer_.size()) Flush();
    }
  }
  void Flush() {
    if (used_ == 0) return;
    buffer_.resize(used_);
    if (write_) {
      write_(buffer_, at_);
    } else {
      WriteAll(fd_, buffer_.data(), used_, at_);
    }
    at_ += static_cast<off_t>(used_);
    used_ = 0;
    buffer_.resize(kBuffer);
  }

 private:
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  off_t at_ = 0;
  std::function<void(std::vector<uint8_t>&, off_t)> write_;
};

// Writes buffers on a second thread while the next one fills.
class WriterThread {
 public:
  explicit WriterThread(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~WriterThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Submit(std::vector<uint8_t>& buffer, off_t at) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.emplace_back(at, std::move(buffer));
    changed_.notify_all();
    changed_.wait(lock, [this] { return queue_.empty(); });
    if (!spare_.empty()) {
      buffer = std::move(spare_.back());
      spare_.pop_back();
    } else {
      buffer = std::vector<uint8_t>(kBuffer);
    }
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto job = std::move(queue_.front());
      queue_.pop_front();
      changed_.notify_all();
      lock.unlock();
      WriteAll(fd_, job.second.data(), job.second.size(), job.first);
      lock.lock();
      spare_.push_back(std::move(job.second));
      changed_.notify_all();
    }
  }
  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<off_t, std::vector<uint8_t>>> queue_;
  std::vector<std::vector<uint8_t>> spare_;
  bool stop_ = false;
  std::thread thread_;
};

const uint8_t kRebuilt[kHeader] = {'0', '0', 'd', 'c', 0, 0, 0, 0};

// Reads each piece with pread and hands header and payload to `emit`.
template <typename Emit>
void ReadPieces(const Files& f, Emit emit) {
  std::vector<uint8_t> piece(f.piece);
  for (size_t at = 0; at < f.size; at += f.piece) {
    const size_t n = std::min(f.piece, f.size - at);
    if (::pread(f.in, piece.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) {
      Fail("pread");
    }
    g_seen = Look(piece.data(), n);
    emit(at, piece.data(), n);
  }
}

void ReadAndBufferedWrite(const Files& f) {
  BufferedOutput out(f.out);
  ReadPieces(f, [&](size_t, const uint8_t* bytes, size_t n) {
    out.Append(kRebuilt, kHeader);
    out.Append(bytes + kHeader, n - std::min(n, kHeader));
  });
  out.Flush();
}

void ReadAndWriteBehind(const Files& f) {
  WriterThread writer(f.out);
  BufferedOutput out(f.out, [&](std::vector<uint8_t>& b, off_t at) { writer.Submit(b, at); });
  ReadPieces(f, [&](size_t, const uint8_t* bytes, size_t n) {
    out.Append(kRebuilt, kHeader);
    out.Append(bytes + kHeader, n - std::min(n, kHeader));
  });
  out.Flush();
}

void ReadAndGatheredWritePerPiece(const Files& f) {
  off_t at = 0;
  ReadPieces(f, [&](size_t, const uint8_t* bytes, size_t n) {
    iovec parts[2] = {{const_cast<uint8_t*>(kRebuilt), kHeader},
                      {const_cast<uint8_t*>(bytes) + kHeader, n - std::min(n, kHeader)}};
    const ssize_t written = ::pwritev(f.out, parts, 2, at);
    if (written < 0) Fail("pwritev");
    at += written;
  });
}

void ReadAndCopyFileRange(const Files& f) {
  loff_t at = 0;
  ReadPieces(f, [&](size_t from, const uint8_t*, size_t n) {
    WriteAll(f.out, kRebuilt, kHeader, at);
    at += kHeader;
    loff_t in = static_cast<loff_t>(from + kHeader);
    for (size_t left = n - std::min(n, kHeader); left > 0;) {
      const ssize_t copied = ::copy_file_range(f.in, &in, f.out, &at, left, 0);
      if (copied <= 0) Fail("copy_file_range");
      left -= static_cast<size_t>(copied);
    }
  });
}

void MapAndBufferedWrite(const Files& f) {
  BufferedOutput out(f.out);
  const size_t window = size_t{16} << 20;
  for (size_t base = 0; base < f.size; base += window) {
    const size_t length = std::min(window, f.size - base);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, f.in,
                       static_cast<off_t>(base));
    if (map == MAP_FAILED) Fail("mmap");
    const auto* bytes = static_cast<const uint8_t*>(map);
    for (size_t at = 0; at < length; at += f.piece) {
      const size_t n = std::min(f.piece, length - at);
      g_seen = Look(bytes + at, n);
      out.Append(kRebuilt, kHeader);
      out.Append(bytes + at + kHeader, n - std::min(n, kHeader));
    }
    ::munmap(map, length);
  }
  out.Flush();
}

// Gathers the rebuilt headers and the unchanged bytes, referred to where they
// lie in a mapping of the input, into writes of about 1 MiB: the bytes are
// copied once, by the kernel, from the page cache of the input to that of the
// output.
void MapAndGatheredWrites(const Files& f) {
  void* map = ::mmap(nullptr, f.size, PROT_READ, MAP_SHARED, f.in, 0);
  if (map == MAP_FAILED) Fail("mmap");
  ::madvise(map, f.size, MADV_SEQUENTIAL);
  const auto* bytes = static_cast<const uint8_t*>(map);
  std::vector<iovec> parts;
  size_t gathered = 0;
  off_t at = 0;
  const auto flush = [&] {
    size_t first = 0;
    while (first < parts.size()) {
      const int count = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
      ssize_t n = ::pwritev(f.out, parts.data() + first, count, at);
      if (n <= 0) Fail("pwritev");
      at += n;
      while (n > 0) {
        const auto used = std::min(static_cast<size_t>(n), parts[first].iov_len);
        parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + used;
        parts[first].iov_len -= used;
        n -= static_cast<ssize_t>(used);
        if (parts[first].iov_len == 0) ++first;
      }
    }
    parts.clear();
    gathered = 0;
  };
  for (size_t at_in = 0; at_in < f.size; at_in += f.piece) {
    const size_t n = std::min(f.piece, f.size - at_in);
    g_seen = Look(bytes + at_in, n);
    parts.push_back({const_cast<uint8_t*>(kRebuilt), kHeader});
    if (n > kHeader) {
      parts.push_back({const_cast<uint8_t*>(bytes) + at_in + kHeader, n - kHeader});
    }
    gathered += n;
    if (gathered >= kBuffer) flush();
  }
  flush();
  ::munmap(map, f.size);
}

// Reads whole pieces in blocks of about 4 MiB and writes each block out in
// one gathered write: the rebuilt headers and the unchanged bytes where they
// lie in the block, so that the bytes pass through user space only as read.
void ReadBlocksAndGatheredWrites(const Files& f) {
  const size_t perBlock = std::max<size_t>(1, (size_t{4} << 20) / f.piece);
  std::vector<uint8_t> block(perBlock * f.piece);
  std::vector<iovec> parts;
  off_t at = 0;
  for (size_t from = 0; from < f.size; from += block.size()) {
    const size_t n = std::min(block.size(), f.size - from);
    if (::pread(f.in, block.data(), n, static_cast<off_t>(from)) != static_cast<ssize_t>(n)) {
      Fail("pread");
    }
    parts.clear();
    size_t total = 0;
    for (size_t p = 0; p < n; p += f.piece) {
      const size_t length = std::min(f.piece, n - p);
      g_seen = Look(block.data() + p, length);
      parts.push_back({const_cast<uint8_t*>(kRebuilt), kHeader});
      total += kHeader;
      if (length > kHeader) {
        parts.push_back({block.data() + p + kHeader, length - kHeader});
        total += length - kHeader;
      }
    }
    for (size_t first = 0; first < parts.size();) {
      const int count = static_cast<int>(std::min<size_t>(parts.size() - first, IOV_MAX));
      ssize_t written = ::pwritev(f.out, parts.data() + first, count, at);
      if (written <= 0) Fail("pwritev");
      at += written;
      while (written > 0) {
        const auto used = std::min(static_cast<size_t>(written), parts[first].iov_len);
        parts[first].iov_base = static_cast<uint8_t*>(parts[first].iov_base) + used;
        parts[first].iov_len -= used;
        written -= static_cast<ssize_t>(used);
        if (parts[first].iov_len == 0) ++first;
      }
    }
  }
}

// What cp does on this system: the whole file in the kernel, untouched.
void CopyFileRangeWhole(const Files& f) {
  loff_t in = 0;
  loff_t out = 0;
  for (size_t left = f.size; left > 0;) {
    const ssize_t copied = ::copy_file_range(f.in, &in, f.out, &out, left, 0);
    if (copied <= 0) Fail("copy_file_range");
    left -= static_cast<size_t>(copied);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: io-patterns INPUT OUTPUT [PIECE_BYTES] [RUNS]\n");
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];
  const size_t piece = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 51712;
  const int runs = argc > 4 ? std::atoi(argv[4]) : 5;
  if (piece <= kHeader || runs <= 0) {
    std::fprintf(stderr, "io-patterns: PIECE_BYTES must pass %zu and RUNS be positive\n", kHeader);
    return 2;
  }
  const int in = ::open(input, O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(input);
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) Fail(input);
  const auto size = static_cast<size_t>(st.st_size);

  const struct {
    const char* name;
    void (*run)(const Files&);
  } ways[] = {
      {"read, 1 MiB buffered writes", ReadAndBufferedWrite},
      {"read, 1 MiB buffered writes on a second thread", ReadAndWriteBehind},
      {"read, one gathered write per piece", ReadAndGatheredWritePerPiece},
      {"read, copy_file_range per piece", ReadAndCopyFileRange},
      {"mmap (populated), 1 MiB buffered writes", MapAndBufferedWrite},
      {"mmap, gathered writes of 1 MiB from the mapping", MapAndGatheredWrites},
      {"read 4 MiB blocks, one gathered write per block", ReadBlocksAndGatheredWrites},
      {"copy_file_range of the whole file (cp, no look at the bytes)", CopyFileRangeWhole},
  };
  std::printf("%zu MB in pieces of %zu bytes, median of %d runs\n", size / 1000000, piece, runs);
  for (const auto& way : ways) {
    std::vector<double> seconds;
    std::vector<double> processor;
    for (int run = 0; run < runs; ++run) {
      ::unlink(output);
      const int out = ::open(output, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
      if (out < 0) Fail(output);
      const auto start = std::chrono::steady_clock::now();
      const double processorStart = ProcessorSeconds();
      way.run(Files{in, out, size, piece});
      if (::close(out) != 0) Fail("close");
      seconds.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      processor.push_back(ProcessorSeconds() - processorStart);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(processor.begin(), processor.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("| %s | %.3f | %.0f | %.3f |\n", way.name, median,
                static_cast<double>(size) / 1e6 / median, processor[processor.size() / 2]);
  }
  ::unlink(output);
  return 0;
}
