#include "cli/terminal_cancel.h"

#include <fcntl.h>
#include <unistd.h>

#include "riff/walk_progress.h"

namespace cli {
namespace {

constexpr char kEscape = 0x1B;

}  // namespace

TerminalCancel::TerminalCancel() {
  if (isatty(STDIN_FILENO) != 0 && tcgetattr(STDIN_FILENO, &savedTerminal_) == 0) {
    termios raw = savedTerminal_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    readKeys_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
}

TerminalCancel::~TerminalCancel() {
  if (readKeys_) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal_);
}

int TerminalCancel::endingSignal() const {
  return signals_.first();
}

bool TerminalCancel::TakeKeyUp(int* key) {
  if (signals_.TakeArrival()) {
    *key = riff::kVkEscape;
    return true;
  }
  if (!readKeys_) return false;
  // A terminal reports key presses, not releases: a lone Esc byte counts as
  // Esc released. Escape sequences (arrow keys and the like) arrive in one
  // read with more bytes after the Esc and are dropped as other keys.
  char bytes[32];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n <= 0) return false;
  *key = (n == 1 && bytes[0] == kEscape) ? riff::kVkEscape : static_cast<unsigned char>(bytes[0]);
  return true;
}

bool TerminalCancel::TakeInterrupt() {
  return signals_.TakeArrival();
}

}  // namespace cli
