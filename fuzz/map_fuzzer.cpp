// libFuzzer entry point: maps arbitrary bytes as a RIFF file. What is checked
// is that no input crashes, reads outside a buffer or allocates more than it
// holds, and that the map stays linear in the input: no input makes the map
// grow faster than its own size (deep nesting once made it quadratic).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "convert/map_writer.h"
#include "platform/storage/memory_storage.h"
#include "riff/riff_file.h"

namespace {
// Bytes of map per byte of input, with room to spare: the longest line comes
// from the shortest input (a 4-byte JPEG marker at the deepest indent).
constexpr size_t kMapBytesPerInputByte = 200;
constexpr size_t kMapBytesAtLeast = 4096;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  riff::RiffFile file;
  if (!file.Open(std::make_unique<platform::MemoryStorage>(&bytes), riff::OpenMode::kRead)) {
    return 0;
  }
  std::string map;
  {
    convert::MapWriter writer(nullptr, &map);
    writer.Walk(file);
  }
  if (map.size() > kMapBytesAtLeast + kMapBytesPerInputByte * size) std::abort();
  return 0;
}
