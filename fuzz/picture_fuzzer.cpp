// libFuzzer entry point for the first-frame picture: arbitrary bytes are
// read as a clip (handed over as a file in memory), and decoded as one frame
// chunk's payload with the field order the first byte picks; every picture
// is then scaled down as a thumbnail to the size the second byte picks. What
// is checked is that no input crashes, reads outside a buffer or allocates
// more than it holds, and that every picture and thumbnail holds exactly its
// rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/frame_picture.h"
#include "fuzz/memory_file.h"
#include "thumbnailer/thumbnail.h"

namespace {

void CheckShape(const convert::Picture& picture) {
  if (picture.IsNull()) return;
  if (picture.width > convert::kMaxSide || picture.height > 2 * convert::kMaxSide ||
      picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3) {
    std::abort();
  }
}

// The thumbnail of `picture` at most `size` pixels a side.
void CheckThumbnail(const convert::Picture& picture, int size) {
  if (picture.IsNull()) return;
  const thumbnailer::Dimensions target =
      thumbnailer::FitWithin(picture.width, picture.height, size);
  const convert::Picture scaled = thumbnailer::ScaleDown(picture, target);
  if (scaled.width != target.width || scaled.height != target.height ||
      std::max(scaled.width, scaled.height) > std::max({picture.width, picture.height, size})) {
    std::abort();
  }
  CheckShape(scaled);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    const fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    CheckShape(convert::FirstFramePicture(file.name()));
  }

  const std::vector<uint8_t> frame(data, data + size);
  const convert::Picture picture = convert::FramePicture(frame, size != 0 && (data[0] & 1) != 0);
  CheckShape(picture);
  CheckThumbnail(picture, size > 1 ? 1 + data[1] : thumbnailer::kDefaultSize);
  return 0;
}
