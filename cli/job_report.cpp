#include "cli/job_report.h"

#include "cli/command.h"
#include "texts/job_texts.h"

namespace cli {
namespace {

std::string EndedEarlyText(const convert::JobResult& result, bool mapCommand) {
  return "ends early, at byte " + std::to_string(result.inputEnd) +
         (mapCommand ? ", inside a list; the map stops there"
                     : "; the output holds what was there, as a complete file");
}

}  // namespace

const char* FailureCode(convert::JobFailure failure) {
  using convert::JobFailure;
  switch (failure) {
    case JobFailure::kNone:
      return "ok";
    case JobFailure::kNotReadable:
      return "not-avi-or-wave";
    case JobFailure::kAlreadyBoardFlavour:
      return "already-board-flavour";
    case JobFailure::kNoMotionJpeg:
      return "no-motion-jpeg";
    case JobFailure::kOutputIsInput:
      return "output-is-input";
    case JobFailure::kMapOverInput:
      return "map-over-input";
    case JobFailure::kUnusableDestination:
      return "unusable-output";
    case JobFailure::kCannotOpenInput:
      return "cannot-open-input";
    case JobFailure::kOutOfMemory:
      return "out-of-memory";
    case JobFailure::kCannotCreateOutput:
      return "cannot-create-output";
    case JobFailure::kCannotWriteOutput:
      return "cannot-write-output";
    case JobFailure::kCannotCommit:
      return "cannot-commit-output";
    case JobFailure::kInputChanged:
      return "input-changed";
    case JobFailure::kInputRefused:
      return "input-refused";
    case JobFailure::kNoFrames:
      return "no-frames";
    case JobFailure::kReferenceMismatch:
      return "reference-mismatch";
  }
  return "failed";
}

FileReport ReportFile(const convert::JobResult& result, const std::string& exchange,
                      const std::string& input, const std::string& output,
                      const ReportStyle& style) {
  using convert::JobOutcome;
  const bool map = style.mapCommand;
  const std::string name = Quoted(input);
  const std::string where = style.inPlace ? " in place" : " -> " + Quoted(output);
  FileReport report;
  report.finished = result.written();
  switch (result.outcome) {
    case JobOutcome::kDone:
      report.complete = true;
      report.result = "done";
      report.code = "ok";
      report.message = (map ? "mapped " : "converted ") + name + where;
      if (!style.single) report.line = report.message;
      return report;
    case JobOutcome::kInputEndedEarly:
      // The output holds what was there, whole; what was not there is
      // missing from it, a map's included.
      report.result = "cut-off";
      report.code = "cut-off";
      report.line = style.single ? "warning: " + name + " " + EndedEarlyText(result, map)
                                 : (map ? "mapped " : "cut short ") + name + where + ": it " +
                                       EndedEarlyText(result, map);
      report.message = report.line;
      return report;
    case JobOutcome::kRecovered: {
      // A damaged input: what was kept is in place, and what was not is said.
      const std::string account =
          texts::RecoveryText(result.recovery, result.inputEnd, !map, style.languageBase);
      report.result = "recovered";
      report.code = "damaged";
      report.line = style.single ? "warning: " + name + ": " + account
                                 : (map ? "mapped " : "recovered ") + name + where + ": " + account;
      report.message = report.line;
      return report;
    }
    case JobOutcome::kKeptExisting:
      report.result = "skipped";
      report.code = "skipped-existing";
      report.complete = true;  // nothing of it is missing: its output was there already
      report.line = style.single ? Quoted(output) + " exists; left alone, nothing was written"
                                 : "skipped " + name + ": " + Quoted(output) + " exists";
      report.message = report.line;
      return report;
    case JobOutcome::kCancelled:
      report.result = "cancelled";
      report.code = "cancelled";
      report.message = "cancelled; nothing was written";
      return report;
    case JobOutcome::kDeclined:
    case JobOutcome::kRefused:
    case JobOutcome::kFailed:
      break;
  }
  std::string cause;
  if (result.outcome == JobOutcome::kDeclined) {
    report.result = "declined";
    report.code = "declined";
    cause = (exchange.empty() ? "not converted" : exchange) + "; nothing was written";
  } else {
    report.result = result.outcome == JobOutcome::kRefused ? "refused" : "failed";
    report.code = FailureCode(result.failure);
    cause = texts::JobFailureLine(result, input, output, style.languageBase);
    if (cause.empty()) cause = "refused";
  }
  report.line =
      style.single ? cause : (map ? "not mapped " : "not converted ") + name + ": " + cause;
  report.message = report.line;
  return report;
}

JsonObject FileJson(const std::string& command, int mode, const std::string& input,
                    const std::string& output, const convert::JobResult& result,
                    const FileReport& report) {
  JsonObject json;
  json.String("command", command).Name("input", input).Name("output", output);
  json.Number("mode", mode).String("result", report.result).String("code", report.code);
  json.Bool("written", report.finished).Bool("complete", report.finished && report.complete);
  if (result.error != 0) json.Number("error", result.error);
  if (result.inputEnd > 0) json.Number("ended_at", result.inputEnd);
  if (result.outcome == convert::JobOutcome::kRecovered) {
    const riff::WalkRecovery& recovery = result.recovery;
    JsonObject account;
    account.Number("frames_found", recovery.framesFound)
        .Number("frames_claimed", recovery.framesClaimed)
        .Number("skipped_ranges", recovery.skippedRanges)
        .Number("skipped_bytes", recovery.skippedBytes)
        .Number("sizes_repaired", recovery.sizesRepaired)
        .Number("damaged_frames", recovery.damagedFrames);
    if (recovery.headersReplaced >= 0) account.Number("headers_replaced", recovery.headersReplaced);
    json.Raw("recovery", account.Text());
  }
  json.String("message", report.message);
  return json;
}

}  // namespace cli
