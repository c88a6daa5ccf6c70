// The bridge libraries as their 16-bit drivers see them: loaded through the
// thunk connection and called through the entry table with 16-bit frames.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/display/display_control.h"
#include "platform/display/gdi.h"
#include "platform/modules/module.h"
#include "platform/modules/selector_table.h"
#include "veskdd/driver_harness.h"
#include "veskdd/thunk_entries.h"

namespace veskdd {
namespace {

using namespace platform;

// Painted where the overlay may appear, so that a keyed destination shows the overlay there;
// kDesktop fills the rest of the screen.
constexpr uint32_t kKey = 0xFF00FF;
constexpr uint32_t kDesktop = 0x202020;

class BridgeTest : public testing::Test {
 protected:
  // Overwrites any inherited value, so the harness finds the bridge libraries in
  // VESKDD_MODULE_DIR.
  static void SetUpTestSuite() { setenv("KOVO_MODULE_PATH", VESKDD_MODULE_DIR, 1); }
  // The selector count is taken after the display and GDI state are reset, so the harness's own
  // selector counts as a leak unless its destructor frees it.
  void SetUp() override {
    display_control::Reset();
    gdi_control::Reset();
    selectorsBefore_ = SelectorsInUse();
  }
  // The test must leave nothing behind: no live surface or DirectDraw object, no fixed segment, no
  // thunk call still open and no selector above the baseline.
  void TearDown() override {
    EXPECT_EQ(display_control::LiveSurfaces(), 0);
    EXPECT_EQ(display_control::LiveDirectDraws(), 0);
    EXPECT_EQ(SegmentsFixed(), 0u);
    EXPECT_EQ(Thk1632CallDepth(), 0);
    EXPECT_EQ(SelectorsInUse(), selectorsBefore_);
  }

