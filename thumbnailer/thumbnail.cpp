#include "thumbnailer/thumbnail.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "convert/conversion_job.h"
#include "platform/error_text.h"
#include "platform/storage/output_file.h"

namespace thumbnailer {
namespace {

using convert::Picture;

// One source pixel's share of a target pixel along one axis.
struct Tap {
  int source;
  float weight;
};

// For each of `to` target pixels along an axis of `from` source pixels, the
// source pixels it covers and the part of its area each one gives. Measured
// in units of 1/`to` of a source pixel, source pixel i spans [i*to, (i+1)*to)
// and target pixel x spans [x*from, (x+1)*from).
std::vector<std::vector<Tap>> AreaTaps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  for (int x = 0; x < to; ++x) {
    const int64_t begin = int64_t{x} * from;
    const int64_t end = begin + from;
    for (int64_t i = begin / to; i < from && i * to < end; ++i) {
      const int64_t overlap = std::min(end, (i + 1) * to) - std::max(begin, i * to);
      taps[static_cast<size_t>(x)].push_back(
          {static_cast<int>(i), static_cast<float>(overlap) / static_cast<float>(from)});
    }
  }
  return taps;
}

// Thumbnails are small and cached: speed counts more than the last bytes.
constexpr int kPngCompressionLevel = 3;

// Libpng's errors end the write through a jump back into WritePng; warnings
// are of no use to anyone here.
void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Writes `picture` as an 8-bit RGB PNG to `out`. Only plain data lives in
// this frame between setjmp and a jump back to it.
bool WritePng(std::FILE* out, const Picture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, out);
  png_set_compression_level(png, kPngCompressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = size_t(picture.width) * 3;
  for (int y = 0; y < picture.height; ++y) {
    png_write_row(png, picture.rgb.data() + stride * size_t(y));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The words for an error code that a file operation gives.
std::string Reason(int error) {
  if (error == platform::kErrorNotRegularFile) return "not a regular file";
  if (error == platform::kErrorDescriptorName) return "a descriptor's name";
  return std::strerror(error != 0 ? error : EIO);
}

std::string Quoted(const std::string& name) {
  return "'" + name + "'";
}

}  // namespace

Dimensions FitWithin(int width, int height, int size) {
  const int larger = std::max(width, height);
  if (larger <= size) return {width, height};
  const auto scaled = [&](int side) {
    const int64_t rounded = (int64_t{side} * size * 2 + larger) / (int64_t{larger} * 2);
    return static_cast<int>(std::max<int64_t>(rounded, 1));
  };
  return {scaled(width), scaled(height)};
}

Picture ScaleDown(const Picture& picture, Dimensions target) {
  const std::vector<std::vector<Tap>> columns = AreaTaps(picture.width, target.width);
  const std::vector<std::vector<Tap>> rows = AreaTaps(picture.height, target.height);
  const size_t sourceStride = size_t(picture.width) * 3;
  const size_t targetStride = size_t(target.width) * 3;
  Picture scaled;
  scaled.width = target.width;
  scaled.height = target.height;
  scaled.rgb.resize(targetStride * size_t(target.height));
  std::vector<float> narrowed(targetStride);  // one source row, scaled across
  std::vector<float> sum(targetStride);       // the target row being made
  for (int y = 0; y < target.height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (const Tap& row : rows[size_t(y)]) {
      const uint8_t* source = picture.rgb.data() + sourceStride * size_t(row.source);
      std::fill(narrowed.begin(), narrowed.end(), 0.0f);
      for (size_t x = 0; x < columns.size(); ++x) {
        for (const Tap& column : columns[x]) {
          const uint8_t* pixel = source + size_t(column.source) * 3;
          for (size_t c = 0; c < 3; ++c) narrowed[x * 3 + c] += column.weight * pixel[c];
        }
      }
      for (size_t i = 0; i < targetStride; ++i) sum[i] += row.weight * narrowed[i];
    }
    uint8_t* out = scaled.rgb.data() + targetStride * size_t(y);
    for (size_t i = 0; i < targetStride; ++i) {
      out[i] = static_cast<uint8_t>(std::clamp(sum[i] + 0.5f, 0.0f, 255.0f));
    }
  }
  return scaled;
}

std::string WriteThumbnail(const std::string& input, const std::string& output, int size) {
  if (const int error = convert::InputError(input)) {
    return "cannot read " + Quoted(input) + ": " + Reason(error);
  }
  Picture picture = convert::FirstFramePicture(input);
  if (picture.IsNull()) {
    return Quoted(input) +
           " holds no picture: not a Motion-JPEG AVI clip, or its first frame cannot be decoded";
  }
  const Dimensions target = FitWithin(picture.width, picture.height, size);
  if (target != Dimensions{picture.width, picture.height}) picture = ScaleDown(picture, target);

  platform::OutputFile destination(output);
  const int descriptor =
      destination.Create()
          ? platform::OpenForWriting(destination.temporaryName(), O_WRONLY | O_CREAT | O_TRUNC)
          : -1;
  std::FILE* out = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
  if (out == nullptr) {
    const int cause = destination.error() != 0 ? destination.error() : errno;
    if (descriptor >= 0) close(descriptor);
    return "cannot write " + Quoted(output) + ": " + Reason(cause);
  }
  const bool written = WritePng(out, picture);
  int cause = std::ferror(out) != 0 ? errno : 0;
  if (std::fclose(out) != 0 && cause == 0) cause = errno;
  if (!written || cause != 0 || !destination.Commit()) {
    if (cause == 0) cause = destination.error();
    destination.Discard();
    return "cannot write " + Quoted(output) + ": " + Reason(cause);
  }
  return "";
}

}  // namespace thumbnailer
