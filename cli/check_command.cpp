// clipmill-cli check: whether files are sound, and what is damaged. Files
// are checked at once as --jobs says (the batch's pool) and reported in the
// order they were named.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/job_report.h"
#include "cli/json_writer.h"
#include "convert/clip_checker.h"
#include "convert/job_verdict.h"
#include "convert/picture_decode_check.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// Adds to `json` the verdict of a check that read the file, and every detail.
void AddCheckFields(const convert::ClipCheck& check, JsonObject* json) {
  // The verdict code follows only Sound(): kSound or kDamaged. The recovery fields and the index
  // counts come after it.
  const riff::WalkRecovery& recovery = check.recovery;
  json->String("code", convert::VerdictCode(check.Sound() ? convert::Verdict::kSound
                                                          : convert::Verdict::kDamaged))
      .Bool("sound", check.Sound());
  AddRecoveryFields(recovery, json);
  json->Bool("has_index", check.hasIndex)
      .Number("index_entries", check.indexEntries)
      .Number("index_wrong", check.indexWrong)
      .Number("chunks_unindexed", check.chunksUnindexed)
      .Number("ended_at", check.endedAt);
  std::vector<std::string> skipped;
  for (const riff::WalkRecovery::SkippedRange& range : recovery.skipped) {
    // Each range becomes a small object rendered to text, and the texts are joined by JsonArray
    // and added raw.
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
  // Turns a list of frame numbers into a JSON array of plain numbers.
  const auto numbers = [](const std::vector<int64_t>& list) {
    std::vector<std::string> values;
    for (const int64_t number : list) values.push_back(std::to_string(number));
    return JsonArray(values);
  };
  json->Raw("skipped", JsonArray(skipped))
      .Raw("repairs", JsonArray(repairs))
      .Raw("damaged_frame_numbers", numbers(recovery.damagedFrameNumbers))
      .Bool("pictures_decoded", check.picturesDecoded);
  // The fields about pictures that do not decode appear only when pictures were decoded, so
  // without --decode they are missing rather than zero.
  if (check.picturesDecoded) {
    json->Number("frames_not_decoding", check.framesNotDecoding)
        .Raw("frames_not_decoding_numbers", numbers(check.framesNotDecodingNumbers));
  }
}

// What the check of one file prints: a JSON line, or a message on standard
// error, or text on standard output.
struct CheckReport {
  bool sound = false;
  std::optional<JsonObject> json;
  std::string message;
  std::string text;

  void Print() const {
    // Exactly one of the three is printed: the JSON first; otherwise the message when it is not
    // empty; otherwise the text.
    if (json) {
      PrintJsonLine(*json);
    } else if (!message.empty()) {
      PrintMessage(message);
    } else {
      PrintOut(text);
    }
    // Flushed here so each report appears whole, in the order Print is called, before the next
    // one.
    std::fflush(stdout);
  }
};

// Checks `input` (decoding its pictures with `decode`) and words its verdict
// (and with `verbose` the details, or with `json` its object).
CheckReport CheckOne(const std::string& input, const Options& options, bool decode) {
  const int base = options.languageBase;
  convert::ClipChecker checker(nullptr);
  convert::PictureDecodeCheck pictures;
  if (decode) {
    // The lambda borrows `pictures`, which lives until this function returns, after Check has run.
    checker.DecodePicturesWith(
        [&pictures](const uint8_t* data, size_t size) { return pictures.Decodes(data, size); });
  }
  const convert::ClipCheck check = checker.Check(input);
  CheckReport report;
  JsonObject head;
  head.String("command", "check").Name("input", input);
  // A file that cannot be opened, or is not RIFF, gets one failure line and no details; in JSON
  // its "sound" is false.
  if (check.openError != 0 || !check.isRiff) {
    std::string line;
    if (check.openError != 0) {
      line = texts::CannotOpenLine(input, check.openError, base);
      head.String("code", convert::FailureCode(convert::JobFailure::kCannotOpenInput))
          .Number("error", check.openError);
    } else {
      // A result with only the failure set lets the check reuse the wording of a job that failed
      // on an unreadable input.
      convert::JobResult notReadable;
      notReadable.failure = convert::JobFailure::kNotReadable;
      line = texts::JobFailureLine(notReadable, input, input, base);
      head.String("code", convert::FailureCode(convert::JobFailure::kNotReadable));
    }
    if (options.json) {
      report.json = head.Bool("sound", false).String("message", line);
    } else {
      report.message = line;
    }
    return report;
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
    if (check.chunksUnindexed > 0) {
      line += "; " + texts::FillNumbers(texts::kChunksUnindexed, base, "", {check.chunksUnindexed});
    }
    if (check.framesNotDecoding > 0) {
      line += "; " +
              texts::FillNumbers(texts::kPicturesNotDecoding, base, "", {check.framesNotDecoding});
    }
  }
  // `sound` is set only here, so a file that could not be read stays counted as not sound.
  report.sound = check.Sound();
  if (options.json) {
    AddCheckFields(check, &head);
    report.json = head.String("message", line);
    return report;
  }
  std::string text = line + "\n";
  if (options.verbose) {
    if (!check.hasIndex)
      text += "  " + std::string(texts::LoadString(texts::kNoIndex + base)) + "\n";
    for (const riff::WalkRecovery::SkippedRange& range : recovery.skipped) {
      // Ranges hold an end one past the last byte: begin 100, end 164 is worded as 64 bytes, from
      // 100 to 163.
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
    for (const int64_t frame : check.framesNotDecodingNumbers) {
      text += "  " + texts::FillNumbers(texts::kFrameNotDecodingAt, base, "", {frame}) + "\n";
    }
  }
  report.text = text;
  return report;
}

// Takes --decode out of `args` (before any "--"); true when it was there.
bool TakeDecodeOption(std::vector<std::string>* args) {
  // Only options before "--" are looked at, so an input named "--decode" after "--" is kept. Every
  // copy before it is removed.
  const auto end = std::find(args->begin(), args->end(), "--");
  const auto kept = std::remove(args->begin(), end, "--decode");
  const bool found = kept != end;
  args->erase(kept, end);
  return found;
}

}  // namespace

int RunCheck(std::vector<std::string> args) {
  const bool decode = TakeDecodeOption(&args);
  Options options;
  // When StartCommand returns a value, it has already finished the command itself, and that value
  // is the exit code.
  if (const std::optional<int> done = StartCommand(&args, "check", texts::kHelpCheck, &options)) {
    return *done;
  }
  if (options.outputDir || options.inPlace || options.answer) {
    return UsageError("check reads; it takes no --output-dir, --in-place, --yes or --no", "check");
  }
  if (args.empty()) return UsageError("check takes INPUT...", "check");
  // Each report waits for those of the files named before it.
  std::vector<std::optional<CheckReport>> reports(args.size());
  size_t printed = 0;
  bool allSound = true;
  std::mutex mutex;
  RunJobs(
      args.size(), options.jobs,
      [&](size_t index) {
        CheckReport report = CheckOne(args[index], options, decode);
        const std::lock_guard<std::mutex> lock(mutex);
        reports[index] = std::move(report);
        for (; printed < reports.size() && reports[printed]; ++printed) {
          reports[printed]->Print();
          allSound = allSound && reports[printed]->sound;
          // The printed report is dropped, so finished reports are not kept until the end.
          reports[printed].reset();
        }
      },
      [] { return false; }, [] {});
  // Any file that is not sound, including one that could not be opened, makes the exit code
  // kExitFailed.
  return allSound ? kExitOk : kExitFailed;
}

}  // namespace cli
