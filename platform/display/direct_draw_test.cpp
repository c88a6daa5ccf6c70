/*
 * Tests the DirectDraw layer over the software display. Every test starts from
 * display_control::Reset with a DirectDraw object at the normal level that owns a primary surface.
 * TearDown releases these and checks that every object has been freed. The tests cover locking
 * (pitch, busy, lost and restore), the surfaces CreateSurface refuses, reference counting and
 * exclusive ownership of the screen, UpdateOverlay's checks of rectangles, composing a scaled
 * overlay onto the keyed pixels, and failures arranged with display_control.
 */
#include "platform/display/direct_draw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/display/display_control.h"

namespace platform {
namespace {

using display_control::DisplayCall;

// The destination colour key that the compose test paints into the framebuffer and sets on the
// primary surface.
constexpr uint32_t kKey = 0x00FF00;

// A primary surface needs only its caps; its size and format come from the screen.
DDSURFACEDESC PrimaryDescription() {
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS;
  description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  return description;
}

// An overlay needs caps, width, height and a pixel format flagged as FourCC.
DDSURFACEDESC OverlayDescription(DWORD width, DWORD height, DWORD fourCC) {
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  description.dwWidth = width;
  description.dwHeight = height;
  description.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  description.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
  description.ddpfPixelFormat.dwFourCC = fourCC;
  description.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
  return description;
}

// A DirectDraw object at the normal level with a primary surface.
class DirectDrawTest : public testing::Test {
 protected:
  // Reset comes first so that arranged failures, counts or screen changes from an earlier test do
  // not carry over.
  void SetUp() override {
    display_control::Reset();
    ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw_, nullptr), DD_OK);
    ASSERT_EQ(directDraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC description = PrimaryDescription();
    ASSERT_EQ(directDraw_->CreateSurface(&description, &primary_, nullptr), DD_OK);
  }
  // Either release order frees both objects, because the primary holds a reference to its
  // DirectDraw object. The two counts at zero catch any surface or object a test forgot to
  // release.
  void TearDown() override {
    if (primary_ != nullptr) primary_->Release();
    if (directDraw_ != nullptr) directDraw_->Release();
    EXPECT_EQ(display_control::LiveSurfaces(), 0);
    EXPECT_EQ(display_control::LiveDirectDraws(), 0);
  }

  // Returns the overlay with one reference, which the caller must release.
  IDirectDrawSurface* MakeOverlay(DWORD width, DWORD height, DWORD fourCC) {
    DDSURFACEDESC description = OverlayDescription(width, height, fourCC);
    IDirectDrawSurface* overlay = nullptr;
    EXPECT_EQ(directDraw_->CreateSurface(&description, &overlay, nullptr), DD_OK);
    return overlay;
  }

