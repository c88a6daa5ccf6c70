// libFuzzer entry point for the repair and the check: arbitrary bytes are
// repaired into memory, and whatever the repair wrote must then be sound by
// the check's own reading: a chunk tree that walks clean, frame counts that
// agree with the frames, an index that points at its chunks, and every frame
// the repair's walk found.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "convert/clip_checker.h"
#include "convert/conversion_walker.h"
#include "platform/storage/memory_storage.h"

namespace {

// The check of `bytes`, handed over as a file in memory.
convert::ClipCheck CheckBytes(const uint8_t* bytes, size_t size) {
  convert::ClipCheck check;
  const int fd = memfd_create("clip", 0);
  if (fd < 0) return check;
  if (size == 0 || write(fd, bytes, size) == static_cast<ssize_t>(size)) {
    convert::ClipChecker checker(nullptr);
    check = checker.Check("/proc/self/fd/" + std::to_string(fd));
  }
  close(fd);
  return check;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckBytes(data, size);

  std::vector<uint8_t> input(data, data + size);
  std::vector<uint8_t> output;
  convert::ConversionWalker walker(nullptr);
  walker.SetOutputStorage(std::make_unique<platform::MemoryStorage>(&output, 64 << 20));
  const bool walked =
      walker.Run(std::make_unique<platform::MemoryStorage>(&input), convert::FieldMode::kKeep, "");
  const riff::WalkRecovery& found = walker.recovery();
  // Only a repair that kept frames is judged: a file with none is refused.
  if (!walked || found.framesFound == 0 || found.damagedFrames != 0 || output.empty()) return 0;
  const convert::ClipCheck check = CheckBytes(output.data(), output.size());
  if (!check.isRiff || check.recovery.StructureDamaged() || check.recovery.CountsWrong() ||
      check.indexWrong != 0 || check.endedAt != 0 ||
      check.recovery.framesFound != found.framesFound) {
    std::abort();
  }
  return 0;
}
