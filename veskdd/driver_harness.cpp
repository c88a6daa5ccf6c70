/*
 * Plays the 16-bit driver towards a bridge library. The harness owns a driver-side thunk block
 * that carries the checksum the libraries expect, and a 64 KiB segment reached through a selector
 * of its own. Connect and Disconnect run the 16-to-32 thunk connection for process attach and
 * detach by file name. Each entry wrapper packs its arguments into a little-endian Frame16 and
 * passes it to CallThunkEntry32 through the block. Pointer arguments are 16:16 addresses built by
 * Far; the rectangle and query helpers use fixed slots in the segment, so each call overwrites the
 * data of the one before.
 */
#include "veskdd/driver_harness.h"

#include "platform/byte_order.h"
#include "platform/modules/selector_table.h"
#include "veskdd/thunk_entries.h"

namespace veskdd {

using namespace platform;

namespace {

constexpr uint32_t kSegmentSize = 0x10000;
constexpr uint32_t kScriptChecksum = 0x13026;
constexpr char kThunkData16Name[] = "thk_ThunkData16";
// Where the harness keeps things in its segment.
constexpr WORD kSourceRectAt = 0x0000;
constexpr WORD kDestinationRectAt = 0x0010;
constexpr WORD kQueryOutAt = 0x0020;
// Any address inside this module: the library is searched beside it.
const char kInThisModule = 0;

// Each field is stored as its 16-bit pattern, so -8 becomes 0xFFF8; a rectangle takes 8 bytes and
// fits its 16-byte slot.
void PutRect(uint8_t* at, const Rect16& rect) {
  WriteLE16(at, static_cast<uint16_t>(rect.left));
  WriteLE16(at + 2, static_cast<uint16_t>(rect.top));
  WriteLE16(at + 4, static_cast<uint16_t>(rect.right));
  WriteLE16(at + 6, static_cast<uint16_t>(rect.bottom));
}

}  // namespace

Frame16& Frame16::Word(WORD value) {
  // The buffer grows first and the value goes little-endian into the two new bytes, so arguments
  // appear in the order of the calls.
  bytes_.resize(bytes_.size() + 2);
  WriteLE16(bytes_.data() + bytes_.size() - 2, value);
  return *this;
}

Frame16& Frame16::Dword(DWORD value) {
  bytes_.resize(bytes_.size() + 4);
  WriteLE32(bytes_.data() + bytes_.size() - 4, value);
  return *this;
}

DriverHarness::DriverHarness(const char* driverFile, const char* libraryFile)
    : driverFile_(driverFile),
      libraryFile_(libraryFile),
      block_{{'S', 'L', '0', '1'}, kScriptChecksum, 0, 0, nullptr},
      segment_(kSegmentSize, 0) {
  // The limit is the last valid offset, 0xFFFF, so the selector spans the whole segment.
  selector_ = AllocSelectorFor(segment_.data(), kSegmentSize - 1);
}

DriverHarness::~DriverHarness() {
  Disconnect();
  FreeSelectorFor(selector_);
}

bool DriverHarness::Connect() {
  return ThunkConnect16To32(&block_, kThunkData16Name, driverFile_, libraryFile_,
                            DLL_PROCESS_ATTACH, &kInThisModule) != FALSE;
}

void DriverHarness::Disconnect() {
  // Runs whether or not Connect succeeded; the destructor calls it as well.
  ThunkConnect16To32(&block_, kThunkData16Name, driverFile_, libraryFile_, DLL_PROCESS_DETACH);
}

DWORD DriverHarness::Call(DWORD entry, const std::vector<uint8_t>& frame) {
  return CallThunkEntry32(&block_, entry, frame.data(), static_cast<DWORD>(frame.size()));
}

DWORD DriverHarness::ShowOverlay(WORD mode) {
  return Call(kShowOverlay, Frame16().Word(mode).bytes());
}

DWORD DriverHarness::QuerySurface(WORD kind, SEGPTR out, SEGPTR third) {
  return Call(kQuerySurface, Frame16().Word(kind).Far(out).Far(third).bytes());
}

DWORD DriverHarness::PositionOverlay(SEGPTR source, SEGPTR destination) {
  return Call(kPositionOverlay, Frame16().Far(source).Far(destination).bytes());
}

DWORD DriverHarness::SetOverlayColorKey(DWORD key) {
  return Call(kSetOverlayColorKey, Frame16().Dword(key).bytes());
}

void DriverHarness::DestroyOverlay() {
  Call(kDestroyOverlay, {});
}

DWORD DriverHarness::CreateOverlay(DWORD flag, DWORD fourCC, WORD width, WORD height) {
  return Call(kCreateOverlay, Frame16().Dword(flag).Dword(fourCC).Word(width).Word(height).bytes());
}

void DriverHarness::CloseDirectDraw() {
  Call(kCloseDirectDraw, {});
}

DWORD DriverHarness::OpenDirectDraw() {
  return Call(kOpenDirectDraw, {});
}

DWORD DriverHarness::RestoreSurfaces() {
  return Call(kRestoreSurfaces, {});
}

DWORD DriverHarness::PositionOverlay(const Rect16* source, const Rect16* destination) {
  if (source != nullptr) PutRect(Near(kSourceRectAt), *source);
  if (destination != nullptr) PutRect(Near(kDestinationRectAt), *destination);
  // A null rectangle sends a null far pointer instead of a slot address.
  return PositionOverlay(source != nullptr ? Far(kSourceRectAt) : 0,
                         destination != nullptr ? Far(kDestinationRectAt) : 0);
}

uint8_t* DriverHarness::QueryAddress(WORD kind) {
  if (QuerySurface(kind, Far(kQueryOutAt)) == FALSE) return nullptr;
  // The library writes the address as two little-endian DWORDs, the low half first.
  const uint64_t address = static_cast<uint64_t>(ReadLE32(Near(kQueryOutAt))) |
                           static_cast<uint64_t>(ReadLE32(Near(kQueryOutAt + 4))) << 32;
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
}

uint32_t DriverHarness::QueryPitch(WORD kind) {
  if (QuerySurface(kind, Far(kQueryOutAt)) == FALSE) return 0;
  return ReadLE32(Near(kQueryOutAt));
}

SEGPTR DriverHarness::Far(WORD offset) const {
  // The selector goes in the high word and the offset in the low one: selector 0x1234 with offset
  // 0x0020 gives 0x12340020.
  return static_cast<SEGPTR>(selector_) << 16 | offset;
}

}  // namespace veskdd
