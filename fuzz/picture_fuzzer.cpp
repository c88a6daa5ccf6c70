// libFuzzer entry point for the first-frame picture: arbitrary bytes are
// read as a clip (handed over as a file in memory), and decoded as one frame
// chunk's payload with the field order the first byte picks. What is checked
// is that no input crashes, reads outside a buffer or allocates more than it
// holds, and that every picture holds exactly its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/frame_picture.h"
#include "fuzz/memory_file.h"

namespace {

void CheckShape(const convert::Picture& picture) {
  if (picture.IsNull()) return;
  if (picture.width > convert::kMaxSide || picture.height > 2 * convert::kMaxSide ||
      picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    const fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    CheckShape(convert::FirstFramePicture(file.name()));
  }

  const std::vector<uint8_t> frame(data, data + size);
  CheckShape(convert::FramePicture(frame, size != 0 && (data[0] & 1) != 0));
  return 0;
}