  uint32_t selectorsBefore_ = 0;
};

TEST_F(BridgeTest, EachLibraryConnectsOnlyWithItsOwnDriver) {
  struct Case {
    const char* driver;
    const char* library;
    bool connects;
  };
  // A driver connects only to its own library; the crossed pairs and a library that does not exist
  // must fail.
  const Case cases[] = {
      {"veskCAP.DRV", "veskdd.DLL", true},     {"veskCDC.DRV", "veskcddd.DLL", true},
      {"veskCAP.DRV", "veskcddd.DLL", false},  {"veskCDC.DRV", "veskdd.DLL", false},
      {"veskCAP.DRV", "nosuchlib.DLL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.driver << " " << c.library);
    {
      DriverHarness driver(c.driver, c.library);
      EXPECT_EQ(driver.Connect(), c.connects);
      // Without a connection the entry call returns 0 instead of kStatusOk.
      EXPECT_EQ(driver.OpenDirectDraw(), c.connects ? kStatusOk : 0u);
      driver.CloseDirectDraw();
    }
    // The inner scope destroys the harness, which disconnects and frees its selector, so after
    // every case the count is back at the baseline.
    EXPECT_EQ(SelectorsInUse(), selectorsBefore_);
  }
  // Connecting again after a disconnect works.
  DriverHarness driver("veskCAP.DRV", "veskdd.DLL");
  EXPECT_TRUE(driver.Connect());
  driver.Disconnect();
  // connected() reads the block's library pointer, so Disconnect must clear it.
  EXPECT_FALSE(driver.connected());
  EXPECT_TRUE(driver.Connect());
}

// Two modules that export a thk_ThunkData32 of their own sit in the global
// symbol scope (a program that links them, or loads them RTLD_GLOBAL); each
// library still connects its own block.
TEST_F(BridgeTest, EachLibraryConnectsItsOwnBlockWhileOthersAreGlobal) {
  const std::string codecBridge = std::string(VESKDD_MODULE_DIR) + "/veskcddd.so";
  // Both modules put a thk_ThunkData32 of their own into the global scope; dlsym on the codec
  // handle finds that library's block.
  void* globals[] = {dlopen(KOVOCOM_LIBRARY, RTLD_NOW | RTLD_GLOBAL),
                     dlopen(codecBridge.c_str(), RTLD_NOW | RTLD_GLOBAL)};
  ASSERT_NE(globals[0], nullptr) << dlerror();
  ASSERT_NE(globals[1], nullptr) << dlerror();
  const auto* codecBlock = static_cast<const ThunkData32SL*>(dlsym(globals[1], "thk_ThunkData32"));
  ASSERT_NE(codecBlock, nullptr);
  {
    DriverHarness driver("veskCAP.DRV", "veskdd.DLL");
    EXPECT_TRUE(driver.Connect());
    EXPECT_EQ(driver.OpenDirectDraw(), kStatusOk);
    // Connecting the capture driver must leave the codec library's block alone, even though that
    // block's symbol is global.
    EXPECT_EQ(codecBlock->connected, nullptr);
    driver.CloseDirectDraw();
  }
  {
    DriverHarness driver("veskCDC.DRV", "veskcddd.DLL");
    EXPECT_TRUE(driver.Connect());
    // The codec driver's connect reaches the same loaded codec library, so the block read through
    // the global handle now records the connection.
    EXPECT_NE(codecBlock->connected, nullptr);
    EXPECT_EQ(driver.OpenDirectDraw(), kStatusOk);
    driver.CloseDirectDraw();
  }
  // Destroying the harness disconnects, which clears the block again.
  EXPECT_EQ(codecBlock->connected, nullptr);
  for (void* global : globals) dlclose(global);
}

TEST_F(BridgeTest, UnloadingReleasesWhatTheDriverLeftOpen) {
  DriverHarness driver("veskCAP.DRV", "veskdd.DLL");
  ASSERT_TRUE(driver.Connect());
  ASSERT_EQ(driver.OpenDirectDraw(), kStatusOk);
  // The overlay and the DirectDraw object are left open on purpose; only the disconnect may
  // release them.
  ASSERT_EQ(driver.CreateOverlay(0, kFourCCYUY2, 64, 48), kStatusOk);
  driver.Disconnect();
  EXPECT_EQ(display_control::LiveSurfaces(), 0);
  EXPECT_EQ(display_control::LiveDirectDraws(), 0);
}

TEST_F(BridgeTest, ChecksumMismatchRefusesTheLoad) {
  DriverHarness driver("veskCAP.DRV", "veskdd.DLL");
  // One more than the 0x13026 that both libraries put into their blocks, so the load is refused
  // and no entry answers.
  driver.set_checksum(0x13027);
  EXPECT_FALSE(driver.Connect());
  EXPECT_EQ(driver.OpenDirectDraw(), 0u);
}

TEST_F(BridgeTest, LibrariesExportOnlyDllMainAndTheirThunkBlock) {
  for (const char* name : {"veskdd.DLL", "veskcddd.DLL"}) {
    // Loaded directly, without a harness, so no 16-bit block for the library's driver is
    // connected.
    HINSTANCE library = LoadLibraryA(name);
    ASSERT_NE(library, nullptr) << name;
    EXPECT_NE(GetProcAddress(library, "DllMain"), nullptr);
    const auto* block =
        static_cast<const ThunkData32SL*>(GetProcAddress(library, "thk_ThunkData32"));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block->signature, "SL01", 4), 0);
    EXPECT_EQ(block->checksum, 0x13026u);
    EXPECT_EQ(block->entryCount, 9u);
    // A C++ function of the library's internals is not exported by name.
    EXPECT_EQ(GetProcAddress(library, "_ZN6veskdd11BridgeStateEv"), nullptr);
    // Without its driver's block announced the library refuses to load.
    auto dllMain = reinterpret_cast<DllMainProc>(GetProcAddress(library, "DllMain"));
    EXPECT_EQ(dllMain(library, DLL_PROCESS_ATTACH, nullptr), FALSE);
    FreeLibrary(library);
  }
}

// Paints the screen, then the key colour where the overlay is to go.
void PaintDesktop(const RECT& keyed) {
  // A rectangle this large covers the whole screen before the keyed part is painted over it.
  display_control::FillScreen(RECT{0, 0, 4096, 4096}, kDesktop);
  display_control::FillScreen(keyed, kKey);
}

TEST_F(BridgeTest, StateSequenceFromClosedToShownAndBack) {
  DriverHarness driver("veskCAP.DRV", "veskdd.DLL");
  ASSERT_TRUE(driver.Connect());
  const Rect16 source{0, 0, 64, 48};
  const Rect16 destination{100, 100, 228, 196};  // twice the size

  // Closed: everything refuses.
  EXPECT_EQ(driver.ShowOverlay(1), 0u);
  EXPECT_EQ(driver.PositionOverlay(&source, &destination), 0u);
  EXPECT_EQ(driver.QueryAddress(0), nullptr);
  EXPECT_EQ(driver.SetOverlayColorKey(kKey), 0u);
  // CreateOverlay answers with a status rather than a boolean, so its refusal is
  // kStatusOtherFailure, not 0.
  EXPECT_EQ(driver.CreateOverlay(0, kFourCCYUY2, 64, 48), kStatusOtherFailure);
  EXPECT_EQ(driver.RestoreSurfaces(), 0u);

  ASSERT_EQ(driver.OpenDirectDraw(), kStatusOk);
  // With only the primary made, RestoreSurfaces succeeds, because it skips the absent overlay.
  EXPECT_EQ(driver.RestoreSurfaces(), 1u);
  // The primary's pitch: 640 pixels of 4 bytes each.
  EXPECT_EQ(driver.QueryPitch(2), 640u * 4);
  PaintDesktop(RECT{100, 100, 228, 150});  // the upper half of the destination

  ASSERT_EQ(driver.CreateOverlay(0, kFourCCYUY2, 64, 48), kStatusOk);
  uint8_t* overlay = driver.QueryAddress(1);
  const uint32_t pitch = driver.QueryPitch(3);
  ASSERT_NE(overlay, nullptr);
  // 64 YUY2 pixels at 2 bytes each give a 128-byte row.
  ASSERT_EQ(pitch, 128u);
  // Left half red, right half blue.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; x += 2) {
      // One YUY2 group covers two pixels as Y0, U, Y1, V, hence the step of 2 in x and the byte
      // offset x * 2; both pixels share U and V.
      const uint8_t red[4] = {81, 90, 81, 240};
      const uint8_t blue[4] = {41, 240, 41, 110};
      std::memcpy(overlay + y * pitch + x * 2, x < 32 ? red : blue, 4);
    }
  // The expected screen colours, from the same Y, U and V values.
  const uint32_t red = display_control::RgbFromYuv(81, 90, 240);
  const uint32_t blue = display_control::RgbFromYuv(41, 240, 110);

