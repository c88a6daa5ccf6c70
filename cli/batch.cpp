#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "cli/batch_progress.h"
#include "cli/cli_host.h"
#include "cli/job_report.h"
#include "convert/conversion_job.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;
constexpr auto kPollInterval = std::chrono::milliseconds(100);

std::string Quoted(const std::string& name) {
  return "'" + name + "'";
}

void Print(const std::string& message) {
  std::fprintf(stderr, "clipmill-cli: %s\n", message.c_str());
}

// The host of one job of a batch. A message or a question is not printed
// when it comes but kept for the one line that reports the file; only a
// question asked on the terminal shows at once.
class BatchJobHost : public convert::JobHost {
 public:
  BatchJobHost(const BatchRequest& request, bool askTerminal, BatchProgress* batch)
      : request_(request), askTerminal_(askTerminal), batch_(batch) {}

  const char* LoadString(int id) override { return ui::LoadString(id + request_.languageBase); }

  void ShowError(const std::string& text) override { message_ = OneLine(text); }

  bool AskYesNo(const std::string& text) override {
    const std::string question = OneLine(text);
    bool yes = false;
    if (request_.answer) {
      yes = *request_.answer;
      message_ = question + (yes ? " yes" : " no");
    } else if (!askTerminal_) {
      message_ = question + " no (no terminal to ask; --yes answers yes)";
    } else {
      // One question at a time; the batch line waits meanwhile.
      const std::unique_lock<std::mutex> console = batch_->LockConsole();
      yes = AskOnTerminal(question, [this] { return batch_->cancelled(); });
      message_ = question + (yes ? " yes" : " no");
    }
    return yes;
  }

  const std::string& message() const { return message_; }

 private:
  const BatchRequest& request_;
  bool askTerminal_;
  BatchProgress* batch_;
  std::string message_;
};

struct FileResult {
  bool finished = false;   // the output is in place
  bool converted = false;  // ... and holds all of the input
  bool cancelled = false;
};

class BatchRunner {
 public:
  BatchRunner(const BatchRequest& request, std::vector<std::string> outputs,
              std::vector<uint64_t> sizes)
      : request_(request),
        outputs_(std::move(outputs)),
        textMode_(convert::ModeWritesText(request.mode)),
        askTerminal_(!request.answer && isatty(STDIN_FILENO) != 0),
        progress_(textMode_ ? "Mapping" : "Converting", std::move(sizes)),
        results_(request.inputs.size()) {}

  int Run();

 private:
  void Work();
  FileResult RunOne(size_t index);
  // Reports file `index` as not converted because of `cause`.
  FileResult NotConverted(size_t index, const std::string& cause);
  int Summarize();

  const BatchRequest& request_;
  const std::vector<std::string> outputs_;
  const bool textMode_;
  const bool askTerminal_;
  BatchProgress progress_;
  std::vector<FileResult> results_;  // each written by the thread that ran the file
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable allDone_;
  size_t runningWorkers_ = 0;  // guarded by mutex_
};

int BatchRunner::Run() {
  const size_t files = request_.inputs.size();
  unsigned jobs = request_.jobs != 0 ? request_.jobs : DefaultJobs();
  jobs = static_cast<unsigned>(std::min<size_t>(jobs, files));
  std::vector<std::thread> workers;
  runningWorkers_ = jobs;
  for (unsigned i = 0; i < jobs; ++i) workers.emplace_back([this] { Work(); });
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (allDone_.wait_for(lock, kPollInterval, [this] { return runningWorkers_ == 0; })) break;
    lock.unlock();
    progress_.Poll();
  }
  for (std::thread& worker : workers) worker.join();
  progress_.Finish();
  return Summarize();
}

void BatchRunner::Work() {
  for (;;) {
    if (progress_.cancelled()) break;
    const size_t index = next_.fetch_add(1);
    if (index >= request_.inputs.size()) break;
    results_[index] = RunOne(index);
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    --runningWorkers_;
  }
  allDone_.notify_all();
}

FileResult BatchRunner::NotConverted(size_t index, const std::string& cause) {
  progress_.FileFinished(index,
                         std::string(request_.mapCommand ? "not mapped " : "not converted ") +
                             Quoted(request_.inputs[index]) + ": " + cause);
  return {};
}

