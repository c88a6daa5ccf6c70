/*
 * Implements the ICaptureBoard part of the capture-board object. OpenBoard picks a board kind from
 * the name, and a driver file from that kind or from the SYSTEM.INI codec entry, then opens the
 * driver through the partner link. CheckSupport and CheckFormat answer from the stored kind alone.
 * SubmitFormat and the numbered requests pass their argument, with the driver handle, to partner
 * entries.
 */
#include "kovocom/capture_board_object.h"

#include <cstring>

#include "kovocom/driver_bridge.h"
#include "platform/storage/profile.h"

namespace kovocom {
namespace {

constexpr HRESULT kYes = 0;
constexpr HRESULT kNo = 1;
constexpr uint32_t kWideWidth = 720;
constexpr uint32_t kCaptureWidth = 704;
// GetPrivateProfileString keeps one byte for the terminator, so a longer entry is cut before the
// search.
constexpr size_t kCodecEntrySize = 30;  // at most 29 characters are seen

// Matching is case-sensitive and in this order: "QX63+QX61" is a QX61, and "qx62" is no board.
BoardKind KindOfBoard(const char* name) {
  if (std::strstr(name, "QX61") != nullptr || std::strstr(name, "QVM") != nullptr)
    return kBoardQX61;
  if (std::strstr(name, "QX62") != nullptr) return kBoardQX62;
  if (std::strstr(name, "QX63") != nullptr) return kBoardQX63;
  return kNoBoard;
}

// The capture driver that the codec entry of SYSTEM.INI names, or null.
const char* DriverOfCodec() {
  char codec[kCodecEntrySize];
  platform::GetPrivateProfileStringA("Drivers", "VIDC.MJPG", "", codec, sizeof codec, "SYSTEM.INI");
  // Upper-casing lets "vesk2.drv" match. QX63 is tried first, so "Qx63-Vesk.drv" gives
  // QX63CAP.DRV. A missing entry leaves the empty default and gives null.
  for (char* c = codec; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  if (std::strstr(codec, "QX63") != nullptr) return "QX63CAP.DRV";
  if (std::strstr(codec, "VESK") != nullptr) return "VESKCAP.DRV";
  return nullptr;
}

}  // namespace

// The part forwards its IUnknown calls to the controlling unknown: the outer one when given, else
// this object.
CaptureBoardObject::CaptureBoardObject(IUnknown* outer, ComponentModule* module)
    : ComObject(module), board_(outer != nullptr ? outer : this) {}

platform::IUnknown* CaptureBoardObject::OwnInterface(const platform::IID& iid) {
  return iid == IID_ICaptureBoard ? &board_ : nullptr;
}

HRESULT CaptureBoardObject::Board::OpenBoard(const char* boardName) {
  // While a driver is open, every later open is refused and the kind is kept.
  if (driver.held() || boardName == nullptr) return kNo;
  const BoardKind kind = KindOfBoard(boardName);
  if (kind == kNoBoard) return kNo;
  // The kind is stored before the driver is found, so a failed open still leaves the board known
  // to the checks.
  boardKind = kind;
  const char* file = kind == kBoardQX62 ? "KOVOQX62.DRV" : DriverOfCodec();
  if (file == nullptr) return kNo;
  // The last byte of driverFile stays zero from its initializer, so the copy is always terminated.
  std::strncpy(driverFile, file, sizeof driverFile - 1);
  return driver.Open(kOpenDriver, {Pointer(driverFile)}) ? kYes : kNo;
}

HRESULT CaptureBoardObject::Board::CheckSupport(uint32_t number) {
  switch (boardKind) {
    case kBoardQX61:
    case kBoardQX63:
      // QX61 and QX63 accept 0, 1 and 3; QX62 accepts only 0 and 1; with no known kind every
      // number is refused.
      return number == 0 || number == 1 || number == 3 ? kYes : kNo;
    case kBoardQX62:
      return number == 0 || number == 1 ? kYes : kNo;
    default:
      return kNo;
  }
}

HRESULT CaptureBoardObject::Board::CheckFormat(FormatRecord* record) {
  if (record == nullptr) return kNo;
  // The rewrite comes before any check, so it stays in the caller's record even when the answer is
  // no.
  if (record->width == kWideWidth) record->width = kCaptureWidth;
  if (boardKind < kBoardQX61 || boardKind > kBoardQX63) return kNo;
  switch (record->mode) {
    case 0:
    case 3:
    case 5:
    case 8:
      return (record->width == 704 || record->width == 640) && record->height == 240 ? kYes : kNo;
    case 1:
    case 2:
    case 4:
      return (record->width == 704 || record->width == 768) && record->height == 288 ? kYes : kNo;
    default:
      return kNo;
  }
}

HRESULT CaptureBoardObject::Board::SubmitFormat(FormatRecord* record) {
  // A refused or null record never reaches the partner; the answer is then CheckFormat's.
  if (HRESULT refused = CheckFormat(record); refused != kYes) return refused;
  return static_cast<HRESULT>(CallEntry(kSubmitFormat, {Value(driver.handle()), Pointer(record)}));
}

// No request checks that a driver is open: each passes whatever handle the link holds (zero in the
// tests before OpenBoard) and returns the partner's result unchanged.
HRESULT CaptureBoardObject::Board::Request15(void* record) {
  return static_cast<HRESULT>(CallEntry(kRequest15, {Value(driver.handle()), Pointer(record)}));
}

HRESULT CaptureBoardObject::Board::Request13(void* record) {
  return static_cast<HRESULT>(CallEntry(kRequest13, {Value(driver.handle()), Pointer(record)}));
}

HRESULT CaptureBoardObject::Board::Request12(void* record) {
  return static_cast<HRESULT>(CallEntry(kRequest12, {Value(driver.handle()), Pointer(record)}));
}

HRESULT CaptureBoardObject::Board::Request1(void* record) {
  return static_cast<HRESULT>(CallEntry(kRequest1, {Value(driver.handle()), Pointer(record)}));
}

HRESULT CaptureBoardObject::Board::Request0(DWORD value) {
  return static_cast<HRESULT>(CallEntry(kRequest0, {Value(driver.handle()), Value(value)}));
}

}  // namespace kovocom
