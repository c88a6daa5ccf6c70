// EndingSignals: while an object lives, Ctrl-C (SIGINT), SIGTERM and SIGHUP
// do not end the process at once; they are noted, so that a run stops after
// its current step and removes what it had begun to write. The object puts
// the signals' default handling back when it is destroyed; only one may
// exist at a time.
#pragma once

namespace platform {

class EndingSignals {
 public:
  EndingSignals();
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  // True once for each time an ending signal arrived (safe from any thread).
  bool TakeArrival();
  // The first ending signal that arrived while the object lived, else 0.
  int first() const;
};

}  // namespace platform
