#include "platform/storage/write_behind.h"

#include <cerrno>
#include <new>
#include <utility>

namespace platform {

std::unique_ptr<uint8_t[]> WriteBehind::AllocateBuffer(size_t size) {
  // Left uninitialised, as the caller's own buffer is: only the bytes written
  // into it are ever touched.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

WriteBehind::WriteBehind(MmioStorage* storage, size_t bufferSize, Allocate allocate)
    : storage_(storage), bufferSize_(bufferSize), allocate_(std::move(allocate)) {
  // Room for every buffer there can be, so that the thread never needs
  // memory to give one back.
  spare_.reserve(2);
  thread_ = std::thread([this] { Run(); });
}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

int WriteBehind::Submit(int64_t offset, std::unique_ptr<uint8_t[]>* buffer, size_t begin,
                        size_t count) {
  if (buffer == nullptr || !*buffer) return EINVAL;
  std::unique_lock<std::mutex> lock(mutex_);
  // The buffer given back is one that an earlier Submit handed over (its
  // write is done once this one is under way), or else one made now, before
  // the caller's is taken.
  if (spare_.empty() && buffersOut_ == 0) {
    std::unique_ptr<uint8_t[]> made = allocate_(bufferSize_);
    if (!made) {
      if (error_ == 0) error_ = ENOMEM;
      return error_;
    }
    spare_.push_back(std::move(made));
  }
  Write write;
  write.offset = offset;
  write.buffer = std::move(*buffer);
  write.begin = begin;
  write.count = count;
  queue_.push_back(std::move(write));
  ++buffersOut_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return queue_.empty(); });
  // Every write queued before this one is done, its buffer back among the
  // spares.
  *buffer = std::move(spare_.back());
  spare_.pop_back();
  return error_;
}

void WriteBehind::SubmitCopy(int64_t offset, const void* bytes, size_t count) {
  Write write;
  write.offset = offset;
  write.count = count;
  const auto* in = static_cast<const uint8_t*>(bytes);
  write.copy.assign(in, in + count);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kMostQueued; });
  queue_.push_back(std::move(write));
  changed_.notify_all();
}

int WriteBehind::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  return error_;
}

int WriteBehind::error() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Write write = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    const bool dropped = error_ != 0;
    changed_.notify_all();
    lock.unlock();
    int error = 0;
    if (!dropped) {
      const uint8_t* bytes = write.buffer ? write.buffer.get() + write.begin : write.copy.data();
      const int64_t written = storage_->WriteAt(write.offset, bytes, write.count);
      if (written < 0) error = static_cast<int>(-written);
    }
    lock.lock();
    if (error_ == 0) error_ = error;
    writing_ = false;
    if (write.buffer) {
      spare_.push_back(std::move(write.buffer));
      --buffersOut_;
    }
    changed_.notify_all();
  }
}

}  // namespace platform
