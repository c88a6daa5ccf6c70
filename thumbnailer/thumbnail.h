// Thumbnails of clips for file managers: the first frame of a clip as the
// desktop program shows it (convert::FirstFramePicture, fields woven),
// scaled down with an area filter and written as an 8-bit RGB PNG.
//
// Plain functions, no toolkit and no display. WriteThumbnail writes through
// platform::OutputFile, so OUTPUT is either the whole PNG or left as it was;
// everything it allocates is freed before it returns.
#pragma once

#include <string>

#include "convert/frame_picture.h"

namespace thumbnailer {

// The size file managers ask for when they say nothing (their "large" size).
constexpr int kDefaultSize = 256;
// The largest SIZE accepted; no picture of a clip is larger a side.
constexpr int kLargestSize = 2 * convert::kMaxSide;

struct Dimensions {
  int width = 0;
  int height = 0;
  bool operator==(const Dimensions&) const = default;
};

// The dimensions of a `width` x `height` picture scaled down so that its
// larger side is at most `size`, keeping the aspect ratio (rounded, each
// side at least 1 pixel). A picture that fits keeps its dimensions: it is
// never scaled up.
// REQUIRES: width, height and size are 1 or more.
Dimensions FitWithin(int width, int height, int size);

// `picture` scaled down to `target` by averaging the area each target pixel
// covers (each source pixel weighted by the part of it that lies inside).
// REQUIRES: 1 <= target.width <= picture.width, 1 <= target.height <=
// picture.height, and the picture is not null.
convert::Picture ScaleDown(const convert::Picture& picture, Dimensions target);

// Writes the thumbnail of clip `input`, at most `size` pixels a side, as a
// PNG to `output`. Empty when written; otherwise one line naming the file
// and the cause, and `output` is left as it was.
// REQUIRES: 1 <= size <= kLargestSize.
std::string WriteThumbnail(const std::string& input, const std::string& output, int size);

}  // namespace thumbnailer
