// PictureDecodeCheck: whether the pictures of a frame chunk decode cleanly.
// Each JPEG image in the chunk (two in the capture boards' frames, one field
// each; one in other writers') has its entropy-coded data decoded with
// libjpeg down to the coefficients, no inverse transform and no colours, so
// damage inside the scan data shows: a bad code, data that ends before the
// picture does, bytes left over before its end of image. A frame decodes
// cleanly when it holds at least one image and every image decodes with no
// error and no warning.
//
// One decompressor serves every frame and its memory pool is reused, so a
// check of any number of frames holds about one picture's coefficients. What
// a header claims is never allocated blindly: an image of more than
// kMaxPixels, or whose coefficients could not fit in the data the chunk
// holds (a block takes at least one bit), does not decode, nor does one
// that needs more than 64 MiB or has more than kMaxScans progressive scans.
// Not thread-safe: one per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace convert {

class PictureDecodeCheck {
 public:
  PictureDecodeCheck();
  ~PictureDecodeCheck();
  PictureDecodeCheck(const PictureDecodeCheck&) = delete;
  PictureDecodeCheck& operator=(const PictureDecodeCheck&) = delete;

  // Whether every JPEG image in the `size` bytes of a frame chunk's payload
  // decodes cleanly; false for a chunk with no image.
  bool Decodes(const uint8_t* data, size_t size);

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
};

// libjpeg takes each picture's coefficients (about a megabyte for a field of
// standard definition) from the heap and gives them back when it ends; glibc
// would hand that top of the heap back to the system each time, and every
// picture would fault its pages in again (three quarters of the processor
// time of a decode went there). This keeps blocks below 32 MiB in the heap,
// and up to 64 MiB of it unused. It tunes the whole process: a program calls
// it once, before it starts any thread.
void KeepPictureMemoryInHeap();

}  // namespace convert
