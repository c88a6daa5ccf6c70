/*
 * Implements the test controls over the process-wide SoftwareDisplay. A ControlHooks object is
 * made and installed behind the display on first use; it counts every call by kind, answers
 * arranged failures, and keeps the last UpdateOverlay arguments. The free functions forward either
 * to these hooks or to the display itself. ComposeScreen copies the framebuffer into a packed
 * image and lets each surface draw itself into that copy.
 */
#include "platform/display/display_control.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/display/software_display.h"
#include "platform/display/software_surface.h"

namespace platform::display_control {
namespace {

// Counts the calls, answers the arranged failures and keeps the most recent
// UpdateOverlay call.
class ControlHooks final : public DisplayHooks {
 public:
  // Counts the call before looking for an arrangement, so calls are counted whether or not they
  // fail. While times remain, each call uses one: with times 1, the first call answers the
  // arranged result and the next does its work.
  bool Arranged(DisplayCall call, HRESULT* result, bool* storesSurface) override {
    ++counts_[Index(call)];
    Arrangement& arrangement = arranged_[Index(call)];
    if (arrangement.times == 0) return false;
    --arrangement.times;
    *result = arrangement.result;
    *storesSurface = arrangement.storesSurface;
    return true;
  }
  void UpdateOverlaySeen(const UpdateOverlayCall& call) override { lastUpdateOverlay_ = call; }

  void Arrange(DisplayCall call, HRESULT result, int times, bool storesSurface) {
    // Replaces any earlier arrangement for this call rather than adding to it. A negative count
    // becomes 0, meaning nothing is arranged.
    arranged_[Index(call)] = Arrangement{result, std::max(times, 0), storesSurface};
  }
  int CallCount(DisplayCall call) const { return counts_[Index(call)]; }
  const UpdateOverlayCall& lastUpdateOverlay() const { return lastUpdateOverlay_; }
  void Reset() {
    arranged_.fill(Arrangement{});
    counts_.fill(0);
    lastUpdateOverlay_ = {};
  }

 private:
  struct Arrangement {
    HRESULT result = 0;
    int times = 0;
    bool storesSurface = false;
  };
  // DisplayCall values serve directly as array indexes, below kDisplayCallCount.
  static size_t Index(DisplayCall call) { return static_cast<size_t>(call); }

  std::array<Arrangement, kDisplayCallCount> arranged_{};
  std::array<int, kDisplayCallCount> counts_{};
  UpdateOverlayCall lastUpdateOverlay_;
};

// The hooks, installed behind the display on first use.
ControlHooks& Hooks() {
  // A function-local static, so the hooks are made and installed only on the first call of any
  // control that needs them.
  static ControlHooks* hooks = [] {
    auto* made = new ControlHooks;  // lives until the process ends, as the display does
    SoftwareDisplay::Get().InstallHooks(made);
    return made;
  }();
  return *hooks;
}

}  // namespace

void Reset() {
  // Calling Hooks here also installs them if no control has yet, so counting starts from the first
  // Reset.
  Hooks().Reset();
  SoftwareDisplay::Get().Reset();
}

bool ConfigureScreen(DWORD width, DWORD height) {
  return SoftwareDisplay::Get().Configure(width, height);
}

DWORD ScreenWidth() {
  return SoftwareDisplay::Get().width();
}

DWORD ScreenHeight() {
  return SoftwareDisplay::Get().height();
}

void FailCalls(DisplayCall call, HRESULT result, int times, bool storesSurface) {
  Hooks().Arrange(call, result, times, storesSurface);
}

void LoseSurfaces() {
  for (SoftwareSurface* surface : SoftwareDisplay::Get().surfaces()) surface->MarkLost();
}

int CallCount(DisplayCall call) {
  return Hooks().CallCount(call);
}

UpdateOverlayCall LastUpdateOverlay() {
  return Hooks().lastUpdateOverlay();
}

int LiveDirectDraws() {
  return SoftwareDisplay::Get().directDraws();
}

int LiveSurfaces() {
  return static_cast<int>(SoftwareDisplay::Get().surfaces().size());
}

void FillScreen(const RECT& rect, uint32_t colour) {
  SoftwareDisplay& display = SoftwareDisplay::Get();
  // Clamped in 64 bits to 0..limit, so negative and oversized coordinates are clipped: a RECT of x
  // −5 to 700 on a 640 screen fills columns 0 to 639.
  const auto clamp = [](int32_t value, DWORD limit) {
    return static_cast<DWORD>(std::clamp<int64_t>(value, 0, limit));
  };
  const DWORD left = clamp(rect.left, display.width());
  const DWORD right = clamp(rect.right, display.width());
  for (DWORD y = clamp(rect.top, display.height()); y < clamp(rect.bottom, display.height()); ++y) {
    uint8_t* line = display.framebuffer() + static_cast<size_t>(y) * display.pitch();
    // Each pixel is copied as four bytes of a uint32_t in host byte order.
    for (DWORD x = left; x < right; ++x) std::memcpy(line + x * 4, &colour, sizeof colour);
  }
}

ScreenImage ComposeScreen() {
  SoftwareDisplay& display = SoftwareDisplay::Get();
  ScreenImage image;
  image.width = display.width();
  image.height = display.height();
  // The image is packed at width × height pixels while framebuffer lines lie pitch bytes apart, so
  // lines are copied one at a time, width × 4 bytes each.
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (DWORD y = 0; y < image.height; ++y)
    std::memcpy(&image.pixels[static_cast<size_t>(y) * image.width],
                display.framebuffer() + static_cast<size_t>(y) * display.pitch(),
                static_cast<size_t>(image.width) * 4);
  // Surfaces draw into the copy in the display's list order, leaving the framebuffer untouched.
  for (const SoftwareSurface* surface : display.surfaces()) surface->ComposeInto(image);
  return image;
}

uint32_t RgbFromYuv(uint8_t y, uint8_t u, uint8_t v) {
  return platform::RgbFromYuv(y, u, v);
}

}  // namespace platform::display_control
