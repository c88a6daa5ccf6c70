// clipmill-cli info: what the headers of files say.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "convert/conversion_job.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"

namespace cli {
namespace {

constexpr char kInfoUsage[] =
    "usage: clipmill-cli info [--lang ENG|GER|FRE] INPUT...\n"
    "\n"
    "Shows the three summary lines of INPUT and, for an AVI file, the details of\n"
    "its main header and its first video and audio streams. With several inputs,\n"
    "a line '==> INPUT <==' comes before each file's lines.\n"
    "\n"
    "Exit status: 0 done, 1 any file could not be read, 2 usage error.\n";

// Prints the summary and details of `input`.
int ShowInfo(const std::string& input, int base) {
  if (const int error = convert::InputError(input)) {
    return Fail(texts::CannotOpenLine(input, error, base));
  }
  const texts::SummaryLines summary = texts::SummarizeInput(input, true, base);
  for (const std::string& line : summary.line) std::printf("%s\n", line.c_str());
  const texts::FileDetails details = texts::DescribeFile(input, base);
  if (!details.shown) return kExitOk;
  std::printf("\nAVI-File Information%s\n", details.captionSuffix.c_str());
  std::printf("Parameter\n  %s\n  %s\n  %s\n  %s\n", details.frames.c_str(), details.length.c_str(),
              details.size.c_str(), details.fileBuffer.c_str());
  if (details.hasVideo) {
    std::printf("Video%s\n", details.videoCaptionSuffix.c_str());
    for (const std::string& line : details.video) std::printf("  %s\n", line.c_str());
  }
  if (details.hasAudio) {
    std::printf("Audio%s\n", details.audioCaptionSuffix.c_str());
    for (const std::string& line : details.audio) std::printf("  %s\n", line.c_str());
  }
  return kExitOk;
}

}  // namespace

int RunInfo(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, kInfoUsage, &options)) return *done;
  if (options.outputDir) return UsageError("info prints; it takes no --output-dir", kInfoUsage);
  if (args.empty()) return UsageError("info takes INPUT", kInfoUsage);
  int status = kExitOk;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args.size() > 1) {
      std::printf("%s==> %s <==\n", i == 0 ? "" : "\n", args[i].c_str());
      // A failure's message on standard error follows its header.
      std::fflush(stdout);
    }
    if (ShowInfo(args[i], options.languageBase) != kExitOk) status = kExitFailed;
  }
  return status;
}

}  // namespace cli
