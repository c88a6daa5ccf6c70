/*
 * Keeps the single software screen. Configure sizes and clears the framebuffer, and the
 * framebuffer counts against the same 16 MiB budget as overlay reservations. The DirectDraw
 * objects consult the registered surfaces and the installed hooks.
 */
#include "platform/display/software_display.h"

#include <algorithm>

#include "platform/display/software_surface.h"

namespace platform {
namespace {

constexpr DWORD kDefaultWidth = 640;
constexpr DWORD kDefaultHeight = 480;
constexpr DWORD kMaxSide = 4096;
constexpr size_t kVideoMemory = 16u << 20;  // framebuffer and overlays together
constexpr size_t kPitchAlignment = 64;

}  // namespace

// Rounds up to a multiple of 64: 640 pixels of 4 bytes give 2560, already aligned, and 100 pixels
// give 400, rounded up to 448.
LONG AlignedPitch(size_t lineBytes) {
  return static_cast<LONG>((lineBytes + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment);
}

SoftwareDisplay& SoftwareDisplay::Get() {
  static SoftwareDisplay* display = new SoftwareDisplay;  // lives until the process ends
  return *display;
}

SoftwareDisplay::SoftwareDisplay() {
  Configure(kDefaultWidth, kDefaultHeight);
}

bool SoftwareDisplay::Configure(DWORD width, DWORD height) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  // Refused while a primary surface lives, since a primary shows this framebuffer.
  if (std::any_of(surfaces_.begin(), surfaces_.end(),
                  [](const SoftwareSurface* s) { return s->primary(); }))
    return false;
  width_ = width;
  height_ = height;
  pitch_ = AlignedPitch(static_cast<size_t>(width) * 4);
  // At the first size this is 2560 × 480 = 1,228,800 bytes, which the video memory budget counts
  // as used.
  framebuffer_.assign(static_cast<size_t>(pitch_) * height, 0);
  return true;
}

bool SoftwareDisplay::ReserveVideoMemory(size_t bytes) {
  // Overlays get only what remains of the 16 MiB after the framebuffer and earlier reservations.
  if (bytes > kVideoMemory - framebuffer_.size() - videoMemoryUsed_) return false;
  videoMemoryUsed_ += bytes;
  return true;
}

void SoftwareDisplay::ReleaseVideoMemory(size_t bytes) {
  videoMemoryUsed_ -= bytes;
}

DWORD SoftwareDisplay::videoMemoryTotal() const {
  return static_cast<DWORD>(kVideoMemory);
}

DWORD SoftwareDisplay::videoMemoryFree() const {
  return static_cast<DWORD>(kVideoMemory - framebuffer_.size() - videoMemoryUsed_);
}

void SoftwareDisplay::AddSurface(SoftwareSurface* surface) {
  surfaces_.push_back(surface);
}

void SoftwareDisplay::RemoveSurface(SoftwareSurface* surface) {
  surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
}

bool SoftwareDisplay::Arranged(DisplayCall call, HRESULT* result, bool* storesSurface) {
  if (hooks_ == nullptr) return false;
  bool stores = false;
  const bool arranged = hooks_->Arranged(call, result, &stores);
  // storesSurface is written only for an arranged answer and only when the caller passed one.
  if (arranged && storesSurface != nullptr) *storesSurface = stores;
  return arranged;
}

void SoftwareDisplay::Reset() {
  // Configure refuses while a primary surface lives, so then only the pixels are cleared and the
  // size stays.
  if (!Configure(kDefaultWidth, kDefaultHeight))
    std::fill(framebuffer_.begin(), framebuffer_.end(), 0);
}

}  // namespace platform
