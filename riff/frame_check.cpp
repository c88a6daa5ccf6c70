#include "riff/frame_check.h"

#include "platform/byte_order.h"
#include "riff/jpeg_marker.h"

namespace riff {

bool FrameIsWhole(const uint8_t* data, size_t count) {
  if (count == 0) return true;
  if (count < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  // The header segments of the first image, up to its start of scan.
  size_t at = 2;
  bool scanFound = false;
  while (at + 4 <= count) {
    if (data[at] != 0xFF) return false;
    const uint8_t code = data[at + 1];
    if (code == 0xFF) {  // fill before a marker
      ++at;
      continue;
    }
    const auto length = static_cast<size_t>(platform::ReadBE16(data + at + 2));
    if (length < 2 || at + 2 + length > count) return false;
    at += 2 + length;
    if (code == (JpegMarker::kSos & 0xFF)) {
      scanFound = true;
      break;
    }
  }
  if (!scanFound) return false;
  // The last image ends with an end of image; fill may follow it.
  size_t end = count;
  while (end > at && (data[end - 1] == 0xFF || data[end - 1] == 0x00)) --end;
  return end >= at + 2 && data[end - 1] == (JpegMarker::kEoi & 0xFF) && data[end - 2] == 0xFF;
}

}  // namespace riff
