/*
 * TextFile collects text in pending_, turning each "\n" into "\r\n". The buffer goes to the file
 * descriptor or to the in-memory string once it holds 256 KiB, and again at Close. The first errno
 * is kept in error_, and after it every Write fails. Create and CreateInMemory both close whatever
 * was open before.
 */
#include "platform/storage/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/storage/output_file.h"

namespace platform {
namespace {
constexpr size_t kFlushThreshold = 256 * 1024;
}

TextFile::~TextFile() {
  Close();
}

bool TextFile::Create(const std::string& name) {
  Close();
  error_ = 0;
  fd_ = OpenForWriting(name, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd_ < 0) {
    error_ = errno;
    return false;
  }
  struct stat st {};
  // A descriptor that names a directory is closed and refused with EISDIR.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    error_ = EISDIR;
    return false;
  }
  return true;
}

void TextFile::CreateInMemory(std::string* text) {
  Close();
  error_ = 0;
  text->clear();
  memory_ = text;
}

bool TextFile::Write(std::string_view text) {
  if (!IsOpen() || error_ != 0) return false;
  while (!text.empty()) {
    const size_t line = text.find('\n');
    if (line == std::string_view::npos) {
      pending_.append(text);
      break;
    }
    pending_.append(text.substr(0, line));
    pending_.append("\r\n");
    text.remove_prefix(line + 1);
  }
  // A flush runs only once the buffer reaches the threshold; below it the text stays buffered.
  return pending_.size() < kFlushThreshold || Flush();
}

bool TextFile::Flush() {
  if (memory_ != nullptr) {
    memory_->append(pending_);
    pending_.clear();
    return true;
  }
  size_t done = 0;
  while (done < pending_.size() && error_ == 0) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    // A write cut short by a signal is retried. A write that returns 0 counts as ENOSPC, so the
    // loop cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // The buffer is dropped even after a failure, so bytes that were not written are lost and Close
  // reports it.
  pending_.clear();
  return error_ == 0;
}

bool TextFile::Close() {
  if (memory_ != nullptr) {
    Flush();
    memory_ = nullptr;
    return true;
  }
  // An object that was never opened reports only an earlier failure of Create.
  if (fd_ < 0) return error_ == 0;
  Flush();
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_ == 0;
}

}  // namespace platform
