// TerminalCancel: hears the user ask a run to stop. Esc released on the
// terminal (read from standard input in non-canonical mode, without echo)
// and Ctrl-C (SIGINT), SIGTERM or SIGHUP (platform::EndingSignals) count
// alike. The object puts the terminal and the signals back as it found them
// when it is destroyed; only one may exist at a time.
#pragma once

#include <termios.h>

#include "platform/ending_signals.h"

namespace cli {

class TerminalCancel {
 public:
  TerminalCancel();
  ~TerminalCancel();
  TerminalCancel(const TerminalCancel&) = delete;
  TerminalCancel& operator=(const TerminalCancel&) = delete;

  // The next key released on the terminal (riff::kVkEscape for Esc, and for
  // an ending signal), if any; false when there is none.
  bool TakeKeyUp(int* key);
  // True once for each time an ending signal arrived; reads no keys (for
  // when the terminal's input belongs to a question).
  bool TakeInterrupt();
  // The first of SIGINT, SIGTERM and SIGHUP that arrived while the object
  // lived, else 0.
  int endingSignal() const;

 private:
  platform::EndingSignals signals_;
  bool readKeys_ = false;
  termios savedTerminal_{};
};

}  // namespace cli
