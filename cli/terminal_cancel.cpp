#include "cli/terminal_cancel.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "riff/walk_progress.h"

namespace cli {
namespace {

constexpr char kEscape = 0x1B;

// The signals that end a run as Esc does: the run stops after the current
// chunk and removes what it had begun to write.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> interrupted{false};
std::atomic<int> arrivedSignal{0};

extern "C" void OnInterrupt(int number) {
  interrupted.store(true);
  int none = 0;
  arrivedSignal.compare_exchange_strong(none, number);
}

}  // namespace

TerminalCancel::TerminalCancel() {
  interrupted.store(false);
  arrivedSignal.store(0);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int number : kEndingSignals) sigaction(number, &action, nullptr);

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
  for (int number : kEndingSignals) signal(number, SIG_DFL);
}

int TerminalCancel::endingSignal() const {
  return arrivedSignal.load();
}

bool TerminalCancel::TakeKeyUp(int* key) {
  if (interrupted.exchange(false)) {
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
  return interrupted.exchange(false);
}

}  // namespace cli
