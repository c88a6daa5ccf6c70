// libFuzzer entry point: classifies arbitrary bytes, reads their headers and
// converts them with every conversion mode in turn (chosen by the first
// byte). The input is handed over as a file in memory; the output goes to
// memory. What is checked is that no input crashes, reads or writes outside
// a buffer or allocates more than it holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/conversion_walker.h"
#include "fuzz/memory_file.h"
#include "platform/storage/memory_storage.h"
#include "riff/avi_header_reader.h"
#include "riff/flavour_classifier.h"
#include "texts/file_summary.h"

namespace {

constexpr convert::FieldMode kModes[] = {convert::FieldMode::kToStandard,
                                         convert::FieldMode::kStill, convert::FieldMode::kToBoard,
                                         convert::FieldMode::kFirstTwice};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    const fuzz::MemoryFile file(data, size);
    if (!file.ok()) return 0;
    riff::FlavourClassifier classifier;
    classifier.Classify(file.name());
    texts::SummarizeInput(file.name(), true, 0);
    texts::DescribeFile(file.name(), 0);
  }

  std::vector<uint8_t> input(data, data + size);
  std::vector<uint8_t> output;
  convert::ConversionWalker walker(nullptr);
  walker.SetOutputStorage(std::make_unique<platform::MemoryStorage>(&output, 64 << 20));
  const convert::FieldMode mode = kModes[size == 0 ? 0 : data[0] % 4];
  walker.Run(std::make_unique<platform::MemoryStorage>(&input), mode,
             size != 0 && (data[0] & 4) ? "QX62" : "QX63");
  return 0;
}