  EXPECT_EQ(driver.PositionOverlay(&source, &destination), 1u);
  // The key goes on the primary, so only pixels painted kKey show the overlay.
  EXPECT_EQ(driver.SetOverlayColorKey(kKey), 1u);
  display_control::ScreenImage screen = display_control::ComposeScreen();
  EXPECT_EQ(screen.At(110, 110), kKey);  // created hidden

  EXPECT_EQ(driver.ShowOverlay(1), 1u);
  screen = display_control::ComposeScreen();
  EXPECT_EQ(screen.At(100, 100), red);
  // At scale 2, screen x 163 is 100 + 31 * 2 + 1, still overlay column 31, while 164 = 100 + 32 *
  // 2 starts column 32; row 149 is the last keyed row.
  EXPECT_EQ(screen.At(163, 149), red);   // overlay x 31
  EXPECT_EQ(screen.At(164, 149), blue);  // overlay x 32
  EXPECT_EQ(screen.At(227, 100), blue);
  // Inside the destination but below the keyed upper half, so the desktop colour stays.
  EXPECT_EQ(screen.At(150, 150), kDesktop);  // not keyed
  EXPECT_EQ(screen.At(99, 100), kDesktop);
  EXPECT_EQ(screen.At(228, 100), kDesktop);

  EXPECT_EQ(driver.ShowOverlay(0), 1u);
  EXPECT_EQ(display_control::ComposeScreen().At(110, 110), kKey);
  EXPECT_EQ(driver.ShowOverlay(1), 1u);
  // Destroying a shown overlay takes it off the screen, and a later ShowOverlay is refused because
  // no overlay is left.
  driver.DestroyOverlay();
  EXPECT_EQ(display_control::ComposeScreen().At(110, 110), kKey);
  EXPECT_EQ(driver.ShowOverlay(1), 0u);
  driver.CloseDirectDraw();
  // After CloseDirectDraw no surface address can be queried.
  EXPECT_EQ(driver.QueryAddress(0), nullptr);
}

