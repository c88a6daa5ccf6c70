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
#include "convert/reference_headers.h"
#include "riff/riff_walker.h"
#include "riff/walk_progress.h"

namespace platform {
class OutputFile;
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

// How a run ended.
enum class JobOutcome {
  kDone,             // the mode ran to its end; the output is in place
  kRefused,          // the input or the output does not suit the mode; the failure says why
  kDeclined,         // the user answered No
  kFailed,           // the walk failed; the failure says why
  kCancelled,        // Esc ended the walk; nothing was written
  kInputEndedEarly,  // done, but the input was cut off: the output holds what was there
  kRecovered,        // done, but the input was damaged: the output holds what could be
                     // kept, and JobResult::recovery says what was skipped or rebuilt
  kKeptExisting,     // KeepExistingOutput: a file existed under the output's name (before
                     // the run, or by its end) and was left as it was; nothing was written
};

// What a failure or a refusal was about, for a front end to word in its own
// language (texts/job_texts.h). The input and output are the names given to
// Execute.
enum class JobFailure {
  kNone,
  kNotReadable,          // refused: not an AVI or WAVE file that can be read (text mode)
  kAlreadyBoardFlavour,  // refused: the input has the board's flavour already
  kNoMotionJpeg,         // refused: the input holds no Motion-JPEG video
  kOutputIsInput,        // refused: the output names the input file itself (by any name or
                         // link) although no in-place run was asked for; nothing was read
  kMapOverInput,         // refused: a text map would replace its input; nothing was read
  kUnusableDestination,  // failed: the output names a folder, or (a conversion) no regular
                         // file; nothing was read
  kCannotOpenInput,      // failed: the input could not be opened, or is a folder
  kOutOfMemory,          // failed: memory ran out while reading the input
  kCannotCreateOutput,   // failed: no file could be created to hold the output
  kCannotWriteOutput,    // failed: writing the output failed
  kCannotCommit,         // failed: the finished output could not be put in place
  kInputChanged,         // failed: the input changed while it was converted in place
  kInputRefused,         // failed: the input holds what no real file does (a huge frame)
  kNoFrames,             // failed: the input holds no frame (cut inside its headers)
  kReferenceMismatch,    // refused: the input's movie data does not fit the headers lent
                         // to it (JobResult::difference says how); nothing was written
};

// Everything a front end needs to report one run.
struct JobResult {
  JobOutcome outcome = JobOutcome::kRefused;
  JobFailure failure = JobFailure::kNone;
  int error = 0;                   // the system's reason (an errno value or platform's own), or 0
  std::string text;                // kInputRefused: what the input holds, in the walker's words
  int64_t inputEnd = 0;            // kInputEndedEarly: the offset at which the input ended; 0 when
                                   // a damaged input (kRecovered) did not end early
  riff::WalkRecovery recovery;     // kRecovered: what was skipped, repaired and kept
  ReferenceDifference difference;  // kReferenceMismatch: what did not fit

  // The output is in place (kDone, kInputEndedEarly or kRecovered).
  bool written() const {
    return outcome == JobOutcome::kDone || outcome == JobOutcome::kInputEndedEarly ||
           outcome == JobOutcome::kRecovered;
  }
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
  // (kKeptExisting): one that exists when the run starts is not even read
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
  void Refuse(JobFailure failure);
  void Fail(JobFailure failure, int error);
  void FailWalk(const riff::RiffWalker& walker, int outputError);
  // Fail with kCannotCommit, or kKeptExisting for a file that appeared.
  void CommitFailed(const platform::OutputFile& out);
  // The outcome of a walk that wrote its output.
  void Written(const riff::RiffWalker& walker);

  bool keepExisting_ = false;
  const ReferenceHeaders* headers_ = nullptr;
  JobHost* host_;
  riff::WalkProgress* progress_;
  JobResult result_;
};

}  // namespace convert
