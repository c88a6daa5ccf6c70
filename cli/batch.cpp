/*
 * RunBatch checks the output folder when outputs go into one, plans an output for every input,
 * refuses the whole batch on any clash, and hands the plan to a BatchRunner. BatchRunner::Run
 * spreads the inputs over RunJobs. On a worker thread, RunOne builds its own host, FileProgress
 * and ConversionJob for one input and stores the verdict in results_ at that input's index. Report
 * prints the file's JSON and line through the shared BatchProgress. After every worker has joined,
 * Summarize turns the verdicts into one exit status and a closing message.
 */
#include "cli/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "cli/batch_progress.h"
#include "cli/cli_host.h"
#include "cli/command.h"
#include "cli/job_report.h"
#include "cli/json_writer.h"
#include "convert/batch_outputs.h"
#include "convert/conversion_job.h"
#include "platform/storage/output_file.h"
#include "texts/string_table.h"
#include "texts/verdict_texts.h"

namespace cli {
namespace {

// The wait in RunJobs times out after this interval, so `poll` runs about ten times a second while
// files are converting.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// ModeWritesText is tested before the repair number, so a mode that writes text is labelled
// Mapping whatever its number.
const char* ProgressLabel(int mode) {
  if (convert::ModeWritesText(mode)) return "Mapping";
  return mode == convert::kRepairMode.number() ? "Repairing" : "Converting";
}

// A map request is kMap whatever its mode; otherwise the mode number alone picks repair or convert
// wording.
texts::JobKind KindOf(const BatchRequest& request) {
  if (request.mapCommand) return texts::JobKind::kMap;
  return request.mode == convert::kRepairMode.number() ? texts::JobKind::kRepair
                                                       : texts::JobKind::kConvert;
}

// Holds the request by reference, so it must not outlive it. results_ starts as kCancelled, so any
// index RunJobs never started after a stop is summarized as cancelled.
class BatchRunner {
 public:
  // progress_ reads style_.single, which works only because style_ is declared before progress_;
  // reordering the fields would read it unset.
  BatchRunner(const BatchRequest& request, std::vector<std::string> outputs,
              std::vector<uint64_t> sizes)
      : request_(request),
        outputs_(std::move(outputs)),
        style_{KindOf(request), Single(request), request.inPlace, request.languageBase},
        progress_(ProgressLabel(request.mode), std::move(sizes), !style_.single, !request.quiet),
        results_(request.inputs.size(), convert::Verdict::kCancelled) {}

  // A file named alone is reported as one, not as a batch.
  static bool Single(const BatchRequest& request) {
    // For example, one input with an OUTPUT, or one input in place, is single. One input sent into
    // a folder is not single, so its line gets a "[1/1]" count.
    return request.output || (request.inPlace && request.inputs.size() == 1);
  }

  int Run();

 private:
  // Prints the report of file `index` as the options ask, and counts it.
  void Report(size_t index, const convert::JobResult& result, const FileReport& report);
  convert::Verdict RunOne(size_t index);
  int Summarize();

  const BatchRequest& request_;
  // Indexed like request_.inputs. RunOne reads an entry for every index, even in place.
  const std::vector<std::string> outputs_;
  const ReportStyle style_;
  BatchProgress progress_;
  // Each written by the thread that ran the file; a file not run is cancelled.
  std::vector<convert::Verdict> results_;
};

// RunJobs returns only after every worker has joined, so Summarize reads results_ without a lock.
// Finish clears the status line before the summary prints.
int BatchRunner::Run() {
  // Once Esc or a signal sets cancelled, no further file starts; files already running end through
  // their own jobs.
  RunJobs(
      request_.inputs.size(), request_.jobs,
      [this](size_t index) { results_[index] = RunOne(index); },
      [this] { return progress_.cancelled(); }, [this] { progress_.Poll(); });
  progress_.Finish();
  return Summarize();
}

// A JSON line is printed even with quiet. FileFinished is called even with an empty line, so the
// file is still counted and its bytes marked done. With quiet and a whole verdict the line is
// empty; with verbose and an empty report.line the message is shown instead.
void BatchRunner::Report(size_t index, const convert::JobResult& result, const FileReport& report) {
  const std::string& input = request_.inputs[index];
  const std::string& output = request_.inPlace ? input : outputs_[index];
  if (request_.json) {
    PrintJsonLine(FileJson(request_.command, request_.mode, input, output, result, report));
  }
  // The line says it already, in JSON; quiet keeps only what went wrong.
  const bool fine = convert::Whole(result.verdict);
  const bool say = !request_.json && !(request_.quiet && fine);
  std::string line = say ? report.line : "";
  if (say && line.empty() && request_.verbose) line = report.message;
  progress_.FileFinished(index, line);
}

// Each call has its own host and job, so concurrent files share only progress_ and the read-only
// request.
convert::Verdict BatchRunner::RunOne(size_t index) {
  const std::string& input = request_.inputs[index];
  const std::string& output = outputs_[index];
  CliJobHost host(request_.languageBase, request_.answer, &progress_, style_.single);
  FileProgress progress(&progress_, index);
  convert::ConversionJob job(&host, &progress);
  if (request_.keepExisting) job.KeepExistingOutput();
  if (request_.headers != nullptr) job.UseHeaders(request_.headers);
  convert::JobResult result = request_.inPlace ? job.ExecuteInPlace(input, request_.mode)
                                               : job.Execute(input, output, request_.mode);
  // A cancel while a question was open answers it No.
  if (result.verdict == convert::Verdict::kCancelled ||
      (progress_.cancelled() && !result.written() &&
       result.verdict != convert::Verdict::kSkipped)) {
    // Without JSON nothing is printed here and FileFinished is never called, so a cancelled file
    // is not counted in the finished files. With JSON its object still appears, with the verdict
    // forced to cancelled.
    if (request_.json) {
      result.verdict = convert::Verdict::kCancelled;
      PrintJsonLine(FileJson(request_.command, request_.mode, input,
                             request_.inPlace ? input : output, result,
                             ReportFile(result, "", input, output, style_)));
    }
    // Whatever the job returned, so Summarize treats the file as neither written nor whole.
    return convert::Verdict::kCancelled;
  }
  Report(index, result, ReportFile(result, host.exchange(), input, output, style_));
  return result.verdict;
}

// For example, {a, b} gives Quoted(a) + ", " + Quoted(b); an empty list gives an empty string.
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + Quoted(name);
  return list;
}

// Runs on the calling thread after the pool has ended.
int BatchRunner::Summarize() {
  const int base = request_.languageBase;
  const size_t files = request_.inputs.size();
  std::vector<std::string> finished;
  std::vector<std::string> notWhole;
  texts::VerdictTally tally;
  int status = kExitOk;
  for (size_t i = 0; i < files; ++i) {
    const convert::Verdict verdict = results_[i];
    tally.Add(verdict);
    status = std::max(status, ExitStatus(verdict));
    if (convert::Written(verdict)) finished.push_back(request_.inputs[i]);
    if (!convert::Whole(verdict)) notWhole.push_back(request_.inputs[i]);
  }
  // A cancel after every file was written falls through to the normal summary. Otherwise the
  // signal decides the status instead of the worst verdict.
  if (progress_.cancelled() && finished.size() < files) {
    if (style_.single) {
      PrintMessage(texts::LoadString(texts::kLineCancelled + base));
    } else if (finished.empty()) {
      PrintMessage(texts::LoadString(texts::kCancelledNoneFinished + base));
    } else {
      PrintMessage(
          texts::FillParts(texts::kCancelledSomeFinished, base, NameList(finished), "", "",
                           {static_cast<int64_t>(finished.size()), static_cast<int64_t>(files)}));
    }
    return CancelledStatus(progress_.endingSignal());
  }
  // A single file never gets a counts line; quiet drops it only when every file was whole.
  if (!style_.single && !(request_.quiet && notWhole.empty())) {
    PrintMessage(texts::CountsLine(tally, style_.kind, NameList(notWhole), base));
  }
  return status;
}

}  // namespace

