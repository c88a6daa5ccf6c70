// ConversionJob: the one entry point through which a front end starts work.
// Given an input name, an output name and a mode, it judges the input and the
// destination (refusing, or asking through its host where the user decides),
// runs the walker that does the mode's work and returns what happened. It is
// the only judge of a run and shows nothing itself: every front end words
// the JobResult it returns (texts/job_texts.h), so a file is judged and
// worded the same alone, in a batch and in the desktop program.
//
// The output is written to a temporary file in the output's folder and
// renamed into place only when the walk completed, so a refused, declined,
// failed or cancelled run leaves no output behind and never touches an
// existing file of that name (in place conversion included).
//
// The job borrows its host and progress, which must outlive it; it keeps no
// state between runs beyond the report of the last one.
#pragma once

#include <cstdint>
#include <string>

#include "convert/conversion_mode.h"
#include "convert/job_messages.h"
#include "convert/job_verdict.h"
#include "convert/reference_headers.h"
#include "riff/riff_walker.h"
#include "riff/walk_progress.h"

namespace platform {
class OutputFile;
}
namespace riff {
class FlavourClassifier;
}

namespace convert {

// What the job needs of the application: the words of its questions in the
// current language, the user's answer, and the wait cursor.
class JobHost {
 public:
  virtual ~JobHost() = default;
  // The text of string-table identifier `id` (the host adds its language
  // base), or none.
  virtual const char* LoadString(int id) = 0;
  // A question with Yes and No answers; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void SetWaitCursor(bool /*on*/) {}
};

// Everything a front end needs to report one run.
struct JobResult {
  Verdict verdict = Verdict::kRefused;  // decided once, as the run ends (ConversionJob::Decide)
  JobFailure failure = JobFailure::kNone;
  int error = 0;                   // the system's reason (an errno value or platform's own), or 0
  std::string text;                // kInputRefused: what the input holds, in the walker's words
  int64_t inputEnd = 0;            // kCutOff: the offset at which the input ended; 0 when a
                                   // damaged input (kRecovered) did not end early
  riff::WalkRecovery recovery;     // kRecovered: what was skipped, repaired and kept
  ReferenceDifference difference;  // kReferenceMismatch: what did not fit

  // The output is in place (kConverted, kCutOff or kRecovered).
  bool written() const { return Written(verdict); }
};

// 0 when `name` can be opened as a job's input, else the reason (an errno
// value): what the job itself checks first, for a front end that judges a
// name while it is typed.
int InputError(const std::string& name);

class ConversionJob {
 public:
  ConversionJob(JobHost* host, riff::WalkProgress* progress) : host_(host), progress_(progress) {}

  // Runs `mode` (0 to 5, or the repair: kRepairMode) from `input` to
  // `output` and tells how it ended; any other number is refused. An
  // `output` that is the input file itself is refused (kOutputIsInput).
  JobResult Execute(const std::string& input, const std::string& output, int mode);
  // Runs `mode` with the input as its output: the input is replaced only by
  // a complete conversion of what it still holds. A text map never replaces
  // its input (kMapOverInput).
  JobResult ExecuteInPlace(const std::string& input, int mode);
  // From now on Execute leaves an existing output file as it is
  // (kSkipped): one that exists when the run starts is not even read
  // for, and one that another program creates during the run is not
  // replaced by it. Streams and descriptors are written as ever.
  void KeepExistingOutput() { keepExisting_ = true; }
  // From now on the repair reads its input behind `headers` (a clip whose
  // own headers are lost), which must outlive the job.
  void UseHeaders(const ReferenceHeaders* headers) { headers_ = headers; }

  // 1 when a board-flavour mode (0, 1) may go on, else 0.
  int CheckBoardInput(const std::string& input);
  // 1 when a mode that writes the board flavour (2, 3) may go on, else 0.
  int CheckStandardInput(const std::string& input);

 private:
  void Run(const std::string& input, const std::string& output, const ModeInfo& mode, bool inPlace);
  int CheckInput(const std::string& input, bool writesBoardFlavour);
  void RunConversion(const std::string& input, const std::string& output, const ModeInfo& mode,
                     bool inPlace, SplicedInput* spliced = nullptr);
  // RunConversion of `input` behind the lent headers.
  void RunWithHeaders(const std::string& input, const std::string& output, const ModeInfo& mode,
                      bool inPlace);
  void RunMap(const std::string& input, const std::string& output);
  std::string Message(int id, const std::string& name);
  // Refuses an input whose classification `word` names no Motion-JPEG video.
  void RefuseWithoutMotionJpeg(const riff::FlavourClassifier& classifier, uint16_t word);
  void Refuse(JobFailure failure);
  void Fail(JobFailure failure, int error);
  void FailWalk(const riff::RiffWalker& walker, int outputError);
  // Fail with kCannotCommit, or skip for a file that appeared.
  void CommitFailed(const platform::OutputFile& out);
  // What a walk that wrote its output found of its input.
  void Written(const riff::RiffWalker& walker);
  // The one place a run's verdict is decided, from what the run recorded.
  Verdict Decide() const;

  // How the run ended, as it recorded it for Decide.
  struct RunEnd {
    bool written = false;     // the output was put in place
    bool endedEarly = false;  // ... from an input that ended early
    bool damaged = false;     // ... from a damaged input
    bool keptExisting = false;
    bool declined = false;
    bool cancelled = false;
  };

  bool keepExisting_ = false;
  const ReferenceHeaders* headers_ = nullptr;
  JobHost* host_;
  riff::WalkProgress* progress_;
  JobResult result_;
  RunEnd end_;
};

}  // namespace convert
