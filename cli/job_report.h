// How clipmill-cli reports the run of one file: the line it prints and the
// JSON object it prints with --json, the same for a file named alone and
// for each file of a batch. The engine's verdict is only worded here: the
// words come from the string table in the chosen language (texts/), the
// result and code words of the JSON from the engine's one table of them
// (convert/job_verdict.h).
#pragma once

#include <string>

#include "cli/json_writer.h"
#include "convert/conversion_job.h"
#include "texts/verdict_texts.h"

namespace cli {

// How the lines are worded.
struct ReportStyle {
  texts::JobKind kind = texts::JobKind::kConvert;  // 'map': "mapped", 'repair': "copied", ...
  bool single = false;  // a file named alone: no verbs naming it for a batch, no line
                        // for a file converted in full
  bool inPlace = false;
  int languageBase = 0;
};

struct FileReport {
  std::string line;     // what to print about the file; empty for nothing
  std::string message;  // what the file's JSON says: the line, or for a file
                        // converted in full what a batch prints
};

// The report of `result`, the run from `input` to `output`. `exchange` is
// the question the job asked and its answer, when the line must say it.
FileReport ReportFile(const convert::JobResult& result, const std::string& exchange,
                      const std::string& input, const std::string& output,
                      const ReportStyle& style);

// The exit status a file of `verdict` gives its command: kExitOk for a
// whole one (convert::Whole), kExitCancelled for a cancelled one, else
// kExitFailed; a run of many files exits with the highest of its files'.
int ExitStatus(convert::Verdict verdict);

// What a walk found in a damaged file, as fields of `json`: the figures the
// text's account gives (frames_found, frames_claimed (null where no header
// gave a total), skipped_ranges, ...), alike for a repair and a check.
void AddRecoveryFields(const riff::WalkRecovery& recovery, JsonObject* json);

// The JSON object of one file's run: `command` ("convert", "map", "repair"),
// the names, the mode's number, the verdict's result and code words, the
// figures of `result` (its system error, where the input ended, what was
// recovered) and the report's message.
JsonObject FileJson(const std::string& command, int mode, const std::string& input,
                    const std::string& output, const convert::JobResult& result,
                    const FileReport& report);

}  // namespace cli
