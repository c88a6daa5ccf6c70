#include "convert/picture_decode_check.h"

// libjpeg's header needs these declared first.
#include <jpeglib.h>

#include <csetjmp>

#include "convert/jpeg_decode_errors.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>

#include "convert/frame_picture.h"

namespace convert {
namespace {

// The decoder's memory for one picture; past it libjpeg fails the picture.
constexpr long kMostMemory = 64L << 20;

// Whether the header's picture is one a decode may allocate for: within the
// size limits, and with no more 8 x 8 blocks than the `size` bytes of data
// hold bits, since a Huffman-coded block takes at least one (an arithmetic
// one may take less, so those get 8 blocks a bit).
bool Bounded(const jpeg_decompress_struct& info, size_t size) {
  if (info.image_width == 0 || info.image_height == 0 ||
      info.image_width > static_cast<unsigned>(kMaxSide) ||
      info.image_height > static_cast<unsigned>(kMaxSide) ||
      int64_t{info.image_width} * info.image_height > kMaxPixels) {
    return false;
  }
  int64_t blocks = 0;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    blocks += int64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  const int64_t bits = static_cast<int64_t>(size) * 8;
  return blocks <= (info.arith_code ? bits * 8 : bits);
}

// Offset of the next SOI (FF D8) at or after `from`, or `size`.
size_t NextImage(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xD8) return i;
  }
  return size;
}

}  // namespace

struct PictureDecodeCheck::Decoder {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  jpeg_progress_mgr progress{};
};

PictureDecodeCheck::PictureDecodeCheck() : decoder_(std::make_unique<Decoder>()) {
  Decoder& d = *decoder_;
  d.info.err = jpeg_std_error(&d.errors.base);
  d.errors.base.error_exit = OnJpegError;
  d.errors.base.output_message = OnJpegMessage;
  d.progress.progress_monitor = OnJpegProgress;
  jpeg_create_decompress(&d.info);
  d.info.progress = &d.progress;
  // The most one picture may take: a field of 4K (17 MB of coefficients)
  // fits; a picture that needs more does not decode.
  d.info.mem->max_memory_to_use = kMostMemory;
}

PictureDecodeCheck::~PictureDecodeCheck() {
  jpeg_destroy_decompress(&decoder_->info);
}

namespace {

// Decodes the image at the start of `data` to its coefficients; true when
// it decoded with no error and no warning. `used` receives the bytes the
// decoder read. Only plain data lives in this frame between setjmp and a
// jump back to it; the decoder stays usable for the next image either way.
bool DecodeImage(jpeg_decompress_struct* info, JpegErrorManager* errors, const uint8_t* data,
                 size_t size, size_t* used) {
  errors->base.num_warnings = 0;
  *used = 0;
  if (setjmp(errors->jump) != 0) {
    if (info->src != nullptr) *used = size - info->src->bytes_in_buffer;
    jpeg_abort_decompress(info);
    return false;
  }
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK || !Bounded(*info, size)) {
    jpeg_abort_decompress(info);
    return false;
  }
  jpeg_read_coefficients(info);
  // Reads on to the end of image: bytes left over before it are a warning.
  jpeg_finish_decompress(info);
  *used = size - info->src->bytes_in_buffer;
  return errors->base.num_warnings == 0;
}

}  // namespace

bool PictureDecodeCheck::Decodes(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 4) return false;
  size_t at = 0;
  do {
    size_t used = 0;
    if (!DecodeImage(&decoder_->info, &decoder_->errors, data + at, size - at, &used)) {
      return false;
    }
    at = NextImage(data, size, at + (used < 2 ? 2 : used));
  } while (at < size);
  return true;
}

void KeepPictureMemoryInHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace convert
