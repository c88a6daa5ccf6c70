// The verdict on one file: how a job's run ended (convert/conversion_job.h)
// or what a check found (convert/clip_checker.h), decided by the engine and
// only worded by the front ends. This is the one table of the stable code
// words that scripts read in the JSON ("ok", "cut-off", "no-motion-jpeg",
// ...): a verdict's result and code, and a failure's code.
#pragma once

namespace convert {

enum class Verdict {
  kConverted,  // the mode ran to its end; the output is in place and holds all of the input
  kRecovered,  // the input was damaged (frames lost, sizes or pictures damaged): the output
               // holds what could be kept, and JobResult::recovery says what was not
  kCutOff,     // the input ended early; the output holds what was there, as a whole file
  kSkipped,    // a file existed under the output's name and was left as it was; nothing
               // was written
  kRefused,    // the input or the output does not suit the mode; the failure says why
  kDeclined,   // the user answered No
  kFailed,     // the run failed; the failure says why
  kCancelled,  // Esc or an ending signal ended the run; nothing was written
  kSound,      // a check: the file is whole
  kDamaged,    // a check: the file is damaged or cut off
};

// What a failure or a refusal was about, for a front end to word in its own
// language (texts/job_texts.h). The input and output are the names the job
// was given.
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

// Every verdict, in the enum's order.
inline constexpr Verdict kVerdicts[] = {
    Verdict::kConverted, Verdict::kRecovered, Verdict::kCutOff, Verdict::kSkipped,
    Verdict::kRefused,   Verdict::kDeclined,  Verdict::kFailed, Verdict::kCancelled,
    Verdict::kSound,     Verdict::kDamaged,
};

// An output is in place (converted, recovered or cut off).
bool Written(Verdict verdict);
// Nothing of the file is missing and nothing went wrong: converted, skipped
// (its output was there already) or sound. Any other verdict makes a
// command's exit status 1.
bool Whole(Verdict verdict);
// The JSON "result": done, recovered, cut-off, skipped, refused, declined,
// failed, cancelled; sound or damaged for a check.
const char* ResultWord(Verdict verdict);
// The JSON "code" of a verdict: ok, damaged, cut-off, skipped-existing,
// declined, cancelled, sound; refused and failed runs take their failure's
// (FailureCode).
const char* VerdictCode(Verdict verdict, JobFailure failure = JobFailure::kNone);
// True for the failures that refuse a run before it starts (the input or
// the output does not suit the mode); the others fail it.
bool Refusal(JobFailure failure);
// The stable code word of `failure` ("no-motion-jpeg", "cannot-open-input", ...).
const char* FailureCode(JobFailure failure);

}  // namespace convert
