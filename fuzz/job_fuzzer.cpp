// libFuzzer entry point: runs the conversion job as a front end does, on
// arbitrary bytes as the input file. The first byte picks the mode (0 to 5)
// and the answer to the job's question; the rest is the file. Outputs go to a
// folder of this process's own, removed at exit. What is checked is that no
// input crashes, leaves a temporary file behind, or leaves an output after a
// run that did not succeed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/conversion_job.h"
#include "fuzz/private_folder.h"
#include "fuzz/quiet_host.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = fuzz::PrivateSubfolder("work");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fs::path input = Folder() / "input.avi";
  const fs::path output = Folder() / "output";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  fs::remove(output);

  fuzz::QuietHost host;
  host.answer = (data[0] & 0x80) != 0;
  convert::ConversionJob job(&host, nullptr);
  const convert::JobResult result =
      job.Execute(input.string(), output.string(), data[0] % convert::kModeCount);
  for (const auto& entry : fs::directory_iterator(Folder())) {
    if (entry.path().filename().string().starts_with(".clipmill-")) std::abort();
  }
  if (!result.written() && fs::exists(output)) std::abort();
  return 0;
}
