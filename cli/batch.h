// RunBatch: the one driver of clipmill-cli's conversions and maps, of one
// file or of many. Each input is converted by a ConversionJob of its own
// into the OUTPUT named for it, into an output folder under its own file
// name, or in place (convert/batch_outputs.h); several jobs run at once, each on its own thread
// with its own host and progress, the progress adding up into one BatchProgress. Each file is
// judged by its job alone and reported in one line (job_report.h): a refused, declined or failed
// file gets a line naming it and the cause, and the others go on.
//
// With --json each file's report is also one JSON object on standard output
// (job_report.h), printed as the file ends. With `keepExisting`
// (--no-clobber, --skip-existing) a file whose output exists already is not
// run: it is reported as skipped and counted apart, and is no failure; this
// driver is the one place that judges it.
//
// Questions are answered by --yes or --no; without either they are asked on
// the terminal one at a time (the other jobs go on meanwhile), or answered No
// when standard input is not a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace convert {
class ReferenceHeaders;
}

namespace cli {

struct BatchRequest {
  std::vector<std::string> inputs;
  int mode = 0;             // a convert::ConversionMode
  bool mapCommand = false;  // 'map' rather than 'convert': its wording
  // Where the outputs go: `output` for the one input named with its OUTPUT,
  // else each input itself (`inPlace`), else `outputDir`.
  std::optional<std::string> output;
  bool inPlace = false;
  std::string outputDir;
  unsigned jobs = 0;  // conversions at once; 0 for one per processor
  int languageBase = 0;
  std::optional<bool> answer;       // --yes or --no
  std::string command = "convert";  // the JSON's "command": convert, map or repair
  bool json = false;                // --json
  bool quiet = false;               // --quiet: no progress, no line for a file done in full
  bool verbose = false;             // --verbose: a line for a file named alone done in full
  bool keepExisting = false;        // --no-clobber, --skip-existing
  // repair --like: every input is read behind these headers (outlive the batch).
  const convert::ReferenceHeaders* headers = nullptr;
};

// The number of processors, at least 1.
unsigned DefaultJobs();

// The one pool of every command that runs files at once: runs `run(i)` for
// each i below `count` on `jobs` threads (0: one per processor), each i once,
// started in ascending order; no further one starts once `stop()` is true.
// `poll` is called on the calling thread every 100 ms until all are done.
void RunJobs(size_t count, unsigned jobs, const std::function<void(size_t)>& run,
             const std::function<bool()>& stop, const std::function<void()>& poll);

// Runs the batch and returns the exit status: 0 when every file was
// converted or skipped, 1 when any was not (recovered, cut off, refused,
// declined or failed: convert::Whole) or the output folder is unusable, 2 when two
// inputs would have one output (nothing is converted then), 130 (or 128 + the
// signal's number) when Esc or an ending signal cancelled it. A single file
// (an OUTPUT named, or one input in place) is reported as one: no count, no
// summary, and nothing at all when it was converted in full.
int RunBatch(const BatchRequest& request);

}  // namespace cli
