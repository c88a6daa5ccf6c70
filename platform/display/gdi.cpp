/*
 * Simulates the drawing layer's window and palette calls over one process-wide Screen guarded by
 * one mutex. Each exported call takes the lock and looks its handles up in the Screen's lists.
 * Anything the Screen did not hand out, null included, answers failure instead of being used.
 * Device contexts and logical palettes are heap objects owned by the Screen's vectors, and their
 * handles are their raw addresses. A palette's selection count keeps it from being deleted while a
 * device context holds it, and the gdi_control functions set and read the Screen's public fields
 * for tests.
 */
#include "platform/display/gdi.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace platform {

struct Window {
  int id;
};

// A logical palette, or the stock default palette when stock is set. Select raises selections;
// replacing the palette or releasing its device context lowers it, and Delete refuses the palette
// while it is above zero.
struct GdiObject {
  std::vector<PALETTEENTRY> entries;
  bool stock = false;
  int selections = 0;  // device contexts it is selected into
};

struct DeviceContext {
  // Null until a palette is selected; Select and Realize then treat the stock default palette as
  // the one selected.
  HPALETTE palette = nullptr;
};

namespace {

constexpr UINT kPaletteSize = 256;
constexpr UINT kStaticHalf = 10;  // SYSPAL_STATIC keeps 10 entries at each end

// The 20 colours the system keeps with SYSPAL_STATIC: 10 at the start, 10 at
// the end; with SYSPAL_NOSTATIC only black (0) and white (255) stay.
constexpr std::array<PALETTEENTRY, 20> kStaticColours = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

// Compares only the colour and ignores the flags, so a PC_NOCOLLAPSE entry and an unflagged entry
// of the same colour match.
bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// Holds all simulated state; its public fields are set and read by gdi_control, and every access
// goes through Lock().
class Screen {
 public:
  Screen() { Reset(); }

  // Frees every device context and palette still held, so handles from before the reset are no
  // longer Known.
  void Reset() {
    dcs_.clear();
    palettes_.clear();
    screenDCAvailable_ = true;
    foreground_ = true;
    desktop_ = true;
    exclusiveResetsPalette_ = false;
    lastRealized_.clear();
    ResetPalette();
  }

  // Clears all 256 entries to black with zero flags, then puts the first ten static colours in
  // slots 0 to 9 and the last ten in slots 246 to 255.
  void ResetPalette() {
    use_ = SYSPAL_STATIC;
    system_.fill(PALETTEENTRY{0, 0, 0, 0});
    for (UINT i = 0; i < kStaticHalf; ++i) {
      system_[i] = kStaticColours[i];
      system_[kPaletteSize - kStaticHalf + i] = kStaticColours[kStaticHalf + i];
    }
  }

  // Each call makes a new context, so two calls give two handles that must each be released.
  HDC GetDC() {
    if (!screenDCAvailable_) return nullptr;
    dcs_.push_back(std::make_unique<DeviceContext>());
    return dcs_.back().get();
  }

  // Dropping the context also drops its hold on the selected palette, which lets that palette be
  // deleted afterwards.
  int ReleaseDC(HDC dc) {
    auto it = FindDC(dc);
    if (it == dcs_.end()) return 0;
    if ((*it)->palette != nullptr) --(*it)->palette->selections;
    dcs_.erase(it);
    return 1;
  }

  bool Known(HDC dc) { return FindDC(dc) != dcs_.end(); }
  // The stock default palette counts as known so it can be selected, but it is not in palettes_,
  // so Delete never frees it.
  bool Known(HGDIOBJ object) {
    return object == &defaultPalette_ ||
           std::any_of(palettes_.begin(), palettes_.end(),
                       [object](const auto& p) { return p.get() == object; });
  }

  UINT use() const { return use_; }
  void set_use(UINT use) { use_ = use; }
  std::array<PALETTEENTRY, kPaletteSize>& system() { return system_; }

  // The caller has already checked that count is 1 to 256. The entries are copied, so the caller's
  // LOGPALETTE may go away once this returns.
  HPALETTE CreatePalette(const PALETTEENTRY* entries, UINT count) {
    auto palette = std::make_unique<GdiObject>();
    palette->entries.assign(entries, entries + count);
    palettes_.push_back(std::move(palette));
    return palettes_.back().get();
  }

  // Both handles were checked by the caller. When nothing was selected before, the default palette
  // is answered, so the caller always gets something to select back.
  HPALETTE Select(HDC dc, HPALETTE palette) {
    HPALETTE before = dc->palette;
    if (before != nullptr) --before->selections;
    dc->palette = palette;
    ++palette->selections;
    return before != nullptr ? before : &defaultPalette_;
  }

