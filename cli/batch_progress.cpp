/*
 * Keeps one atomic byte count per file, written by worker threads through FileFinished and
 * FileProgress and summed by StatusLine when the calling thread polls. All terminal output is
 * serialized by console_. Poll redraws the status line only if it can take the lock without
 * waiting, and every printed line first erases a drawn status line. FileProgress turns a job's bar
 * position into bytes of its file, and reports Escape to the job once the batch is cancelled.
 */
#include "cli/batch_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "cli/command.h"
#include "cli/terminal_text.h"

namespace cli {
namespace {

// Decimal megabytes: 1e6 bytes, not 2^20.
constexpr double kMegabyte = 1e6;
// Below this much time or this many bytes the rate says too little to
// foretell the time left.
constexpr double kMinimumSeconds = 0.5;

// Megabytes with one decimal.
std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / kMegabyte);
  return text;
}

std::string Duration(double seconds) {
  // Rounded to the nearest second: 3725.4 gives "1:02:05", and 59.6 gives "1:00".
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

// Columns of the terminal on standard error, 0 when unknown.
size_t TerminalColumns() {
  winsize size{};
  // Fails when standard error is not a terminal, and Poll then does not truncate.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace

// The line is drawn only when standard error is a terminal, so redirected output gets no
// carriage-return redraws.
BatchProgress::BatchProgress(std::string label, std::vector<uint64_t> sizes, bool countFiles,
                             bool showLine)
    : label_(std::move(label)),
      sizes_(std::move(sizes)),
      doneBytes_(new std::atomic<uint64_t>[sizes_.size()]),
      start_(std::chrono::steady_clock::now()),
      countFiles_(countFiles),
      showLine_(showLine && isatty(STDERR_FILENO) != 0) {
  for (size_t i = 0; i < sizes_.size(); ++i) {
    totalBytes_ += sizes_[i];
    doneBytes_[i].store(0);
  }
}

// Clears a drawn line even when Finish was never called.
BatchProgress::~BatchProgress() {
  Finish();
}

void BatchProgress::Poll() {
  // A held lock means a question or a printed line owns the console; Poll skips the redraw rather
  // than blocking the calling thread.
  std::unique_lock<std::mutex> lock(console_, std::try_to_lock);
  if (!lock.owns_lock()) {
    // A question owns the terminal's input: only a signal can cancel now.
    if (terminal_.TakeInterrupt()) cancelled_.store(true);
    return;
  }
  int key = 0;
  // Drains every pending key; only Escape cancels.
  while (terminal_.TakeKeyUp(&key)) {
    if (key == riff::kVkEscape) cancelled_.store(true);
  }
  if (!showLine_) return;
  std::string line = StatusLine() + (cancelled() ? "  (cancelling)" : "  (Esc to cancel)");
  const size_t columns = TerminalColumns();
  // A line that wrapped could not be redrawn in place.
  if (columns > 1 && line.size() >= columns) line.resize(columns - 1);
  // \r returns to the first column and \033[K erases what is left of a longer earlier line.
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void BatchProgress::Finish() {
  std::lock_guard<std::mutex> lock(console_);
  ClearLineLocked();
}

// The caller must hold console_. drawn_ keeps it from erasing a line that was never drawn.
void BatchProgress::ClearLineLocked() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

void BatchProgress::PrintLine(const std::string& line) {
  std::lock_guard<std::mutex> lock(console_);
  ClearLineLocked();
  std::fputs(ForTerminal(line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

void BatchProgress::FileFinished(size_t index, const std::string& line) {
  doneBytes_[index].store(sizes_[index]);
  // Counted and printed in one go, so that the counts come out in order.
  std::lock_guard<std::mutex> lock(console_);
  // Taken under the lock, so the "[n/total]" prefixes print in ascending order.
  const size_t count = finishedFiles_.fetch_add(1) + 1;
  if (line.empty()) return;
  ClearLineLocked();
  const std::string counted =
      countFiles_ ? "[" + std::to_string(count) + "/" + std::to_string(sizes_.size()) + "] " : "";
  std::fputs(ForTerminal(std::string(kProgramName) + ": " + counted + line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

void BatchProgress::SetFileBytes(size_t index, uint64_t bytes) {
  // Clamped to the file's size, so the summed done bytes never exceed totalBytes_ and the
  // time-left subtraction cannot wrap.
  doneBytes_[index].store(bytes < sizes_[index] ? bytes : sizes_[index]);
}

// Returns the lock held with the line cleared; while it is held, Poll only checks for interrupts.
std::unique_lock<std::mutex> BatchProgress::LockConsole() {
  std::unique_lock<std::mutex> lock(console_);
  ClearLineLocked();
  return lock;
}

// Reads the atomics without the lock, so the sum may mix moments. For example, 50 MB of 200 MB
// done after 10 s gives 5.0 MB/s and "0:30 left".
std::string BatchProgress::StatusLine() const {
  uint64_t done = 0;
  for (size_t i = 0; i < sizes_.size(); ++i) done += doneBytes_[i].load();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::string line = label_ + " " + std::to_string(finishedFiles_.load()) + "/" +
                     std::to_string(sizes_.size()) + " files, " +
                     Megabytes(static_cast<double>(done)) + "/" +
                     Megabytes(static_cast<double>(totalBytes_)) + " MB";
  // done > 0 keeps the rate from being zero before the division.
  if (seconds >= kMinimumSeconds && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    line += ", " + Megabytes(rate) + " MB/s";
    line += ", " + Duration(static_cast<double>(totalBytes_ - done) / rate) + " left";
  }
  return line;
}

void FileProgress::SetRange(uint32_t maximum) {
  maximum_ = maximum;
}

void FileProgress::SetPosition(uint32_t position) {
  // A zero range is ignored, which avoids dividing by it.
  if (maximum_ == 0) return;
  const uint32_t at = position > maximum_ ? maximum_ : position;
  // The bar's range is the file's size scaled down; scale the position back.
  const uint64_t size = batch_->fileSize(index_);
  // For example, a 1,000,000-byte file with a range of 1000 at position 250 gives 250,000 bytes.
  batch_->SetFileBytes(index_, static_cast<uint64_t>(static_cast<double>(size) * at / maximum_));
}

bool FileProgress::TakeKeyUp(int* key) {
  // Once the batch is cancelled, every call reports Escape, so the job sees the cancel through its
  // usual key check.
  if (!batch_->cancelled()) return false;
  *key = riff::kVkEscape;
  return true;
}

}  // namespace cli
