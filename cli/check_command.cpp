// clipmill-cli check: whether files are sound, and what is damaged.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "convert/clip_checker.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {
namespace {

constexpr char kCheckUsage[] =
    "usage: clipmill-cli check [--verbose] [--lang ENG|GER|FRE] INPUT...\n"
    "\n"
    "Reads each INPUT without writing and says in one line whether its structure,\n"
    "sizes, frame counts and index agree, and which frames are damaged; --verbose\n"
    "adds a line for each damaged stretch, repaired size and damaged frame.\n"
    "\n"
    "Exit status: 0 every file is sound, 1 any is not (or cannot be read),\n"
    "2 usage error, 130 cancelled.\n";
// Checks `input` and prints its verdict (and with `verbose` the details).
bool CheckOne(const std::string& input, const Options& options) {
  const int base = options.languageBase;
  convert::ClipChecker checker(nullptr);
  const convert::ClipCheck check = checker.Check(input);
  if (check.openError != 0) {
    Fail(texts::CannotOpenLine(input, check.openError, base));
    return false;
  }
  if (!check.isRiff) {
    convert::JobResult notReadable;
    notReadable.failure = convert::JobFailure::kNotReadable;
    Fail(texts::JobFailureLine(notReadable, input, input, base));
    return false;
  }
  const riff::WalkRecovery& recovery = check.recovery;
  if (check.Sound()) {
    std::printf("%s\n",
                texts::FillNumbers(texts::kCheckSound, base, Quoted(input), {recovery.framesFound})
                    .c_str());
  } else {
    std::string line = texts::FillNumbers(texts::kCheckDamaged, base, Quoted(input), {}) +
                       texts::RecoveryText(recovery, check.endedAt, false, base);
    if (check.indexWrong > 0) {
      line += "; " + texts::FillNumbers(texts::kIndexWrong, base, "", {check.indexWrong});
    }
    std::printf("%s\n", line.c_str());
  }
  if (options.verbose) {
    if (!check.hasIndex) std::printf("  %s\n", texts::LoadString(texts::kNoIndex + base));
    for (const riff::WalkRecovery::SkippedRange& range : recovery.skipped) {
      std::printf("  %s\n",
                  texts::FillNumbers(texts::kSkippedRange, base, "",
                                     {range.end - range.begin, range.begin, range.end - 1})
                      .c_str());
    }
    for (const riff::WalkRecovery::SizeRepair& repair : recovery.repairs) {
      std::printf("  %s\n", texts::FillNumbers(texts::kSizeRepairedAt, base, "",
                                               {repair.chunkStart, repair.claimed, repair.found})
                                .c_str());
    }
    for (const int64_t frame : recovery.damagedFrameNumbers) {
      std::printf("  %s\n", texts::FillNumbers(texts::kDamagedFrameAt, base, "", {frame}).c_str());
    }
  }
  return check.Sound();
}

}  // namespace

int RunCheck(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, kCheckUsage, &options)) return *done;
  if (options.outputDir || options.inPlace || options.answer) {
    return UsageError("check reads; it takes no --output-dir, --in-place, --yes or --no",
                      kCheckUsage);
  }
  if (args.empty()) return UsageError("check takes INPUT...", kCheckUsage);
  int status = kExitOk;
  for (const std::string& input : args) {
    if (!CheckOne(input, options)) status = kExitFailed;
    std::fflush(stdout);
  }
  return status;
}

}  // namespace cli