TEST_F(BridgeTest, NegativeCoordinateArrivesWidenedWithoutSign) {
  DriverHarness driver("veskCDC.DRV", "veskcddd.DLL");
  ASSERT_TRUE(driver.Connect());
  ASSERT_EQ(driver.OpenDirectDraw(), kStatusOk);
  ASSERT_EQ(driver.CreateOverlay(0, kFourCCUYVY, 64, 48), kStatusOk);
  PaintDesktop(RECT{0, 0, 640, 480});
  const Rect16 source{0, 0, 64, 48};
  // The left edge lies 8 pixels off the screen.
  const Rect16 offLeft{-8, 0, 56, 48};
  // Hidden, the rectangle is only remembered ...
  EXPECT_EQ(driver.PositionOverlay(&source, &offLeft), 1u);
  // The 16-bit -8 (0xFFF8) reaches the display as 65528, widened to the 32-bit RECT with zeros
  // rather than with its sign.
  EXPECT_EQ(display_control::LastUpdateOverlay().destination, (RECT{65528, 0, 56, 48}));
  // ... and showing it there is refused without touching the screen.
  ASSERT_EQ(driver.SetOverlayColorKey(kKey), 1u);
  EXPECT_EQ(driver.ShowOverlay(1), 0u);
  // The display rejects the rectangle, and pixel (0, 0) keeps the key colour.
  EXPECT_EQ(display_control::LastUpdateOverlay().result, DDERR_INVALIDRECT);
  EXPECT_EQ(display_control::ComposeScreen().At(0, 0), kKey);
  // Null rectangles mean the whole surfaces, now and when shown later.
  EXPECT_EQ(driver.PositionOverlay(static_cast<const Rect16*>(nullptr), nullptr), 1u);
  EXPECT_EQ(driver.ShowOverlay(1), 1u);
  EXPECT_FALSE(display_control::LastUpdateOverlay().hasSource);
  EXPECT_FALSE(display_control::LastUpdateOverlay().hasDestination);
  // With whole surfaces the overlay reaches the screen's bottom-right pixel.
  EXPECT_NE(display_control::ComposeScreen().At(639, 479), kKey);
  driver.CloseDirectDraw();
}