  IDirectDraw* directDraw_ = nullptr;
  IDirectDrawSurface* primary_ = nullptr;
};

TEST_F(DirectDrawTest, LockHandsOutTheMemoryAndPitchOfEachSurface) {
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  ASSERT_EQ(primary_->Lock(nullptr, &description, 0, nullptr), DD_OK);
  EXPECT_EQ(description.dwWidth, 640u);
  // 640 pixels at 4 bytes each give 2560 bytes per line.
  EXPECT_EQ(description.lPitch, 2560);
  EXPECT_EQ(description.ddpfPixelFormat.dwRGBBitCount, 32u);
  // Every byte is 0x11, so with no overlay shown the last pixel composes to 0x11111111.
  std::memset(description.lpSurface, 0x11, 2560 * 480);  // the whole framebuffer is ours
  // A surface that is already locked cannot be locked again until Unlock.
  EXPECT_EQ(primary_->Lock(nullptr, &description, 0, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(primary_->Unlock(description.lpSurface), DD_OK);
  // Unlocking twice fails.
  EXPECT_EQ(primary_->Unlock(nullptr), DDERR_NOTLOCKED);
  EXPECT_EQ(display_control::ComposeScreen().At(639, 479), 0x11111111u);

  IDirectDrawSurface* overlay = MakeOverlay(100, 10, kFourCCUYVY);
  ASSERT_EQ(overlay->Lock(nullptr, &description, 0, nullptr), DD_OK);
  // UYVY uses 2 bytes per pixel: 100 × 2 = 200, rounded up to the next multiple of 64, gives 256.
  EXPECT_EQ(description.lPitch, 256);  // 200 bytes a line, aligned to 64
  EXPECT_EQ(description.ddpfPixelFormat.dwFourCC, kFourCCUYVY);
  std::memset(description.lpSurface, 0x22, 256 * 10);
  EXPECT_EQ(overlay->Unlock(nullptr), DD_OK);

  // After the memory is taken away, Lock and IsLost report it lost until Restore.
  display_control::LoseSurfaces();
  EXPECT_EQ(overlay->Lock(nullptr, &description, 0, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(overlay->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(overlay->Restore(), DD_OK);
  EXPECT_EQ(overlay->IsLost(), DD_OK);
  // A dwSize other than sizeof(DDSURFACEDESC) is refused.
  description.dwSize = 100;
  EXPECT_EQ(overlay->Lock(nullptr, &description, 0, nullptr), DDERR_INVALIDPARAMS);
  overlay->Release();
}

TEST_F(DirectDrawTest, CreateSurfaceRefusesWhatItCannotMake) {
  struct Case {
    const char* name;
    DDSURFACEDESC description;
    HRESULT result;
  };
  // 4096 × 4096 YUY2 needs 4096 × 2 × 4096 bytes, more than the display lets the overlay have. A
  // width of 63 is refused because YUY2 stores pixels in pairs.
  const Case cases[] = {
      {"second primary", PrimaryDescription(), DDERR_PRIMARYSURFACEALREADYEXISTS},
      {"unknown format", OverlayDescription(64, 48, 0x30323449), DDERR_INVALIDPIXELFORMAT},
      {"odd width", OverlayDescription(63, 48, kFourCCYUY2), DDERR_INVALIDPARAMS},
      {"no width", OverlayDescription(0, 48, kFourCCYUY2), DDERR_INVALIDPARAMS},
      {"beyond video memory", OverlayDescription(4096, 4096, kFourCCYUY2), DDERR_OUTOFVIDEOMEMORY},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to a non-null value so that the check below proves CreateSurface writes null on
    // failure.
    IDirectDrawSurface* surface = primary_;  // overwritten with null
    EXPECT_EQ(directDraw_->CreateSurface(&c.description, &surface, nullptr), c.result);
    EXPECT_EQ(surface, nullptr);
  }
  IDirectDraw* other = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  DDSURFACEDESC description = PrimaryDescription();
  IDirectDrawSurface* surface = nullptr;
  // A second object that never set its cooperative level cannot make surfaces.
  EXPECT_EQ(other->CreateSurface(&description, &surface, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  other->Release();
}

TEST_F(DirectDrawTest, ObjectsLiveUntilTheirLastReferenceAndTheScreenIsHeldOnce) {
  HWND window = GetForegroundWindow();
  constexpr DWORD kExclusive = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
  ASSERT_EQ(directDraw_->SetCooperativeLevel(window, kExclusive), DD_OK);
  IDirectDraw* other = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  // While the first object holds the screen exclusively, a second object cannot take it. Exclusive
  // mode without a window is invalid.
  EXPECT_EQ(other->SetCooperativeLevel(window, kExclusive), DDERR_EXCLUSIVEMODEALREADYSET);
  EXPECT_EQ(other->SetCooperativeLevel(nullptr, kExclusive), DDERR_INVALIDPARAMS);

  // The primary surface keeps its object (and so the screen) alive.
  directDraw_->Release();
  // Cleared so that TearDown does not release it a second time.
  directDraw_ = nullptr;
  EXPECT_EQ(display_control::LiveDirectDraws(), 2);
  EXPECT_EQ(other->SetCooperativeLevel(window, kExclusive), DDERR_EXCLUSIVEMODEALREADYSET);
  primary_->Release();
  primary_ = nullptr;
  // Releasing the primary frees the first object, which lets the screen go, so the other object
  // can now take it.
  EXPECT_EQ(display_control::LiveDirectDraws(), 1);
  EXPECT_EQ(other->SetCooperativeLevel(window, kExclusive), DD_OK);
  other->Release();
}

TEST_F(DirectDrawTest, UpdateOverlayRefusesRectanglesOutsideItsSurfaces) {
  IDirectDrawSurface* overlay = MakeOverlay(64, 48, kFourCCYUY2);
  RECT good{0, 0, 64, 48};
  struct Case {
    RECT source;
    RECT destination;
  };
  // The invalid cases are a source wider than the 64-pixel overlay, a destination left of 65528
  // beyond its right, a destination reaching x 700 on a 640 screen, an empty destination (left
  // equals right), a negative left, and a source whose left is past its right.
  const Case cases[] = {
      {{0, 0, 65, 48}, good},       {{0, 0, 64, 48}, {65528, 0, 56, 48}},
      {good, {600, 400, 700, 480}}, {good, {10, 10, 10, 20}},
      {good, {-8, 0, 56, 48}},      {{32, 0, 16, 48}, good},
  };
  for (Case c : cases) {
    EXPECT_EQ(overlay->UpdateOverlay(&c.source, primary_, &c.destination, DDOVER_SHOW, nullptr),
              DDERR_INVALIDRECT);
    // Hiding ignores rectangles.
    EXPECT_EQ(overlay->UpdateOverlay(&c.source, primary_, &c.destination, DDOVER_HIDE, nullptr),
              DD_OK);
  }
  // Showing and hiding at once is contradictory.
  EXPECT_EQ(overlay->UpdateOverlay(&good, primary_, &good, DDOVER_SHOW | DDOVER_HIDE, nullptr),
            DDERR_INVALIDPARAMS);
  // Only overlay surfaces can be placed.
  EXPECT_EQ(primary_->UpdateOverlay(&good, overlay, &good, DDOVER_SHOW, nullptr),
            DDERR_NOTAOVERLAYSURFACE);
  EXPECT_EQ(overlay->UpdateOverlay(&good, primary_, &good, DDOVER_SHOW, nullptr), DD_OK);
  overlay->Release();
}

TEST_F(DirectDrawTest, ComposeScalesTheOverlayOntoTheKeyedPixels) {
  struct Case {
    DWORD fourCC;
    uint8_t pair[4];  // one pair of pixels: two lumas, one U, one V
  };
  // Both rows hold the same pixels, Y0 = 81, U = 90, Y1 = 145, V = 240, in the byte order of each
  // format.
  const Case cases[] = {
      {kFourCCYUY2, {81, 90, 145, 240}},  // Y0 U Y1 V
      {kFourCCUYVY, {90, 81, 240, 145}},  // U Y0 V Y1
  };
  // The two pixels share U and V and differ only in luma.
  const uint32_t left = display_control::RgbFromYuv(81, 90, 240);
  const uint32_t right = display_control::RgbFromYuv(145, 90, 240);
  for (const Case& c : cases) {
    display_control::FillScreen(RECT{0, 0, 640, 480}, 0);
    // The keyed area covers x 10–17 and y 10–13. The destination covers x 10–21 and y 10–15, so
    // each of the two source pixels spans six columns: x 10–15 show left and x 16–21 show right,
    // but only where the key is.
    display_control::FillScreen(RECT{10, 10, 18, 14}, kKey);
    IDirectDrawSurface* overlay = MakeOverlay(2, 1, c.fourCC);
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    ASSERT_EQ(overlay->Lock(nullptr, &description, 0, nullptr), DD_OK);
    std::memcpy(description.lpSurface, c.pair, 4);
    overlay->Unlock(nullptr);
    DDCOLORKEY key{kKey, kKey};
    ASSERT_EQ(primary_->SetColorKey(DDCKEY_DESTOVERLAY, &key), DD_OK);
    RECT source{0, 0, 2, 1};
    RECT destination{10, 10, 22, 16};  // six times as large, partly unkeyed
    ASSERT_EQ(overlay->UpdateOverlay(&source, primary_, &destination, DDOVER_SHOW | DDOVER_KEYDEST,
                                     nullptr),
              DD_OK);
    const display_control::ScreenImage screen = display_control::ComposeScreen();
    EXPECT_EQ(screen.At(10, 10), left);
    EXPECT_EQ(screen.At(15, 13), left);
    EXPECT_EQ(screen.At(16, 10), right);
    EXPECT_EQ(screen.At(17, 13), right);
    // x 18 is inside the destination but outside the keyed columns, and y 14 is below the keyed
    // rows, so both keep the framebuffer's black. x 9 is outside the destination.
    EXPECT_EQ(screen.At(18, 10), 0u);  // inside the destination, not keyed
    EXPECT_EQ(screen.At(10, 14), 0u);
    EXPECT_EQ(screen.At(9, 10), 0u);
    overlay->Release();
    // The framebuffer was never changed, so once the overlay is freed the key colour shows
    // through.
    EXPECT_EQ(display_control::ComposeScreen().At(10, 10), kKey);  // gone with the overlay
  }
}

TEST_F(DirectDrawTest, ArrangedFailuresAnswerTheirCodeOnce) {
  // Arranged for one call: the next create fails and stores null, and the one after it works.
  display_control::FailCalls(DisplayCall::kDirectDrawCreate, DDERR_NODIRECTDRAWHW, 1);
  IDirectDraw* other = nullptr;
  EXPECT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DDERR_NODIRECTDRAWHW);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  other->Release();

  // With storesSurface, the surface is made and stored despite the error code, so the test must
  // still release it.
  display_control::FailCalls(DisplayCall::kCreateSurface, DDERR_OUTOFVIDEOMEMORY, 1, true);
  DDSURFACEDESC description = OverlayDescription(64, 48, kFourCCYUY2);
  IDirectDrawSurface* overlay = nullptr;
  EXPECT_EQ(directDraw_->CreateSurface(&description, &overlay, nullptr), DDERR_OUTOFVIDEOMEMORY);
  ASSERT_NE(overlay, nullptr);  // stored nevertheless
  overlay->Release();

  DDCAPS caps{};
  caps.dwSize = sizeof caps;
  display_control::FailCalls(DisplayCall::kGetCaps, DDERR_GENERIC, 1);
  EXPECT_EQ(directDraw_->GetCaps(&caps, nullptr), DDERR_GENERIC);
  EXPECT_EQ(directDraw_->GetCaps(&caps, nullptr), DD_OK);
  // Both calls are counted, the arranged failure included.
  EXPECT_EQ(display_control::CallCount(DisplayCall::kGetCaps), 2);
}

}  // namespace
}  // namespace platform