FileResult BatchRunner::RunOne(size_t index) {
  const std::string& input = request_.inputs[index];
  const std::string& output = outputs_[index];
  if (output.empty()) return NotConverted(index, "names a folder, not a file");
  struct stat in {
  }, out{};
  if (!request_.inPlace && stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
      in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    return NotConverted(index, "it is " + Quoted(output) +
                                   " itself, which its output would replace (--in-place "
                                   "replaces inputs); nothing was written");
  }

  BatchJobHost host(request_, askTerminal_, &progress_);
  FileProgress progress(&progress_, index);
  convert::ConversionJob job(&host, &progress);
  const convert::JobResult result = job.Execute(input, output, request_.mode);

  const std::string done = request_.inPlace ? " in place" : " -> " + Quoted(output);
  const char* verb = request_.mapCommand ? "mapped " : "converted ";
  switch (result.outcome) {
    case convert::JobOutcome::kDone:
      progress_.FileFinished(index, verb + Quoted(input) + done);
      return {true, true, false};
    case convert::JobOutcome::kInputEndedEarly:
      progress_.FileFinished(index, std::string(request_.mapCommand ? "mapped " : "cut short ") +
                                        Quoted(input) + done + ": it " +
                                        EndedEarlyText(result, request_.mapCommand));
      return {true, request_.mapCommand, false};
    case convert::JobOutcome::kRecovered:
      progress_.FileFinished(
          index, std::string(request_.mapCommand ? "mapped " : "recovered ") + Quoted(input) +
                     done + ": " +
                     ui::RecoveryText(result.recovery, result.inputEnd, !request_.mapCommand,
                                      request_.languageBase));
      return {true, false, false};
    case convert::JobOutcome::kCancelled:
      return {false, false, true};
    case convert::JobOutcome::kDeclined:
      // A cancel while the question was open answers it No.
      if (progress_.cancelled()) return {false, false, true};
      break;
    case convert::JobOutcome::kRefused:
    case convert::JobOutcome::kFailed:
      break;
  }
  return NotConverted(index,
                      NotDoneCause(result, host.message(), input, output, request_.languageBase));
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + Quoted(name);
  return list;
}

int BatchRunner::Summarize() {
  const size_t files = request_.inputs.size();
  std::vector<std::string> finished;
  std::vector<std::string> notConverted;
  for (size_t i = 0; i < files; ++i) {
    if (results_[i].finished) finished.push_back(request_.inputs[i]);
    if (!results_[i].converted) notConverted.push_back(request_.inputs[i]);
  }
  const std::string totals = " of " + std::to_string(files) + " files";
  if (progress_.cancelled() && finished.size() < files) {
    if (finished.empty()) {
      Print("cancelled; no file was finished, nothing was written");
    } else {
      Print("cancelled; " + std::to_string(finished.size()) + totals +
            " were finished: " + NameList(finished) + "; nothing else was written");
    }
    const int number = progress_.endingSignal();
    return number != 0 ? 128 + number : kExitCancelled;
  }
  const std::string verb = request_.mapCommand ? " mapped" : " converted";
  if (notConverted.empty()) {
    Print(std::to_string(files) + totals + verb);
    return kExitOk;
  }
  Print(std::to_string(files - notConverted.size()) + totals + verb + "; not" + verb +
        " in full: " + NameList(notConverted));
  return kExitFailed;
}

}  // namespace

unsigned DefaultJobs() {
  return std::max(1u, std::thread::hardware_concurrency());
}

std::string BatchOutputName(const std::string& dir, const std::string& input, bool textMode) {
  const size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return "";
  if (textMode) {
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += ".txt";
  }
  return dir + (dir.ends_with('/') ? "" : "/") + name;
}

int RunBatch(const BatchRequest& request) {
  const bool textMode = convert::ModeWritesText(request.mode);
  if (!request.inPlace) {
    struct stat st {};
    const int error = stat(request.outputDir.c_str(), &st) != 0 ? errno : 0;
    if (error != 0 || !S_ISDIR(st.st_mode)) {
      const char* notFolder = ui::LoadString(ui::kReasonNotFolder + request.languageBase);
      const std::string reason = error != 0 ? ui::ReasonText(error, request.languageBase)
                                 : notFolder != nullptr ? notFolder
                                                        : "";
      Print("cannot use the output folder " + Quoted(request.outputDir) + ": " + reason +
            "; nothing was converted");
      return kExitFailed;
    }
  }

  // Two inputs with one output would race for it (and one would replace the
  // other's work): refused before anything starts.
  std::vector<std::string> outputs;
  std::vector<uint64_t> sizes;
  std::map<std::string, size_t> byOutput;
  std::map<std::pair<dev_t, ino_t>, size_t> byFile;
  bool clash = false;
  for (size_t i = 0; i < request.inputs.size(); ++i) {
    const std::string& input = request.inputs[i];
    struct stat st {};
    const bool exists = stat(input.c_str(), &st) == 0;
    sizes.push_back(exists && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0);
    if (request.inPlace) {
      outputs.push_back(input);
      if (!exists) continue;
      const auto [at, added] = byFile.emplace(std::make_pair(st.st_dev, st.st_ino), i);
      if (!added) {
        Print(Quoted(request.inputs[at->second]) + " and " + Quoted(input) +
              " are the same file; name it once");
        clash = true;
      }
      continue;
    }
    outputs.push_back(BatchOutputName(request.outputDir, input, textMode));
    if (outputs.back().empty()) continue;
    const auto [at, added] = byOutput.emplace(outputs.back(), i);
    if (!added) {
      Print(Quoted(request.inputs[at->second]) + " and " + Quoted(input) +
            " would both be written to " + Quoted(outputs.back()));
      clash = true;
    }
  }
  if (clash) {
    Print(request.inPlace
              ? "nothing was converted"
              : "nothing was converted; convert files of the same name into different folders");
    return kExitUsage;
  }

  BatchRunner runner(request, std::move(outputs), std::move(sizes));
  return runner.Run();
}

}  // namespace cli
