/*
 * Holds one DirectDraw object with its primary surface and at most one overlay, and turns each
 * bridge entry into DirectDraw calls. OpenDirectDraw must come first, because it makes the object
 * and the primary; the entries that return a result fail while these are missing. CreateOverlay
 * makes a hidden overlay. PositionOverlay keeps the rectangles only once UpdateOverlay accepts
 * them, and ShowOverlay replays them with the show or hide flags, so position and visibility can
 * be set in either order. Failures reach the driver as FALSE or as a status from StatusFor.
 */
#include "veskdd/overlay_state.h"

#include <cstddef>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/display/gdi.h"

namespace veskdd {

using namespace platform;

namespace {

constexpr DWORD kExclusiveLevel = DDSCL_FULLSCREEN | DDSCL_NOWINDOWCHANGES | DDSCL_EXCLUSIVE;
constexpr DWORD kSharedLevelBit = 0x20;  // asked for with the normal level; no effect here
constexpr DWORD kNormalLevel = DDSCL_NORMAL | DDSCL_NOWINDOWCHANGES | kSharedLevelBit;
constexpr DWORD kOverlayDescriptionFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
constexpr DWORD kOverlayCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
constexpr int kLockAttempts = 7;
constexpr UINT kPaletteEntries = 256;

// Pins the combined flag values, so a change to any flag constant fails the build.
static_assert(kExclusiveLevel == 0x15 && kNormalLevel == 0x2C &&
              kOverlayDescriptionFlags == 0x1007 && kOverlayCaps == 0x4080);

// The status that the driver sees for a failed DirectDraw call; 211 only
// where the primary surface could not be made.
WORD StatusFor(HRESULT result, bool makingPrimary) {
  switch (result) {
    case E_INVALIDARG:
      return kStatusInvalidArgument;
    case E_OUTOFMEMORY:
      return kStatusOutOfMemory;
    case DDERR_INVALIDDIRECTDRAWGUID:
      return kStatusInvalidGuid;
    case DDERR_DIRECTDRAWALREADYCREATED:
      return kStatusAlreadyCreated;
    case DDERR_NODIRECTDRAWHW:
      return kStatusNoHardware;
    case DDERR_OUTOFVIDEOMEMORY:
      return makingPrimary ? kStatusOutOfVideoMemory : kStatusOtherFailure;
    default:
      return kStatusOtherFailure;
  }
}

template <typename T>
void Release(T*& object) {
  // Releasing null does nothing, and the pointer is cleared, so ReleaseAll can run any number of
  // times.
  if (object == nullptr) return;
  object->Release();
  object = nullptr;
}

// A logical palette with room for all 256 entries behind its header.
class FullPalette {
 public:
  FullPalette() {
    header()->palVersion = kLogPaletteVersion;
    header()->palNumEntries = kPaletteEntries;
  }
  LOGPALETTE* header() { return reinterpret_cast<LOGPALETTE*>(bytes_); }
  PALETTEENTRY* entries() {
    return reinterpret_cast<PALETTEENTRY*>(bytes_ + offsetof(LOGPALETTE, palPalEntry));
  }

