// How clipmill-cli reports the run of one file: the line it prints and what
// the run counts as, the same for a file named alone and for each file of a
// batch. The failure's own words come from the string table in the chosen
// language (texts/job_texts.h).
#pragma once

#include <string>

#include "convert/conversion_job.h"

namespace cli {

// How the lines are worded.
struct ReportStyle {
  bool mapCommand = false;  // 'map': "mapped", and an input that ends early is no fault
  bool single = false;      // a file named alone: no verbs naming it for a batch, no line
                            // for a file converted in full
  bool inPlace = false;
  int languageBase = 0;
};

struct FileReport {
  std::string line;       // what to print about the file; empty for nothing
  bool finished = false;  // the output is in place
  bool complete = false;  // ... and holds all of the input
};

// The report of `result`, the run from `input` to `output`. `exchange` is
// the question the job asked and its answer, when the line must say it.
FileReport ReportFile(const convert::JobResult& result, const std::string& exchange,
                      const std::string& input, const std::string& output,
                      const ReportStyle& style);

}  // namespace cli
