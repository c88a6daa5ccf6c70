// libFuzzer entry point for the repair and the check: arbitrary bytes are
// checked (their pictures decoded as check --decode does), then repaired as clipmill-cli repair
// does it (and, where they make a reference clip, as repair --like does it behind their own
// headers), through the job, into a folder of this process's own; whatever the repair wrote must
// be sound by the check's own reading: a chunk tree that walks clean, frame counts that agree with
// the frames, an index that points at its chunks, and at least every frame the repair's walk found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/clip_checker.h"
#include "convert/conversion_job.h"
#include "convert/conversion_mode.h"
#include "convert/picture_decode_check.h"
#include "convert/reference_headers.h"
#include "fuzz/private_folder.h"
#include "fuzz/quiet_host.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = fuzz::PrivateSubfolder("repair");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path input = Folder() / "input.avi";
  const fs::path output = Folder() / "output.avi";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  fs::remove(output);

  static convert::PictureDecodeCheck pictures;
  convert::ClipChecker decoding(nullptr);
  decoding.DecodePicturesWith(
      [](const uint8_t* bytes, size_t count) { return pictures.Decodes(bytes, count); });
  decoding.Check(input.string());

  convert::ClipChecker checker(nullptr);

  fuzz::QuietHost host;
  host.answer = true;
  // What a repair wrote must check sound, with every frame its walk found.
  const auto checkRepair = [&](const convert::JobResult& result) {
    if (!result.written()) return;
    const convert::ClipCheck check = checker.Check(output.string());
    const riff::WalkRecovery& kept = result.recovery;
    const bool damaged = result.verdict == convert::Verdict::kRecovered;
    // Counts are only judged where the headers declare the streams they count.
    const bool countsWrong = check.recovery.streamsDeclared > 0 && check.recovery.CountsWrong();
    if (!check.isRiff || check.recovery.StructureDamaged() || countsWrong ||
        check.indexWrong != 0 || check.endedAt != 0 ||
        (damaged && check.recovery.framesFound < kept.framesFound)) {
      std::abort();
    }
  };
  convert::ConversionJob job(&host, nullptr);
  checkRepair(job.Execute(input.string(), output.string(), convert::kRepairMode.number()));

  // The same bytes as a reference clip, and as a clip read behind its headers.
  convert::ReferenceHeaders headers;
  if (headers.Load(input.string())) {
    fs::remove(output);
    convert::ConversionJob like(&host, nullptr);
    like.UseHeaders(&headers);
    checkRepair(like.Execute(input.string(), output.string(), convert::kRepairMode.number()));
  }
  return 0;
}
