#include "platform/storage/write_behind.h"

#include <cerrno>

namespace platform {

WriteBehind::WriteBehind(MmioStorage* storage, size_t bufferSize)
    : storage_(storage), bufferSize_(bufferSize), thread_([this] { Run(); }) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::unique_ptr<uint8_t[]> WriteBehind::Submit(int64_t offset, std::unique_ptr<uint8_t[]> buffer,
                                               size_t begin, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  Write write;
  write.offset = offset;
  write.buffer = std::move(buffer);
  write.begin = begin;
  write.count = count;
  queue_.push_back(std::move(write));
  changed_.notify_all();
  changed_.wait(lock, [this] { return queue_.empty(); });
  if (!spare_.empty()) {
    auto spare = std::move(spare_.back());
    spare_.pop_back();
    return spare;
  }
  lock.unlock();
  return std::make_unique_for_overwrite<uint8_t[]>(bufferSize_);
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

bool WriteBehind::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  if (error_ == 0) return true;
  errno = error_;
  return false;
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
    const uint8_t* bytes = write.buffer ? write.buffer.get() + write.begin : write.copy.data();
    if (!dropped && storage_->WriteAt(write.offset, bytes, write.count) < 0) {
      error = errno != 0 ? errno : EIO;
    }
    lock.lock();
    if (error_ == 0) error_ = error;
    writing_ = false;
    if (write.buffer) spare_.push_back(std::move(write.buffer));
    changed_.notify_all();
  }
}

}  // namespace platform