  // Slots before first and from end on are reserved: SYSPAL_STATIC gives first 10 and end 246,
  // leaving 236 slots, and SYSPAL_NOSTATIC gives 1 and 255, leaving 254. Each realization fills
  // from first again and overwrites earlier ones. A collapsing entry is compared only with the
  // reserved slots and the slots this realization has already filled.
  UINT Realize(HDC dc) {
    const GdiObject* palette = dc->palette != nullptr ? dc->palette : &defaultPalette_;
    // Recorded even for the stock palette, which is then left unmapped and answers 0.
    lastRealized_ = palette->entries;
    if (palette->stock) return 0;
    const UINT first = use_ == SYSPAL_NOSTATIC ? 1 : kStaticHalf;
    const UINT end = kPaletteSize - first;
    UINT next = first;
    UINT placed = 0;
    for (const PALETTEENTRY& entry : palette->entries) {
      // An entry flagged PC_NOCOLLAPSE always takes a fresh slot, even when its colour is already
      // present.
      if ((entry.peFlags & PC_NOCOLLAPSE) == 0) {
        const bool held = std::any_of(system_.begin(), system_.begin() + first,
                                      [&](const auto& s) { return SameColour(s, entry); }) ||
                          std::any_of(system_.begin() + end, system_.end(),
                                      [&](const auto& s) { return SameColour(s, entry); }) ||
                          std::any_of(system_.begin() + first, system_.begin() + next,
                                      [&](const auto& s) { return SameColour(s, entry); });
        if (held) continue;
      }
      // Once the free slots are used up the remaining entries are dropped, so the answer is at
      // most 236 or 254.
      if (next == end) break;
      // The copy stored in the system palette carries no flags.
      system_[next++] = PALETTEENTRY{entry.peRed, entry.peGreen, entry.peBlue, 0};
      ++placed;
    }
    return placed;
  }

  BOOL Delete(HGDIOBJ object) {
    auto it = std::find_if(palettes_.begin(), palettes_.end(),
                           [object](const auto& p) { return p.get() == object; });
    if (it == palettes_.end() || (*it)->selections > 0) return FALSE;
    palettes_.erase(it);
    return TRUE;
  }

  HGDIOBJ defaultPalette() { return &defaultPalette_; }

  bool screenDCAvailable_ = true;
  bool foreground_ = true;
  bool desktop_ = true;
  bool exclusiveResetsPalette_ = false;
  std::vector<PALETTEENTRY> lastRealized_;
  Window foregroundWindow_{1};
  Window desktopWindow_{2};
  std::vector<std::unique_ptr<DeviceContext>> dcs_;
  std::vector<std::unique_ptr<GdiObject>> palettes_;

 private:
  std::vector<std::unique_ptr<DeviceContext>>::iterator FindDC(HDC dc) {
    return std::find_if(dcs_.begin(), dcs_.end(), [dc](const auto& d) { return d.get() == dc; });
  }

  static GdiObject MakeDefaultPalette() {
    GdiObject palette;
    palette.entries.assign(kStaticColours.begin(), kStaticColours.end());
    palette.stock = true;
    return palette;
  }

  UINT use_ = SYSPAL_STATIC;
  std::array<PALETTEENTRY, kPaletteSize> system_{};
  GdiObject defaultPalette_ = MakeDefaultPalette();
};

// Allocated once and never destroyed, like the Screen, so calls made while the process shuts down
// still find them.
std::mutex& Lock() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

Screen& TheScreen() {
  static Screen* screen = new Screen;  // lives until the process ends
  return *screen;
}

}  // namespace

HDC GetDC(HWND) {
  std::lock_guard<std::mutex> lock(Lock());
  return TheScreen().GetDC();
}

int ReleaseDC(HWND, HDC dc) {
  std::lock_guard<std::mutex> lock(Lock());
  return TheScreen().ReleaseDC(dc);
}

// A handle that is not a live device context, null included, answers SYSPAL_ERROR.
UINT GetSystemPaletteUse(HDC dc) {
  std::lock_guard<std::mutex> lock(Lock());
  return TheScreen().Known(dc) ? TheScreen().use() : SYSPAL_ERROR;
}

