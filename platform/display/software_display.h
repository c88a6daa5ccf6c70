// The process's one software screen behind the display layer: the
// framebuffer that primary surfaces show, the video memory budget of overlay
// surfaces, which DirectDraw object holds the screen exclusively, and the
// hooks (display_hooks.h) installed to watch and steer it.
//
// The display owns the framebuffer, which outlives every surface. It knows
// the live surfaces and DirectDraw objects without owning them: each
// registers itself when made and unregisters when freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/display/direct_draw.h"
#include "platform/display/display_hooks.h"

namespace platform {

class SoftwareSurface;

// A picture of the screen as shown: 0x00RRGGBB, row after row.
struct ScreenImage {
  DWORD width = 0;
  DWORD height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(DWORD x, DWORD y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class SoftwareDisplay {
 public:
  static SoftwareDisplay& Get();

  SoftwareDisplay(const SoftwareDisplay&) = delete;
  SoftwareDisplay& operator=(const SoftwareDisplay&) = delete;

  DWORD width() const { return width_; }
  DWORD height() const { return height_; }
  LONG pitch() const { return pitch_; }
  uint8_t* framebuffer() { return framebuffer_.data(); }
  // Sets the screen size (and clears it); false while a primary surface
  // lives or when a side is 0 or above 4096.
  bool Configure(DWORD width, DWORD height);

  // Takes `bytes` of video memory for an overlay; false when it is used up.
  bool ReserveVideoMemory(size_t bytes);
  void ReleaseVideoMemory(size_t bytes);
  DWORD videoMemoryTotal() const;
  DWORD videoMemoryFree() const;

  // The object that holds the screen exclusively, or null.
  const void* exclusiveOwner() const { return exclusiveOwner_; }
  void set_exclusiveOwner(const void* owner) { exclusiveOwner_ = owner; }

  void AddSurface(SoftwareSurface* surface);
  void RemoveSurface(SoftwareSurface* surface);
  const std::vector<SoftwareSurface*>& surfaces() const { return surfaces_; }
  void AddDirectDraw() { ++directDraws_; }
  void RemoveDirectDraw() { --directDraws_; }
  int directDraws() const { return directDraws_; }

  // The hooks told of the calls, or none; they stay owned by the caller.
  void InstallHooks(DisplayHooks* hooks) { hooks_ = hooks; }
  // Tells the hooks of one call of `call`; true when it is to answer
  // *result instead (and for CreateSurface *storesSurface says more).
  bool Arranged(DisplayCall call, HRESULT* result, bool* storesSurface = nullptr);
  void UpdateOverlaySeen(const UpdateOverlayCall& call) {
    if (hooks_ != nullptr) hooks_->UpdateOverlaySeen(call);
  }

  // Back to a black screen of the first size.
  void Reset();

 private:
  SoftwareDisplay();

  DWORD width_ = 0;
  DWORD height_ = 0;
  LONG pitch_ = 0;
  std::vector<uint8_t> framebuffer_;
  size_t videoMemoryUsed_ = 0;
  const void* exclusiveOwner_ = nullptr;
  std::vector<SoftwareSurface*> surfaces_;
  int directDraws_ = 0;
  DisplayHooks* hooks_ = nullptr;
};

// Rounds a line's byte count up to the display's pitch alignment (64 bytes).
LONG AlignedPitch(size_t lineBytes);

}  // namespace platform
