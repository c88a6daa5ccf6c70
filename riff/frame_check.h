// FrameIsWhole: whether the bytes of one Motion-JPEG frame chunk hold a JPEG
// image a decoder can read to its end: a start of image, header segments
// that stay inside the chunk up to the start of scan, and an end of image
// after the last image (fill bytes 0xFF and 0x00 after it are allowed).
// A frame of 0 bytes (a dropped frame) counts as whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riff {

bool FrameIsWhole(const uint8_t* data, size_t count);

}  // namespace riff
