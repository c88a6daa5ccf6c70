/*
 * Maps each job verdict and failure to fixed words through two constant tables searched linearly:
 * whether output was written, whether the input was whole, a result word and a code. A verdict
 * whose code is null borrows its code from the failure passed alongside it.
 */
#include "convert/job_verdict.h"

namespace convert {
namespace {

struct VerdictWords {
  Verdict verdict;
  const char* result;
  const char* code;  // null: the failure's code
  bool written;
  bool whole;
};

// Only kRefused and kFailed leave code null, so only their codes depend on the failure given to
// VerdictCode.
constexpr VerdictWords kVerdictWords[] = {
    {Verdict::kConverted, "done", "ok", true, true},
    {Verdict::kRecovered, "recovered", "damaged", true, false},
    {Verdict::kCutOff, "cut-off", "cut-off", true, false},
    {Verdict::kSkipped, "skipped", "skipped-existing", false, true},
    {Verdict::kRefused, "refused", nullptr, false, false},
    {Verdict::kDeclined, "declined", "declined", false, false},
    {Verdict::kFailed, "failed", nullptr, false, false},
    {Verdict::kCancelled, "cancelled", "cancelled", false, false},
    {Verdict::kSound, "sound", "sound", false, true},
    {Verdict::kDamaged, "damaged", "damaged", false, false},
};

struct FailureWord {
  JobFailure failure;
  const char* code;
  bool refusal;  // the input or output does not suit the mode (else a failure)
};

constexpr FailureWord kFailureCodes[] = {
    {JobFailure::kNone, "ok", false},
    {JobFailure::kNotReadable, "not-avi-or-wave", true},
    {JobFailure::kAlreadyBoardFlavour, "already-board-flavour", true},
    {JobFailure::kNoMotionJpeg, "no-motion-jpeg", true},
    {JobFailure::kOutputIsInput, "output-is-input", true},
    {JobFailure::kMapOverInput, "map-over-input", true},
    {JobFailure::kUnusableDestination, "unusable-output", false},
    {JobFailure::kCannotOpenInput, "cannot-open-input", false},
    {JobFailure::kOutOfMemory, "out-of-memory", false},
    {JobFailure::kCannotCreateOutput, "cannot-create-output", false},
    {JobFailure::kCannotWriteOutput, "cannot-write-output", false},
    {JobFailure::kCannotCommit, "cannot-commit-output", false},
    {JobFailure::kInputChanged, "input-changed", false},
    {JobFailure::kInputRefused, "input-refused", false},
    {JobFailure::kNoFrames, "no-frames", false},
    {JobFailure::kReferenceMismatch, "reference-mismatch", true},
};

const VerdictWords& WordsOf(Verdict verdict) {
  for (const VerdictWords& words : kVerdictWords) {
    if (words.verdict == verdict) return words;
  }
  // An unlisted verdict falls back to the row at kFailed's numeric value, which is the kFailed row
  // only while this table keeps the enum's order.
  return kVerdictWords[static_cast<int>(Verdict::kFailed)];
}

}  // namespace

bool Written(Verdict verdict) {
  return WordsOf(verdict).written;
}

bool Whole(Verdict verdict) {
  return WordsOf(verdict).whole;
}

const char* ResultWord(Verdict verdict) {
  return WordsOf(verdict).result;
}

const char* VerdictCode(Verdict verdict, JobFailure failure) {
  const VerdictWords& words = WordsOf(verdict);
  // Example: kRefused with kOutputIsInput gives "output-is-input", kFailed with kNone gives its
  // result word "failed", and kConverted gives "ok" whatever the failure.
  if (words.code != nullptr) return words.code;
  return failure == JobFailure::kNone ? words.result : FailureCode(failure);
}

bool Refusal(JobFailure failure) {
  for (const FailureWord& word : kFailureCodes) {
    if (word.failure == failure) return word.refusal;
  }
  // A failure missing from the table counts as a failure, not a refusal.
  return false;
}

const char* FailureCode(JobFailure failure) {
  for (const FailureWord& word : kFailureCodes) {
    if (word.failure == failure) return word.code;
  }
  // An unlisted failure gets the same word that kFailed's result uses.
  return "failed";
}

}  // namespace convert