UINT SetSystemPaletteUse(HDC dc, UINT use) {
  std::lock_guard<std::mutex> lock(Lock());
  Screen& screen = TheScreen();
  // Only the two real uses are accepted. The entries stay as they are; only the range Realize may
  // fill changes.
  if (!screen.Known(dc) || (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC)) return SYSPAL_ERROR;
  const UINT before = screen.use();
  screen.set_use(use);
  return before;
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries) {
  std::lock_guard<std::mutex> lock(Lock());
  Screen& screen = TheScreen();
  if (!screen.Known(dc) || entries == nullptr || start >= kPaletteSize) return 0;
  // Clamped to the end of the palette: start 250 with count 10 copies 6 entries and answers 6.
  count = std::min(count, kPaletteSize - start);
  std::copy_n(screen.system().begin() + start, count, entries);
  return count;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // Checked before taking the lock, since these checks read no shared state; the count is limited
  // to the 256 entries of the system palette.
  if (palette == nullptr || palette->palVersion != kLogPaletteVersion ||
      palette->palNumEntries == 0 || palette->palNumEntries > kPaletteSize)
    return nullptr;
  std::lock_guard<std::mutex> lock(Lock());
  return TheScreen().CreatePalette(palette->palPalEntry, palette->palNumEntries);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  std::lock_guard<std::mutex> lock(Lock());
  Screen& screen = TheScreen();
  // Known(palette) accepts the default palette as well as live logical palettes.
  if (!screen.Known(dc) || !screen.Known(palette)) return nullptr;
  return screen.Select(dc, palette);
}

UINT RealizePalette(HDC dc) {
  std::lock_guard<std::mutex> lock(Lock());
  Screen& screen = TheScreen();
  if (!screen.Known(dc)) return GDI_ERROR;
  return screen.Realize(dc);
}

HGDIOBJ GetStockObject(int which) {
  std::lock_guard<std::mutex> lock(Lock());
  // DEFAULT_PALETTE is the only stock object; any other request answers null.
  return which == DEFAULT_PALETTE ? TheScreen().defaultPalette() : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(Lock());
  // Delete finds only logical palettes that are not selected. Null, the stock palette, an already
  // deleted palette and a palette still selected all answer FALSE.
  return TheScreen().Delete(object);
}

HWND GetForegroundWindow() {
  std::lock_guard<std::mutex> lock(Lock());
  return TheScreen().foreground_ ? &TheScreen().foregroundWindow_ : nullptr;
}

HWND GetDesktopWindow() {
  std::lock_guard<std::mutex> lock(Lock());
  return TheScreen().desktop_ ? &TheScreen().desktopWindow_ : nullptr;
}

namespace gdi_control {

void Reset() {
  std::lock_guard<std::mutex> lock(Lock());
  TheScreen().Reset();
}

void SetScreenDCAvailable(bool available) {
  std::lock_guard<std::mutex> lock(Lock());
  TheScreen().screenDCAvailable_ = available;
}

void SetWindows(bool foreground, bool desktop) {
  std::lock_guard<std::mutex> lock(Lock());
  TheScreen().foreground_ = foreground;
  TheScreen().desktop_ = desktop;
}

// Copies at most 256 entries from slot 0 on and leaves the later slots as they were. An empty
// vector changes only the palette use.
void SetSystemPalette(const std::vector<PALETTEENTRY>& entries, UINT use) {
  std::lock_guard<std::mutex> lock(Lock());
  Screen& screen = TheScreen();
  std::copy_n(entries.begin(), std::min<size_t>(entries.size(), kPaletteSize),
              screen.system().begin());
  screen.set_use(use);
}

std::vector<PALETTEENTRY> SystemPalette() {
  std::lock_guard<std::mutex> lock(Lock());
  return {TheScreen().system().begin(), TheScreen().system().end()};
}

std::vector<PALETTEENTRY> LastRealizedPalette() {
  std::lock_guard<std::mutex> lock(Lock());
  return TheScreen().lastRealized_;
}

int DCsInUse() {
  std::lock_guard<std::mutex> lock(Lock());
  return static_cast<int>(TheScreen().dcs_.size());
}

int PalettesInUse() {
  std::lock_guard<std::mutex> lock(Lock());
  return static_cast<int>(TheScreen().palettes_.size());
}

void SetExclusiveModeResetsPalette(bool resets) {
  std::lock_guard<std::mutex> lock(Lock());
  TheScreen().exclusiveResetsPalette_ = resets;
}

// ResetPalette also sets the palette use back to SYSPAL_STATIC.
void OnExclusiveMode() {
  std::lock_guard<std::mutex> lock(Lock());
  if (TheScreen().exclusiveResetsPalette_) TheScreen().ResetPalette();
}

}  // namespace gdi_control
}  // namespace platform
