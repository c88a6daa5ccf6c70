// libFuzzer entry point: maps arbitrary bytes as a RIFF file. What is checked
// is that no input crashes, reads outside a buffer or allocates more than it
// holds, and that the map stays linear in the input: no input makes the map
// grow faster than its own size (deep nesting once made it quadratic).
#include <sys/mman.h>
#include <unistd.h>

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
  const int fd = memfd_create("map", 0);
  if (fd < 0) return 0;
  {
    convert::MapWriter map(nullptr, "/proc/self/fd/" + std::to_string(fd));
    map.Walk(file);
  }
  const off_t mapSize = lseek(fd, 0, SEEK_END);
  close(fd);
  if (static_cast<size_t>(mapSize) > kMapBytesAtLeast + kMapBytesPerInputByte * size) std::abort();
  return 0;
}
