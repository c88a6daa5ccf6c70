// How clipmill-cli reports the run of one file: the line it prints, the
// JSON object it prints with --json, and what the run counts as, the same
// for a file named alone and for each file of a batch. The failure's own
// words come from the string table in the chosen language
// (texts/job_texts.h); the result and code words of the JSON are fixed.
#pragma once

#include <string>

#include "cli/json_writer.h"
#include "convert/conversion_job.h"

namespace cli {

// How the lines are worded.
struct ReportStyle {
  bool mapCommand = false;  // 'map': "mapped"
  bool single = false;      // a file named alone: no verbs naming it for a batch, no line
                            // for a file converted in full
  bool inPlace = false;
  int languageBase = 0;
};

struct FileReport {
  std::string line;         // what to print about the file; empty for nothing
  std::string message;      // what the file's JSON says: the line, or for a file
                            // converted in full what a batch prints
  const char* result = "";  // the JSON "result": done, cut-off, recovered, declined, refused,
                            // failed, cancelled
  const char* code = "";    // the JSON "code": the cause (FailureCode), or the result's own
  bool finished = false;    // the output is in place
  bool complete = false;    // ... and holds all of the input
};

// The report of `result`, the run from `input` to `output`. `exchange` is
// the question the job asked and its answer, when the line must say it.
FileReport ReportFile(const convert::JobResult& result, const std::string& exchange,
                      const std::string& input, const std::string& output,
                      const ReportStyle& style);

// The stable code word of `failure` ("no-motion-jpeg", "cannot-open-input", ...).
const char* FailureCode(convert::JobFailure failure);

// The JSON object of one file's run: `command` ("convert", "map", "repair"),
// the names, the mode's number, the report's words and the figures of
// `result` (its system error, where the input ended, what was recovered).
JsonObject FileJson(const std::string& command, int mode, const std::string& input,
                    const std::string& output, const convert::JobResult& result,
                    const FileReport& report);

}  // namespace cli
