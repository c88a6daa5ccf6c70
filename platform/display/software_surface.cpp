/*
 * Models the display's surfaces: the primary surface, which draws straight into the display's
 * framebuffer, and YUV overlays, which keep their own pixel buffer. Each surface adds itself to
 * the display when built and removes itself when destroyed. UpdateOverlay records where an overlay
 * goes, whether it is shown and whether it is keyed, and reports every call to the display. The
 * display later calls ComposeInto, which scales the overlay onto the screen image and converts YUV
 * to RGB through SourcePixel and RgbFromYuv.
 */
#include "platform/display/software_surface.h"

#include <algorithm>
#include <cstring>

#include "platform/display/software_direct_draw.h"
#include "platform/display/software_display.h"

namespace platform {

namespace {

constexpr DWORD kMaxOverlaySide = 4096;
constexpr size_t kBytesPerVideoPixel = 2;  // both formats: 4 bytes per pair of pixels
// With shifts 0, 8 and 16 on a 0x00RRGGBB colour, this gives blue, green and red.
uint8_t Channel(uint32_t colour, int shift) {
  return static_cast<uint8_t>(colour >> shift);
}

// True when every channel of `colour` lies between those of the key's low
// and high values.
bool Keyed(uint32_t colour, const DDCOLORKEY& key) {
  // The top byte is never compared, so it does not affect matching.
  for (int shift : {0, 8, 16}) {
    const uint8_t c = Channel(colour, shift);
    if (c < Channel(key.dwColorSpaceLowValue, shift) ||
        c > Channel(key.dwColorSpaceHighValue, shift))
      return false;
  }
  return true;
}

}  // namespace

// A fourCC of 0 marks the primary surface; it reserves no video memory because it borrows the
// framebuffer.
SoftwareSurface* SoftwareSurface::MakePrimary(SoftwareDirectDraw* owner) {
  const SoftwareDisplay& display = SoftwareDisplay::Get();
  return new SoftwareSurface(owner, display.width(), display.height(), 0);
}

SoftwareSurface* SoftwareSurface::MakeOverlay(SoftwareDirectDraw* owner, DWORD width, DWORD height,
                                              DWORD fourCC, HRESULT* result) {
  if (fourCC != kFourCCYUY2 && fourCC != kFourCCUYVY) {
    *result = DDERR_INVALIDPIXELFORMAT;
    return nullptr;
  }
  // The width must be even because each 4-byte group holds two side-by-side pixels that share one
  // U and one V.
  if (width == 0 || height == 0 || width % 2 != 0 || width > kMaxOverlaySide ||
      height > kMaxOverlaySide) {
    *result = DDERR_INVALIDPARAMS;
    return nullptr;
  }
  // This uses the same pitch the constructor computes, so the amount reserved equals
  // overlayMemory_.size(), which the destructor gives back.
  const size_t bytes = static_cast<size_t>(AlignedPitch(width * kBytesPerVideoPixel)) * height;
  if (!SoftwareDisplay::Get().ReserveVideoMemory(bytes)) {
    *result = DDERR_OUTOFVIDEOMEMORY;
    return nullptr;
  }
  *result = DD_OK;
  return new SoftwareSurface(owner, width, height, fourCC);
}

// The surface holds a reference to `owner` for its whole life. An overlay's buffer is never empty,
// because MakeOverlay rejects a zero width or height, and primary() relies on that.
SoftwareSurface::SoftwareSurface(SoftwareDirectDraw* owner, DWORD width, DWORD height, DWORD fourCC)
    : owner_(owner), width_(width), height_(height), fourCC_(fourCC) {
  owner_->AddRef();
  if (fourCC_ == 0) {
    pitch_ = SoftwareDisplay::Get().pitch();
  } else {
    pitch_ = AlignedPitch(width * kBytesPerVideoPixel);
    overlayMemory_.assign(static_cast<size_t>(pitch_) * height, 0);
  }
  SoftwareDisplay::Get().AddSurface(this);
}

// The surface leaves the display's list first, so the display never composes a surface that is
// being torn down.
SoftwareSurface::~SoftwareSurface() {
  SoftwareDisplay& display = SoftwareDisplay::Get();
  display.RemoveSurface(this);
  if (primary())
    owner_->PrimaryFreed();
  else
    display.ReleaseVideoMemory(overlayMemory_.size());
  if (destination_ != nullptr) destination_->Release();
  owner_->Release();
}

uint8_t* SoftwareSurface::memory() {
  return primary() ? SoftwareDisplay::Get().framebuffer() : overlayMemory_.data();
}

// Accepts only a non-empty rectangle lying within the surface; the sign checks come first, so the
// casts to DWORD cannot wrap a negative edge.
bool SoftwareSurface::Inside(const RECT& rect) const {
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         static_cast<DWORD>(rect.right) <= width_ && static_cast<DWORD>(rect.bottom) <= height_;
}

HRESULT SoftwareSurface::UpdateOverlay(RECT* source, IDirectDrawSurface* destinationSurface,
                                       RECT* destination, DWORD flags, DDOVERLAYFX* effects) {
  SoftwareDisplay& display = SoftwareDisplay::Get();
  // The call's arguments are recorded whatever the outcome, and the display receives them with the
  // result.
  UpdateOverlayCall call;
  call.hasSource = source != nullptr;
  if (source != nullptr) call.source = *source;
  call.hasDestination = destination != nullptr;
  if (destination != nullptr) call.destination = *destination;
  call.flags = flags;
  // The checks run in a lambda so that every early return still reaches UpdateOverlaySeen below.
  call.result = [&]() -> HRESULT {
    HRESULT arranged = DD_OK;
    // When the display reports an arranged result for this call kind, it is returned before any
    // check, and the surface's state stays unchanged.
    if (display.Arranged(DisplayCall::kUpdateOverlay, &arranged)) return arranged;
    if (primary()) return DDERR_NOTAOVERLAYSURFACE;
    auto* target = dynamic_cast<SoftwareSurface*>(destinationSurface);
    // The destination must be a primary surface of this implementation, and overlay effects are
    // not supported.
    if (target == nullptr || !target->primary() || effects != nullptr) return DDERR_INVALIDPARAMS;
    if ((flags & DDOVER_SHOW) != 0 && (flags & DDOVER_HIDE) != 0) return DDERR_INVALIDPARAMS;
    if (lost_ || target->lost_) return DDERR_SURFACELOST;
    const RECT from = source != nullptr ? *source : Whole();
    const RECT to = destination != nullptr ? *destination : target->Whole();
    // DDOVER_SHOW shows the overlay, DDOVER_HIDE hides it, and with neither flag it stays as it
    // was.
    const bool show = (flags & DDOVER_SHOW) != 0 || (shown_ && (flags & DDOVER_HIDE) == 0);
    const bool valid = Inside(from) && target->Inside(to);
    // Hiding is accepted even with bad rectangles; the old placement is then kept.
    if (show && !valid) return DDERR_INVALIDRECT;
    if (valid) {
      sourceRect_ = from;
      destinationRect_ = to;
    }
    // The new target gets its reference before the old one is released, so exactly one reference
    // is held.
    if (destination_ != target) {
      target->AddRef();
      if (destination_ != nullptr) destination_->Release();
      destination_ = target;
    }
    shown_ = show;
    keyed_ = (flags & DDOVER_KEYDEST) != 0;
    return DD_OK;
  }();
  display.UpdateOverlaySeen(call);
  return call.result;
}

// Only the destination-overlay key is kept; a null key clears it, and afterwards keyed overlays on
// this surface draw nothing.
HRESULT SoftwareSurface::SetColorKey(DWORD flags, DDCOLORKEY* key) {
  HRESULT arranged = DD_OK;
  if (SoftwareDisplay::Get().Arranged(DisplayCall::kSetColorKey, &arranged)) return arranged;
  if ((flags & DDCKEY_DESTOVERLAY) == 0) return DDERR_UNSUPPORTED;
  if (lost_) return DDERR_SURFACELOST;
  if (key == nullptr)
    destinationKey_.reset();
  else
    destinationKey_ = *key;
  return DD_OK;
}

HRESULT SoftwareSurface::Lock(RECT* rect, DDSURFACEDESC* description, DWORD, void*) {
  HRESULT arranged = DD_OK;
  if (SoftwareDisplay::Get().Arranged(DisplayCall::kLock, &arranged)) return arranged;
  if (description == nullptr || description->dwSize != sizeof(DDSURFACEDESC))
    return DDERR_INVALIDPARAMS;
  // Only whole-surface locks are supported.
  if (rect != nullptr) return DDERR_UNSUPPORTED;
  if (lost_) return DDERR_SURFACELOST;
  // Only one lock may be held at a time; Unlock or Restore clears it.
  if (locked_) return DDERR_SURFACEBUSY;
  locked_ = true;
  DDSURFACEDESC filled{};
  filled.dwSize = sizeof filled;
  filled.dwFlags =
      DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
  filled.dwWidth = width_;
  filled.dwHeight = height_;
  filled.lPitch = pitch_;
  filled.lpSurface = memory();
  DDPIXELFORMAT& format = filled.ddpfPixelFormat;
  format.dwSize = sizeof format;
  // The primary surface is described as 32-bit 0x00RRGGBB, the layout that Keyed and ComposeInto
  // read.
  if (primary()) {
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = 32;
    format.dwRBitMask = 0xFF0000;
    format.dwGBitMask = 0x00FF00;
    format.dwBBitMask = 0x0000FF;
    filled.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  } else {
    format.dwFlags = DDPF_FOURCC;
    format.dwFourCC = fourCC_;
    filled.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
  }
  if (destinationKey_) filled.ddckCKDestOverlay = *destinationKey_;
  *description = filled;
  return DD_OK;
}

HRESULT SoftwareSurface::Unlock(void* at) {
  HRESULT arranged = DD_OK;
  if (SoftwareDisplay::Get().Arranged(DisplayCall::kUnlock, &arranged)) return arranged;
  if (!locked_) return DDERR_NOTLOCKED;
  // A null pointer or the surface's own memory is accepted, so callers may pass the pointer that
  // Lock returned.
  if (at != nullptr && at != memory()) return DDERR_INVALIDPARAMS;
  locked_ = false;
  return DD_OK;
}

HRESULT SoftwareSurface::IsLost() {
  HRESULT arranged = DD_OK;
  if (SoftwareDisplay::Get().Arranged(DisplayCall::kIsLost, &arranged)) return arranged;
  return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT SoftwareSurface::Restore() {
  HRESULT arranged = DD_OK;
  if (SoftwareDisplay::Get().Arranged(DisplayCall::kRestore, &arranged)) return arranged;
  // Restore also drops any lock and blanks overlay contents; for the primary surface, the fill
  // covers an empty vector and does nothing.
  if (!lost_) return DD_OK;
  lost_ = false;
  locked_ = false;
  std::fill(overlayMemory_.begin(), overlayMemory_.end(), 0);
  return DD_OK;
}

// For example, y=235 with u=v=128 gives c=65262, and (65262+128)>>8 is 255, which is white; y=16
// gives 0, which is black.
uint32_t RgbFromYuv(uint8_t y, uint8_t u, uint8_t v) {
  // Studio-range video to full-range RGB, in 1/256 steps.
  const int c = 298 * (y - 16);
  const int d = u - 128;
  const int e = v - 128;
  const auto clip = [](int value) {
    return static_cast<uint32_t>(std::clamp((value + 128) >> 8, 0, 255));
  };
  return clip(c + 409 * e) << 16 | clip(c - 100 * d - 208 * e) << 8 | clip(c + 516 * d);
}

// x & ~1 finds the 4-byte pair; YUY2 is laid out as Y0 U Y1 V and UYVY as U Y0 V Y1. For example,
// x=5 in YUY2 reads the pair at byte 8 and takes Y1 from pair[2].
uint32_t SoftwareSurface::SourcePixel(DWORD x, DWORD y) const {
  const uint8_t* pair =
      overlayMemory_.data() + static_cast<size_t>(y) * pitch_ + (x & ~1u) * kBytesPerVideoPixel;
  const bool yuy2 = fourCC_ == kFourCCYUY2;
  const uint8_t u = yuy2 ? pair[1] : pair[0];
  const uint8_t v = yuy2 ? pair[3] : pair[2];
  const uint8_t luma = yuy2 ? pair[(x & 1) * 2] : pair[1 + (x & 1) * 2];
  return RgbFromYuv(luma, u, v);
}

// Nothing is drawn while the overlay or its destination is lost or hidden, or before any
// UpdateOverlay. A shown overlay always has valid rectangles, so the divisors below are never
// zero.
void SoftwareSurface::ComposeInto(ScreenImage& image) const {
  if (primary() || !shown_ || lost_ || destination_ == nullptr || destination_->lost_) return;
  if (keyed_ && !destination_->destinationKey_) return;  // nothing matches an unset key
  const RECT& from = sourceRect_;
  const RECT& to = destinationRect_;
  const int64_t fromWidth = from.right - from.left;
  const int64_t fromHeight = from.bottom - from.top;
  const int64_t toWidth = to.right - to.left;
  const int64_t toHeight = to.bottom - to.top;
  // The rows and columns are clipped to the image; Inside ensured to.top and to.left are not
  // negative.
  for (int32_t y = to.top; y < to.bottom && static_cast<DWORD>(y) < image.height; ++y) {
    // Scaling picks the nearest pixel below; for a 320-row source shown on 640 rows, rows 0 and 1
    // both read source row 0.
    const auto sourceY = static_cast<DWORD>(from.top + (y - to.top) * fromHeight / toHeight);
    for (int32_t x = to.left; x < to.right && static_cast<DWORD>(x) < image.width; ++x) {
      uint32_t& pixel = image.pixels[static_cast<size_t>(y) * image.width + x];
      // Only screen pixels whose current colour lies inside the destination key are replaced.
      if (keyed_ && !Keyed(pixel, *destination_->destinationKey_)) continue;
      const auto sourceX = static_cast<DWORD>(from.left + (x - to.left) * fromWidth / toWidth);
      pixel = SourcePixel(sourceX, sourceY);
    }
  }
}

}  // namespace platform