unsigned DefaultJobs() {
  // hardware_concurrency may return 0 when unknown; the max turns that into 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

void RunJobs(size_t count, unsigned jobs, const std::function<void(size_t)>& run,
             const std::function<bool()>& stop, const std::function<void()>& poll) {
  // Never more threads than files: 3 files with 8 jobs start 3 threads. With 0 files no thread
  // starts, and the wait below returns at once without calling poll.
  jobs = static_cast<unsigned>(std::min<size_t>(jobs != 0 ? jobs : DefaultJobs(), count));
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable allDone;
  // Workers still inside their loop. It reaches 0 only when each of them has left.
  size_t running = jobs;  // guarded by mutex
  const auto work = [&] {
    for (;;) {
      // Checked before taking an index, so an index once claimed is always run.
      if (stop()) break;
      // fetch_add hands each index to exactly one worker, in ascending order.
      const size_t index = next.fetch_add(1);
      if (index >= count) break;
      run(index);
    }
    {
      // Decremented under the mutex so the waiting predicate cannot miss the last change.
      const std::lock_guard<std::mutex> lock(mutex);
      --running;
    }
    allDone.notify_all();
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < jobs; ++i) workers.emplace_back(work);
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex);
    if (allDone.wait_for(lock, kPollInterval, [&] { return running == 0; })) break;
    lock.unlock();
    // Called without the lock, so workers finishing meanwhile are not held up by a slow redraw.
    poll();
  }
  // Still needed after running hits 0, since a worker may still be returning from `work`.
  for (std::thread& worker : workers) worker.join();
}

int RunBatch(const BatchRequest& request) {
  const bool textMode = convert::ModeWritesText(request.mode);
  const bool intoFolder = !request.output && !request.inPlace;
  if (intoFolder) {
    // Checked only when outputs go into the folder; an unusable folder fails before any planning.
    if (const int error = platform::CheckOutputFolder(request.outputDir)) {
      PrintMessage("cannot use the output folder " + Quoted(request.outputDir) + ": " +
                   texts::ReasonText(error, request.languageBase) + "; nothing was converted");
      return kExitFailed;
    }
  }

  // Two inputs with one output would race for it (and one would replace the
  // other's work): refused before anything starts.
  convert::BatchPlan plan = convert::PlanBatch(request.inputs, request.output, request.inPlace,
                                               request.outputDir, textMode);
  // Every clash is printed before the refusal, so all of them are reported at once.
  for (const convert::OutputClash& clash : plan.clashes) {
    const std::string& first = request.inputs[clash.first];
    const std::string& second = request.inputs[clash.second];
    PrintMessage(request.inPlace
                     ? Quoted(first) + " and " + Quoted(second) + " are the same file; name it once"
                     : Quoted(first) + " and " + Quoted(second) + " would both be written to " +
                           Quoted(plan.outputs[clash.second]));
  }
  if (!plan.clashes.empty()) {
    PrintMessage(request.inPlace ? "nothing was converted"
                                 : "nothing was converted; convert files of the same name into "
                                   "different folders");
    return kExitUsage;
  }

  // The runner takes the plan's outputs and sizes; the request stays owned by the caller.
  BatchRunner runner(request, std::move(plan.outputs), std::move(plan.sizes));
  return runner.Run();
}

}  // namespace cli
