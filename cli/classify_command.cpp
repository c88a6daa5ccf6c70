// clipmill-cli classify: the classification word of a file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "convert/conversion_job.h"
#include "riff/flavour_classifier.h"
#include "texts/job_texts.h"

namespace cli {
namespace {

constexpr char kClassifyUsage[] =
    "usage: clipmill-cli classify INPUT\n"
    "\n"
    "Prints the classification word of INPUT as 0x%04x: flavour in bits 0-2\n"
    "(1 QX62, 2 QX63, 3 other, 4 WAVE), stereo 0x0008, width class 0x0030,\n"
    "more than 24 frames/s 0x0080, codec 0x0300 (0x0100 JPEG, 0x0200 MJPG),\n"
    "sample-rate class 0xC000. 0x0000: not an AVI or WAVE file.\n";

}  // namespace

int RunClassify(std::vector<std::string> args) {
  if (ShowHelp(args, kClassifyUsage)) return kExitOk;
  if (args.size() != 1) return UsageError("classify takes INPUT", kClassifyUsage);
  if (const int error = convert::InputError(args[0])) {
    return Fail(texts::CannotOpenLine(args[0], error, LanguageBaseFromLocale()));
  }
  riff::FlavourClassifier classifier;
  std::printf("0x%04x\n", classifier.Classify(args[0]));
  return kExitOk;
}

}  // namespace cli