TEST_F(BridgeTest, QuerySurfaceWritesNothingPastTheCallersSegment) {
  DriverHarness driver("veskCAP.DRV", "veskdd.DLL");
  ASSERT_TRUE(driver.Connect());
  ASSERT_EQ(driver.OpenDirectDraw(), kStatusOk);

  struct Case {
    WORD kind;
    uint32_t limit;  // the segment covers limit + 1 bytes
    DWORD result;
  };
  // Kind 10 needs a whole DDCAPS, kind 0 needs 8 bytes and kind 2 needs 4; each case either fits
  // the segment exactly or falls one or more bytes short of it.
  const Case cases[] = {
      {10, sizeof(DDCAPS) - 1, 1},
      {10, sizeof(DDCAPS) - 2, 0},
      {10, 3, 0},
      {0, 7, 1},
      {0, 3, 0},
      {2, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " limit " << c.limit);
    std::vector<uint8_t> memory(sizeof(DDCAPS) + 16, 0xEE);
    // The odd start means the library may not assume the record is aligned.
    uint8_t* record = memory.data() + 1;  // odd on purpose
    // The caller's size field, in the record's first DWORD.
    WriteLE32(record, sizeof(DDCAPS));
    const std::vector<uint8_t> before = memory;
    const uint16_t selector = AllocSelectorFor(record, c.limit);
    ASSERT_NE(selector, 0);
    EXPECT_EQ(driver.QuerySurface(c.kind, static_cast<SEGPTR>(selector) << 16), c.result);
    FreeSelectorFor(selector);
    // A refused query must leave every byte as it was.
    if (c.result == 0) {
      EXPECT_EQ(memory, before);
    }
    // The segment covers indexes 1 to limit + 1; nothing after that may change, even on success.
    for (size_t i = 1 + c.limit + 1; i < memory.size(); ++i) EXPECT_EQ(memory[i], 0xEE) << i;
  }
  // Null and stale pointers are refused.
  EXPECT_EQ(driver.QuerySurface(0, 0), 0u);
  // A selector over the harness segment, freed at once so that it no longer maps anything.
  const uint16_t stale = AllocSelectorFor(driver.Near(0), 0xFFFF);
  FreeSelectorFor(stale);
  EXPECT_EQ(driver.QuerySurface(0, static_cast<SEGPTR>(stale) << 16), 0u);
  EXPECT_EQ(driver.PositionOverlay(static_cast<SEGPTR>(stale) << 16, 0), 0u);
  driver.CloseDirectDraw();
}

// A driver built for another DDCAPS size (or none) gets our 64-byte record
// with its size set by the library, through the thunk.
TEST_F(BridgeTest, QueryCapsThroughTheThunkSetsTheRecordSize) {
  DriverHarness driver("veskCDC.DRV", "veskcddd.DLL");
  ASSERT_TRUE(driver.Connect());
  ASSERT_EQ(driver.OpenDirectDraw(), kStatusOk);
  // Neither size the driver writes is kept: the library puts its own sizeof(DDCAPS) into the
  // record.
  for (uint32_t callerSize : {0u, 0x6Cu}) {
    SCOPED_TRACE(callerSize);
    // Offset 0x100 lies clear of the harness's slots at 0x00, 0x10 and 0x20.
    std::memset(driver.Near(0x100), 0, sizeof(DDCAPS));
    WriteLE32(driver.Near(0x100), callerSize);
    EXPECT_EQ(driver.QuerySurface(10, driver.Far(0x100)), 1u);
    DDCAPS caps;
    std::memcpy(&caps, driver.Near(0x100), sizeof caps);
    EXPECT_EQ(caps.dwSize, sizeof(DDCAPS));
    EXPECT_NE(caps.dwCaps & DDCAPS_OVERLAY, 0u);
    EXPECT_NE(caps.dwCKeyCaps, 0u);
  }
  driver.CloseDirectDraw();
}

TEST_F(BridgeTest, MalformedFramesChangeNothing) {
  DriverHarness driver("veskCAP.DRV", "veskdd.DLL");
  ASSERT_TRUE(driver.Connect());
  struct Case {
    DWORD entry;
    size_t size;
    DWORD result;
  };
  // Each size differs from the frame the harness builds for that entry (ShowOverlay 2 bytes,
  // QuerySurface 10, PositionOverlay 8, SetOverlayColorKey 4, CreateOverlay 12, OpenDirectDraw and
  // RestoreSurfaces none), and kEntryCount is tried as an entry number.
  const Case cases[] = {
      {kShowOverlay, 0, 0},      {kShowOverlay, 4, 0},        {kQuerySurface, 6, 0},
      {kPositionOverlay, 4, 0},  {kSetOverlayColorKey, 2, 0}, {kCreateOverlay, 10, 206},
      {kOpenDirectDraw, 2, 206}, {kRestoreSurfaces, 1, 0},    {kEntryCount, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry " << c.entry << " size " << c.size);
    EXPECT_EQ(driver.Call(c.entry, std::vector<uint8_t>(c.size, 0)), c.result);
    // No case may leave a DirectDraw object open, including the two cases that return a status.
    EXPECT_EQ(display_control::LiveDirectDraws(), 0);
  }
}

}  // namespace
}  // namespace veskdd
