/*
 * Routes SIGINT, SIGTERM and SIGHUP to a handler that only writes two atomics: one flag that
 * TakeArrival consumes, and the first signal number seen.
 */
#include "platform/ending_signals.h"

#include <atomic>
#include <csignal>

namespace platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> arrived{false};
std::atomic<int> firstSignal{0};

// compare_exchange replaces only the 0, so later signals never overwrite the first.
extern "C" void OnEndingSignal(int number) {
  arrived.store(true);
  int none = 0;
  firstSignal.compare_exchange_strong(none, number);
}

}  // namespace

EndingSignals::EndingSignals() {
  // Both atomics are reset, so a new object does not inherit an arrival noted under an earlier
  // one.
  arrived.store(false);
  firstSignal.store(0);
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : kEndingSignals) sigaction(number, &action, nullptr);
}

EndingSignals::~EndingSignals() {
  for (const int number : kEndingSignals) std::signal(number, SIG_DFL);
}

bool EndingSignals::TakeArrival() {
  return arrived.exchange(false);
}

int EndingSignals::first() const {
  return firstSignal.load();
}

}  // namespace platform
