// clipmill-cli check: whether files are sound, and what is damaged.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "convert/clip_checker.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// Adds to `json` the verdict of a check that read the file, and every detail.
void AddCheckFields(const convert::ClipCheck& check, JsonObject* json) {
  const riff::WalkRecovery& recovery = check.recovery;
  json->String("code", check.Sound() ? "sound" : "damaged")
      .Bool("sound", check.Sound())
      .Number("frames_found", recovery.framesFound)
      .Number("frames_claimed", recovery.framesClaimed)
      .Bool("has_index", check.hasIndex)
      .Number("index_wrong", check.indexWrong)
      .Number("ended_at", check.endedAt)
      .Number("skipped_ranges", recovery.skippedRanges)
      .Number("skipped_bytes", recovery.skippedBytes)
      .Number("sizes_repaired", recovery.sizesRepaired)
      .Number("damaged_frames", recovery.damagedFrames);
  std::vector<std::string> skipped;
  for (const riff::WalkRecovery::SkippedRange& range : recovery.skipped) {
    skipped.push_back(JsonObject().Number("begin", range.begin).Number("end", range.end).Text());
  }
  std::vector<std::string> repairs;
  for (const riff::WalkRecovery::SizeRepair& repair : recovery.repairs) {
    repairs.push_back(JsonObject()
                          .Number("chunk_start", repair.chunkStart)
                          .Number("claimed", repair.claimed)
                          .Number("found", repair.found)
                          .Text());
  }
  std::vector<std::string> frames;
  for (const int64_t frame : recovery.damagedFrameNumbers) frames.push_back(std::to_string(frame));
  json->Raw("skipped", JsonArray(skipped))
      .Raw("repairs", JsonArray(repairs))
      .Raw("damaged_frame_numbers", JsonArray(frames));
}

// Checks `input` and prints its verdict (and with `verbose` the details, or
// with `json` its object); true when it is sound.
bool CheckOne(const std::string& input, const Options& options) {
  const int base = options.languageBase;
  convert::ClipChecker checker(nullptr);
  const convert::ClipCheck check = checker.Check(input);
  JsonObject head;
  head.String("command", "check").Name("input", input);
  if (check.openError != 0 || !check.isRiff) {
    std::string line;
    if (check.openError != 0) {
      line = texts::CannotOpenLine(input, check.openError, base);
      head.String("code", "cannot-open-input").Number("error", check.openError);
    } else {
      convert::JobResult notReadable;
      notReadable.failure = convert::JobFailure::kNotReadable;
      line = texts::JobFailureLine(notReadable, input, input, base);
      head.String("code", "not-avi-or-wave");
    }
    if (options.json) {
      PrintJsonLine(head.Bool("sound", false).String("message", line));
    } else {
      PrintMessage(line);
    }
    return false;
  }
  const riff::WalkRecovery& recovery = check.recovery;
  std::string line;
  if (check.Sound()) {
    line = texts::FillNumbers(texts::kCheckSound, base, Quoted(input), {recovery.framesFound});
  } else {
    line = texts::FillNumbers(texts::kCheckDamaged, base, Quoted(input), {}) +
           texts::RecoveryText(recovery, check.endedAt, false, base);
    if (check.indexWrong > 0) {
      line += "; " + texts::FillNumbers(texts::kIndexWrong, base, "", {check.indexWrong});
    }
  }
  if (options.json) {
    AddCheckFields(check, &head);
    PrintJsonLine(head.String("message", line));
    return check.Sound();
  }
  std::string text = line + "\n";
  if (options.verbose) {
    if (!check.hasIndex)
      text += "  " + std::string(texts::LoadString(texts::kNoIndex + base)) + "\n";
    for (const riff::WalkRecovery::SkippedRange& range : recovery.skipped) {
      text += "  " +
              texts::FillNumbers(texts::kSkippedRange, base, "",
                                 {range.end - range.begin, range.begin, range.end - 1}) +
              "\n";
    }
    for (const riff::WalkRecovery::SizeRepair& repair : recovery.repairs) {
      text += "  " +
              texts::FillNumbers(texts::kSizeRepairedAt, base, "",
                                 {repair.chunkStart, repair.claimed, repair.found}) +
              "\n";
    }
    for (const int64_t frame : recovery.damagedFrameNumbers) {
      text += "  " + texts::FillNumbers(texts::kDamagedFrameAt, base, "", {frame}) + "\n";
    }
  }
  PrintOut(text);
  return check.Sound();
}

}  // namespace

int RunCheck(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, "check", texts::kHelpCheck, &options)) {
    return *done;
  }
  if (options.outputDir || options.inPlace || options.answer) {
    return UsageError("check reads; it takes no --output-dir, --in-place, --yes or --no", "check");
  }
  if (args.empty()) return UsageError("check takes INPUT...", "check");
  int status = kExitOk;
  for (const std::string& input : args) {
    if (!CheckOne(input, options)) status = kExitFailed;
    std::fflush(stdout);
  }
  return status;
}

}  // namespace cli
