// DisplayHooks: what may be installed behind the software display to count
// its calls, make them fail on purpose and watch UpdateOverlay. The display
// runs without hooks; the test controls of display_control.h install theirs.
#pragma once

#include "platform/display/direct_draw.h"

namespace platform {

// The calls a hook is told of.
enum class DisplayCall {
  kDirectDrawCreate,
  kSetCooperativeLevel,
  kCreateSurface,
  kGetCaps,
  kUpdateOverlay,
  kSetColorKey,
  kLock,
  kUnlock,
  kIsLost,
  kRestore,
};
constexpr int kDisplayCallCount = 10;

// The arguments of one UpdateOverlay call, as received, and its answer.
struct UpdateOverlayCall {
  bool hasSource = false;
  RECT source{};
  bool hasDestination = false;
  RECT destination{};
  DWORD flags = 0;
  HRESULT result = 0;
};

class DisplayHooks {
 public:
  // Told of each call of `call` before it does its work; true when the call
  // is to answer *result instead. For CreateSurface, *storesSurface then
  // says whether the surface is made and stored nevertheless.
  virtual bool Arranged(DisplayCall call, HRESULT* result, bool* storesSurface) = 0;
  // Told of each UpdateOverlay call once it has its answer.
  virtual void UpdateOverlaySeen(const UpdateOverlayCall& call) = 0;

 protected:
  ~DisplayHooks() = default;
};

}  // namespace platform
