/*
 * Turns the engine's verdict on one file into words and JSON. ReportFile picks a string-table
 * entry by verdict, job kind and whether the file was named alone, and fills it with the quoted
 * input, a destination part, any cause or account, and figures. FileJson puts that report's
 * message beside the result's figures, with AddRecoveryFields giving the recovery object.
 * ExitStatus maps the same verdict to the command's status. Every string id is offset by the
 * language base before it is loaded.
 */
#include "cli/job_report.h"

#include <vector>

#include "cli/command.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {

FileReport ReportFile(const convert::JobResult& result, const std::string& exchange,
                      const std::string& input, const std::string& output,
                      const ReportStyle& style) {
  using convert::Verdict;
  using texts::JobKind;
  const int base = style.languageBase;
  const bool map = style.kind == JobKind::kMap;
  const std::string name = Quoted(input);
  // For an in-place run, the string table's in-place words take the place of ' -> ' and the quoted
  // output.
  const std::string where =
      style.inPlace ? texts::LoadString(texts::kInPlace + base) : " -> " + Quoted(output);
  // Each line gets the same quoted input and destination part, so the cases differ only in the
  // string id, the extra text and the numbers.
  const auto fill = [&](int id, const std::string& rest, std::initializer_list<int64_t> numbers) {
    return texts::FillParts(id, base, name, where, rest, numbers);
  };
  FileReport report;
  switch (result.verdict) {
    // A full conversion returns early so that its message is not overwritten by the line: a file
    // named alone prints nothing, yet its JSON message still carries the batch wording.
    case Verdict::kConverted:
    case Verdict::kSound:
      report.message = fill(map                              ? texts::kLineMapped
                            : style.kind == JobKind::kRepair ? texts::kLineSoundCopied
                                                             : texts::kLineConverted,
                            "", {});
      if (!style.single) report.line = report.message;
      return report;
    // The cut-short lines carry one figure, result.inputEnd, where the input ended; a file named
    // alone gets the warning wording.
    case Verdict::kCutOff:
      // The output holds what was there, whole; what was not there is
      // missing from it, a map's included.
      report.line =
          style.single
              ? fill(map ? texts::kLineWarnMapCutShort : texts::kLineWarnCutShort, "",
                     {result.inputEnd})
              : fill(map ? texts::kLineMapCutShort : texts::kLineCutShort, "", {result.inputEnd});
      break;
    case Verdict::kRecovered: {
      // A damaged input: what was kept is in place, and what was not is said.
      const std::string account = texts::RecoveryText(result.recovery, result.inputEnd, !map, base);
      report.line = fill(style.single ? texts::kLineWarnRecovered
                         : map        ? texts::kLineMappedDamaged
                                      : texts::kLineRecovered,
                         account, {});
      break;
    }
    // A skipped file is named by its output, the file that was already there; the single form
    // fills in only that name.
    case Verdict::kSkipped:
      report.line = style.single
                        ? texts::FillParts(texts::kLineSkippedSingle, base, Quoted(output), "", "")
                        : fill(texts::kLineSkipped, Quoted(output), {});
      break;
    // Cancellation returns with an empty line and only the message set, so nothing is printed
    // about the file itself.
    case Verdict::kCancelled:
      report.message = texts::LoadString(texts::kLineCancelled + base);
      return report;
    case Verdict::kDeclined:
    case Verdict::kRefused:
    case Verdict::kFailed:
    case Verdict::kDamaged: {
      std::string cause;
      if (result.verdict == Verdict::kDeclined) {
        // A declined job quotes the question and its answer when there was one; with no exchange
        // it says that it was declined unasked.
        cause = exchange.empty() ? texts::LoadString(texts::kLineDeclinedUnasked + base)
                                 : texts::FillParts(texts::kLineDeclined, base, "", "", exchange);
      } else {
        cause = texts::JobFailureLine(result, input, output, base);
        // If the engine's failure wording is empty, the general refused line stands in, so the
        // report is never blank.
        if (cause.empty()) cause = texts::LoadString(texts::kLineRefused + base);
      }
      report.line = style.single ? cause
                                 : fill(map                              ? texts::kLineNotMapped
                                        : style.kind == JobKind::kRepair ? texts::kLineNotRepaired
                                                                         : texts::kLineNotConverted,
                                        cause, {});
      break;
    }
  }
  report.message = report.line;
  return report;
}

int ExitStatus(convert::Verdict verdict) {
  if (convert::Whole(verdict)) return kExitOk;
  return verdict == convert::Verdict::kCancelled ? kExitCancelled : kExitFailed;
}

void AddRecoveryFields(const riff::WalkRecovery& recovery, JsonObject* json) {
  json->Number("frames_found", recovery.framesFound);
  // null where no header gave a total.
  if (recovery.framesClaimed >= 0) {
    json->Number("frames_claimed", recovery.framesClaimed);
  } else {
    json->Raw("frames_claimed", "null");
  }
  std::vector<std::string> streams;
  for (const int stream : recovery.streamsLost) streams.push_back(std::to_string(stream));
  json->Number("skipped_ranges", recovery.skippedRanges)
      .Number("skipped_bytes", recovery.skippedBytes)
      .Number("sizes_repaired", recovery.sizesRepaired)
      .Number("damaged_frames", recovery.damagedFrames)
      .Number("ids_restored", recovery.idsRestored)
      .Number("movie_lists_rebuilt", recovery.movieListsRebuilt)
      .Raw("streams_lost", JsonArray(streams))
      .Number("lost_stream_chunks", recovery.lostStreamChunks);
  // A negative count leaves headers_replaced out altogether, not null.
  if (recovery.headersReplaced >= 0) json->Number("headers_replaced", recovery.headersReplaced);
}

JsonObject FileJson(const std::string& command, int mode, const std::string& input,
                    const std::string& output, const convert::JobResult& result,
                    const FileReport& report) {
  // complete needs both a written output and a whole verdict.
  const bool written = result.written();
  JsonObject json;
  json.String("command", command).Name("input", input).Name("output", output);
  json.Number("mode", mode)
      .String("result", convert::ResultWord(result.verdict))
      .String("code", convert::VerdictCode(result.verdict, result.failure));
  // A skipped file misses nothing: its output was there already.
  json.Bool("written", written).Bool("complete", written && convert::Whole(result.verdict));
  // error, ended_at and recovery appear only when they carry something: a nonzero system error, an
  // end past offset zero, or a recovered verdict.
  if (result.error != 0) json.Number("error", result.error);
  if (result.inputEnd > 0) json.Number("ended_at", result.inputEnd);
  if (result.verdict == convert::Verdict::kRecovered) {
    JsonObject account;
    AddRecoveryFields(result.recovery, &account);
    json.Raw("recovery", account.Text());
  }
  json.String("message", report.message);
  return json;
}

}  // namespace cli
