// BatchProgress: the progress of many conversions that run at once, shared by
// the threads that run them. Each conversion reports through a FileProgress of
// its own; the batch adds up their bytes, hears Esc and the ending signals
// (through a TerminalCancel), prints one line per finished file, and on a
// terminal keeps one line at the bottom for the whole batch: files done of
// total, bytes done of total, rate and time left.
//
// Thread rules: FileProgress objects, PrintLine, FileFinished, cancelled() and
// LockConsole may be used from any thread; Poll and the constructor and
// destructor only from the thread that waits for the batch. Only one
// BatchProgress may exist at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/terminal_cancel.h"
#include "riff/walk_progress.h"

namespace cli {

class BatchProgress {
 public:
  // `label` starts the batch line ("Converting"); `sizes` holds the size in
  // bytes of each file of the batch, in order; `countFiles`: the line of a
  // finished file starts with the count of finished files; `showLine`: the
  // batch line is drawn when standard error is a terminal.
  BatchProgress(std::string label, std::vector<uint64_t> sizes, bool countFiles = true,
                bool showLine = true);
  ~BatchProgress();
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // Reads Esc and the ending signals, and redraws the batch line on a
  // terminal. Call it every tenth of a second or so while the batch runs.
  void Poll();
  // Clears the batch line for good.
  void Finish();

  // True from the moment Esc or an ending signal arrived.
  bool cancelled() const { return cancelled_.load(); }
  // The first ending signal that arrived (SIGINT, SIGTERM, SIGHUP), else 0.
  int endingSignal() const { return terminal_.endingSignal(); }

  // Prints `line` (and a line break) on standard error, above the batch line.
  void PrintLine(const std::string& line);
  // Counts file `index` as finished, all its bytes done, and prints `line`
  // (unless empty) after the program's name and the count of finished files
  // ("[3/16]").
  void FileFinished(size_t index, const std::string& line);
  // Sets how many bytes of file `index` are done.
  void SetFileBytes(size_t index, uint64_t bytes);
  uint64_t fileSize(size_t index) const { return sizes_[index]; }

  // Holds standard error and the terminal's input for one question: the
  // batch line is cleared and neither drawn nor read from until the lock goes.
  std::unique_lock<std::mutex> LockConsole();

  // The batch line as it would be drawn now (for tests and for Poll).
  std::string StatusLine() const;

 private:
  void ClearLineLocked();

  TerminalCancel terminal_;
  std::string label_;
  std::vector<uint64_t> sizes_;
  uint64_t totalBytes_ = 0;
  std::unique_ptr<std::atomic<uint64_t>[]> doneBytes_;
  std::atomic<size_t> finishedFiles_{0};
  std::atomic<bool> cancelled_{false};
  std::chrono::steady_clock::time_point start_;
  bool countFiles_ = true;
  bool showLine_ = false;
  std::mutex console_;
  bool drawn_ = false;  // guarded by console_
};

// The walk progress of one file of a batch: it reports its share of bytes to
// the batch and hears the batch's cancel as Esc. Borrows `batch`.
class FileProgress : public riff::WalkProgress {
 public:
  FileProgress(BatchProgress* batch, size_t index) : batch_(batch), index_(index) {}

  void SetRange(uint32_t maximum) override;
  void SetPosition(uint32_t position) override;
  bool TakeKeyUp(int* key) override;

 private:
  BatchProgress* batch_;
  size_t index_;
  uint32_t maximum_ = 0;
};

}  // namespace cli