 private:
  // Raw bytes sized for the header plus 256 entries, aligned for LOGPALETTE so that the casts in
  // header() and entries() land on valid objects.
  alignas(LOGPALETTE) uint8_t
      bytes_[offsetof(LOGPALETTE, palPalEntry) + kPaletteEntries * sizeof(PALETTEENTRY)] = {};
};

// The system palette as a logical palette whose entries 1 to 254 may not be
// collapsed onto others, so that realizing it puts every colour back into
// its own slot; entries 0 and 255 keep their flags.
HPALETTE SaveSystemPalette(HDC screen) {
  FullPalette palette;
  GetSystemPaletteEntries(screen, 0, kPaletteEntries, palette.entries());
  // Starting at 1 and stopping before 255 leaves entries 0 and 255 untouched.
  for (UINT i = 1; i + 1 < kPaletteEntries; ++i) palette.entries()[i].peFlags |= PC_NOCOLLAPSE;
  return CreatePalette(palette.header());
}

}  // namespace

OverlayState::OverlayState(const BridgeVariant& variant) : variant_(variant) {}

OverlayState::~OverlayState() {
  ReleaseAll();
}

// The overlay goes first, then the primary, then the object they were made from.
void OverlayState::ReleaseAll() {
  Release(overlay_);
  Release(primary_);
  Release(directDraw_);
}

WORD OverlayState::OpenDirectDraw() {
  // Opening again drops the previous object and its surfaces first.
  if (directDraw_ != nullptr) ReleaseAll();
  HDC screen = GetDC(nullptr);
  // Without a screen DC, variants with refusesWithoutScreen stop here; the others go on with a
  // null DC.
  if (screen == nullptr && variant_.refusesWithoutScreen) return kStatusOtherFailure;
  const UINT paletteUse = GetSystemPaletteUse(screen);
  // The system palette is saved only when static colours are off, to be put back below.
  HPALETTE saved = paletteUse == SYSPAL_NOSTATIC ? SaveSystemPalette(screen) : nullptr;

  // The result is acted on only after the palette use is put back, so a failed create still
  // restores the screen state.
  HRESULT result = DirectDrawCreate(nullptr, &directDraw_, nullptr);
  HWND window = GetForegroundWindow();
  if (window == nullptr) window = GetDesktopWindow();
  if (window == nullptr && variant_.refusesWithoutScreen) {
    ReleaseDC(nullptr, screen);
    if (saved != nullptr) DeleteObject(saved);
    return kStatusOtherFailure;
  }
  if (SUCCEEDED(result)) {
    // Exclusive full-screen on the foreground window first, then normal level on the desktop
    // window; a failure at either step ends the open.
    result = directDraw_->SetCooperativeLevel(window, kExclusiveLevel);
    if (SUCCEEDED(result))
      result = directDraw_->SetCooperativeLevel(GetDesktopWindow(), kNormalLevel);
  }

  // Taking the screen may have changed the palette use; put it and the
  // colours back.
  if (GetSystemPaletteUse(screen) != paletteUse) {
    SetSystemPaletteUse(screen, paletteUse);
    if (saved != nullptr) {
      SelectPalette(screen, saved, FALSE);
      RealizePalette(screen);
      // Selecting the stock palette back lets the saved one be deleted below.
      SelectPalette(screen, GetStockObject(DEFAULT_PALETTE), FALSE);
    }
  }
  if (saved != nullptr) DeleteObject(saved);
  ReleaseDC(nullptr, screen);
  if (FAILED(result)) return StatusFor(result, false);

  // The description is kept because QuerySurface later locks the primary into it.
  primaryDescription_ = DDSURFACEDESC{};
  primaryDescription_.dwSize = sizeof(DDSURFACEDESC);
  primaryDescription_.dwFlags = DDSD_CAPS;
  primaryDescription_.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  result = directDraw_->CreateSurface(&primaryDescription_, &primary_, nullptr);
  // A success that yields no surface counts as a failure, and so does any failure that left the
  // pointer null; only a failure that still left a surface maps through StatusFor.
  if (SUCCEEDED(result)) return primary_ != nullptr ? kStatusOk : kStatusOtherFailure;
  return primary_ != nullptr ? StatusFor(result, true) : kStatusOtherFailure;
}

void OverlayState::CloseDirectDraw() {
  // An overlay the driver did not destroy goes first: it belongs to the
  // DirectDraw object being closed.
  ReleaseAll();
}

// The first argument is ignored; the description is filled in even when the call is then refused.
WORD OverlayState::CreateOverlay(DWORD, DWORD fourCC, DWORD width, DWORD height) {
  overlayDescription_ = DDSURFACEDESC{};
  overlayDescription_.dwSize = sizeof(DDSURFACEDESC);
  overlayDescription_.dwFlags = kOverlayDescriptionFlags;
  overlayDescription_.dwHeight = height;
  overlayDescription_.dwWidth = width;
  overlayDescription_.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  overlayDescription_.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
  overlayDescription_.ddpfPixelFormat.dwFourCC = fourCC;
  overlayDescription_.ddsCaps.dwCaps = kOverlayCaps;
  if (directDraw_ == nullptr) return kStatusOtherFailure;
  Release(overlay_);  // one overlay at a time: a new one replaces the old
  const HRESULT result = directDraw_->CreateSurface(&overlayDescription_, &overlay_, nullptr);
  if (SUCCEEDED(result) && overlay_ != nullptr) {
    // Each new overlay starts hidden until ShowOverlay picks a mode.
    overlayFlags_ = DDOVER_HIDE;
    return kStatusOk;
  }
  return overlay_ != nullptr ? StatusFor(result, false) : kStatusOtherFailure;
}

void OverlayState::DestroyOverlay() {
  Release(overlay_);
}

HRESULT OverlayState::Place(const RECT* source, const RECT* destination) {
  // UpdateOverlay takes writable rectangles; hand it copies.
  RECT from = source != nullptr ? *source : RECT{};
  RECT to = destination != nullptr ? *destination : RECT{};
  // A null rectangle stays null, so UpdateOverlay takes the whole surface; callers check overlay_
  // and primary_ before this.
  return overlay_->UpdateOverlay(source != nullptr ? &from : nullptr, primary_,
                                 destination != nullptr ? &to : nullptr, overlayFlags_, nullptr);
}

BOOL OverlayState::PositionOverlay(const RECT* source, const RECT* destination) {
  if (primary_ == nullptr || overlay_ == nullptr) return FALSE;
  // On failure, any lost surface is restored and the placement is tried once more; a restore that
  // fails ends the call.
  if (FAILED(Place(source, destination))) {
    for (IDirectDrawSurface* surface : {primary_, overlay_})
      if (surface->IsLost() == DDERR_SURFACELOST && surface->Restore() != DD_OK) return FALSE;
    if (FAILED(Place(source, destination))) return FALSE;
  }
  // Kept only after success, so ShowOverlay replays the last accepted placement; a null pointer is
  // kept as the whole surface.
  sourceWhole_ = source == nullptr;
  sourceRect_ = source != nullptr ? *source : RECT{};
  destinationWhole_ = destination == nullptr;
  destinationRect_ = destination != nullptr ? *destination : RECT{};
  return TRUE;
}

BOOL OverlayState::ShowOverlay(DWORD mode) {
  if (overlay_ == nullptr || primary_ == nullptr) return FALSE;
  // Any other mode keeps the current flags and only replays the placement.
  if (mode == kShowModeHide) overlayFlags_ = DDOVER_HIDE;
  if (mode == kShowModeShow) overlayFlags_ = DDOVER_SHOW | DDOVER_KEYDEST;
  return SUCCEEDED(Place(sourceWhole_ ? nullptr : &sourceRect_,
                         destinationWhole_ ? nullptr : &destinationRect_))
             ? TRUE
             : FALSE;
}

BOOL OverlayState::SetOverlayColorKey(DWORD key) {
  if (primary_ == nullptr) return FALSE;
  // The low and high ends are equal, so only that one colour is keyed.
  DDCOLORKEY colorKey{key, key};
  return SUCCEEDED(primary_->SetColorKey(DDCKEY_DESTOVERLAY, &colorKey)) ? TRUE : FALSE;
}

// The bytes each kind writes: 8 for an address, 4 for a pitch, a whole DDCAPS for caps, and 0 for
// unknown kinds, which QuerySurface refuses.
DWORD OverlayState::OutSize(DWORD kind) {
  switch (kind) {
    case kQueryPrimaryAddress:
    case kQueryOverlayAddress:
      return sizeof(uint64_t);
    case kQueryPrimaryPitch:
    case kQueryOverlayPitch:
      return sizeof(uint32_t);
    case kQueryCaps:
      return sizeof(DDCAPS);
    default:
      return 0;
  }
}

BOOL OverlayState::QuerySurface(DWORD kind, void* out) {
  auto* bytes = static_cast<uint8_t*>(out);
  if (OutSize(kind) == 0 || bytes == nullptr) return FALSE;
  if (kind == kQueryCaps) {
    if (directDraw_ == nullptr) return FALSE;
    // The record is ours (64 bytes), whatever size the caller wrote into it:
    // ask the display with our own size in an aligned copy, and copy the
    // answer back on success. The record may sit anywhere in its segment.
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    if (FAILED(directDraw_->GetCaps(&caps, nullptr))) return FALSE;
    std::memcpy(bytes, &caps, sizeof caps);
    return TRUE;
  }
  const bool ofOverlay = kind == kQueryOverlayAddress || kind == kQueryOverlayPitch;
  if (primary_ == nullptr || (ofOverlay && overlay_ == nullptr)) return FALSE;
  IDirectDrawSurface* surface = ofOverlay ? overlay_ : primary_;
  DDSURFACEDESC& description = ofOverlay ? overlayDescription_ : primaryDescription_;
  // Tries the lock up to kLockAttempts times and stops at the first success; the lock fills in the
  // description's lpSurface and lPitch.
  for (int attempt = 0; attempt < kLockAttempts; ++attempt)
    if (SUCCEEDED(surface->Lock(nullptr, &description, 0, nullptr))) break;
  // The surface is unlocked at once, and the answer depends on that unlock succeeding.
  if (FAILED(surface->Unlock(description.lpSurface))) return FALSE;
  if (kind == kQueryPrimaryAddress || kind == kQueryOverlayAddress) {
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(description.lpSurface));
    // The low DWORD goes first and the high one second, the order QueryAddress reads back.
    WriteLE32(bytes, static_cast<uint32_t>(address));
    WriteLE32(bytes + 4, static_cast<uint32_t>(address >> 32));
  } else {
    WriteLE32(bytes, static_cast<uint32_t>(description.lPitch));
  }
  return TRUE;
}

BOOL OverlayState::RestoreSurfaces() {
  if (directDraw_ == nullptr) return FALSE;
  // Surfaces not yet made are skipped, so a missing overlay does not fail the call.
  for (IDirectDrawSurface* surface : {primary_, overlay_})
    if (surface != nullptr && surface->IsLost() == DDERR_SURFACELOST && surface->Restore() != DD_OK)
      return FALSE;
  return TRUE;
}

}  // namespace veskdd
