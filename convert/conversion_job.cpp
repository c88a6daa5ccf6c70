#include "convert/conversion_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "convert/conversion_walker.h"
#include "convert/map_writer.h"
#include "convert/text_format.h"
#include "platform/storage/output_file.h"
#include "riff/flavour_classifier.h"
#include "riff/riff_file.h"

namespace convert {
namespace {

using riff::FlavourClassifier;

bool IsMotionJpegCodec(uint16_t word) {
  const uint16_t codec = word & FlavourClassifier::kCodecMask;
  return codec != 0 && codec != FlavourClassifier::kCodecJpeg &&
         codec != FlavourClassifier::kCodecOther;
}

// What identifies a file's content for the question "is it still what was
// read": where it lives, its size and its modification time.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileState& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

std::optional<FileState> StateOf(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  return FileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool SameFile(const std::optional<FileState>& a, const std::optional<FileState>& b) {
  return a && b && a->device == b->device && a->inode == b->inode;
}

// True when `name` names a file that exists (through a link too), and not a
// folder, stream or descriptor, which are judged and written as ever.
bool ExistingFile(const std::string& name) {
  struct stat st {};
  return !name.empty() && !platform::OwnDescriptorNamed(name) && stat(name.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

}  // namespace

int InputError(const std::string& name) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  riff::RiffFile file;
  if (!file.Open(name, riff::OpenMode::kRead)) {
    return file.openError() != 0 ? file.openError() : EIO;
  }
  return 0;
}

std::string WithName(const char* text, const std::string& name) {
  const char* at = std::strstr(text, "%s");
  if (at == nullptr) return text;
  std::string message(text, at);
  message += name;
  message += at + 2;
  return message;
}

std::string ConversionJob::Message(int id, const std::string& name) {
  const char* text = host_->LoadString(id);
  return text == nullptr ? "" : WithName(text, name);
}

void ConversionJob::Refuse(JobFailure failure) {
  result_.failure = failure;
}

void ConversionJob::Fail(JobFailure failure, int error) {
  result_.failure = failure;
  result_.error = error;
}

Verdict ConversionJob::Decide() const {
  if (end_.keptExisting) return Verdict::kSkipped;
  if (end_.cancelled) return Verdict::kCancelled;
  if (end_.declined) return Verdict::kDeclined;
  if (!end_.written) {
    // A mode number the job does not know is refused without a cause.
    return result_.failure == JobFailure::kNone || Refusal(result_.failure) ? Verdict::kRefused
                                                                            : Verdict::kFailed;
  }
  if (end_.damaged) return Verdict::kRecovered;
  return end_.endedEarly ? Verdict::kCutOff : Verdict::kConverted;
}

void ConversionJob::FailWalk(const riff::RiffWalker& walker, int outputError) {
  if (walker.inputOpenError() != 0) {
    Fail(JobFailure::kCannotOpenInput, walker.inputOpenError());
  } else if (walker.status() == riff::RiffWalker::kStatusOutOfMemory) {
    Fail(JobFailure::kOutOfMemory, 0);
  } else if (walker.status() == riff::RiffWalker::kStatusInputRefused) {
    Fail(JobFailure::kInputRefused, 0);
    result_.text = walker.inputProblem();
  } else {
    Fail(JobFailure::kCannotWriteOutput, outputError != 0 ? outputError : walker.fileError());
  }
}

JobResult ConversionJob::Execute(const std::string& input, const std::string& output, int mode) {
  result_ = JobResult{};
  end_ = RunEnd{};
  if (const ModeInfo* info = JobModeByNumber(mode)) Run(input, output, *info, false);
  result_.verdict = Decide();
  return result_;
}

JobResult ConversionJob::ExecuteInPlace(const std::string& input, int mode) {
  result_ = JobResult{};
  end_ = RunEnd{};
  if (const ModeInfo* info = JobModeByNumber(mode)) Run(input, input, *info, true);
  result_.verdict = Decide();
  return result_;
}

void ConversionJob::Run(const std::string& input, const std::string& output, const ModeInfo& mode,
                        bool inPlace) {
  if (keepExisting_ && !inPlace && ExistingFile(output)) {
    end_.keptExisting = true;
    return;
  }
  if (const int error = InputError(input)) return Fail(JobFailure::kCannotOpenInput, error);
  // A destination that can never take the output is refused before the
  // input is read. Only the text map can stream into a FIFO or a device; a
  // conversion goes back to fix sizes.
  if (const int refused = platform::CheckDestination(output, mode.writesText)) {
    return Fail(JobFailure::kUnusableDestination, refused);
  }
  // The input is replaced only when that was asked for, whatever name or
  // link the output reached it by, and never by its own map.
  if (inPlace || SameFile(StateOf(input), StateOf(output))) {
    if (mode.writesText) return Refuse(JobFailure::kMapOverInput);
    if (!inPlace) return Refuse(JobFailure::kOutputIsInput);
  }

  if (mode.inputCheck == InputCheck::kRiffFile) {
    FlavourClassifier classifier;
    if (classifier.Classify(input) == 0) return Refuse(JobFailure::kNotReadable);
    return RunMap(input, output);
  }
  if (headers_ != nullptr && mode.number() == kRepairMode.number()) {
    return RunWithHeaders(input, output, mode, inPlace);
  }
  int allowed = 0;
  switch (mode.inputCheck) {
    case InputCheck::kBoardFlavour:
      allowed = CheckBoardInput(input);
      break;
    case InputCheck::kStandardFlavour:
      allowed = CheckStandardInput(input);
      break;
    case InputCheck::kMotionJpeg:
    case InputCheck::kRiffFile: {
      FlavourClassifier classifier;
      const uint16_t word = classifier.Classify(input);
      allowed = IsMotionJpegCodec(word) ? 1 : 0;
      if (!allowed) RefuseWithoutMotionJpeg(classifier, word);
      break;
    }
  }
  if (allowed) RunConversion(input, output, mode, inPlace);
}

void ConversionJob::RefuseWithoutMotionJpeg(const riff::FlavourClassifier& classifier,
                                            uint16_t word) {
  // A file cut inside its headers, before a stream said what it holds, is
  // no file of another kind: it holds no frames.
  if (word != 0 && (word & FlavourClassifier::kCodecMask) == 0 && classifier.inputEndedEarly()) {
    return Fail(JobFailure::kNoFrames, 0);
  }
  Refuse(JobFailure::kNoMotionJpeg);
}

int ConversionJob::CheckBoardInput(const std::string& input) {
  return CheckInput(input, false);
}

int ConversionJob::CheckStandardInput(const std::string& input) {
  return CheckInput(input, true);
}

int ConversionJob::CheckInput(const std::string& input, bool writesBoardFlavour) {
  FlavourClassifier classifier;
  const uint16_t word = classifier.Classify(input);
  if (!IsMotionJpegCodec(word)) {
    RefuseWithoutMotionJpeg(classifier, word);
    return 0;
  }
  const int flavour = word & FlavourClassifier::kFlavourMask;
  // A file already in the target flavour: refused silently (to the board
  // flavour) or asked about (to the standard flavour).
  const int refusedFlavour = writesBoardFlavour ? FlavourClassifier::kFlavourQx62 : 0;
  const int askedFlavour =
      writesBoardFlavour ? FlavourClassifier::kFlavourOther : FlavourClassifier::kFlavourQx63;
  if (flavour == 0 || flavour == refusedFlavour) {
    Refuse(JobFailure::kAlreadyBoardFlavour);
    return 0;
  }
  if (flavour == askedFlavour) {
    std::string question = Message(writesBoardFlavour ? kMessageNotQx63 : kMessageNotQx62, input);
    if (question.empty()) return 1;
    const char* anyway = host_->LoadString(kMessageConvertAnyway);
    question += anyway != nullptr ? anyway : "";
    if (!host_->AskYesNo(question)) {
      end_.declined = true;
      return 0;
    }
  }
  return 1;
}

void ConversionJob::RunWithHeaders(const std::string& input, const std::string& output,
                                   const ModeInfo& mode, bool inPlace) {
  SplicedInput spliced = headers_->Splice(input);
  if (!spliced.storage) {
    if (spliced.openError != 0) return Fail(JobFailure::kCannotOpenInput, spliced.openError);
    if (spliced.difference.kind == ReferenceDifference::kNoMovieData) {
      return Fail(JobFailure::kNoFrames, 0);
    }
    result_.difference = spliced.difference;
    return Refuse(JobFailure::kReferenceMismatch);
  }
  RunConversion(input, output, mode, inPlace, &spliced);
}

void ConversionJob::RunConversion(const std::string& input, const std::string& output,
                                  const ModeInfo& mode, bool inPlace, SplicedInput* spliced) {
  // In place, the input is replaced only as the conversion read it.
  const std::optional<FileState> inputBefore =
      inPlace ? StateOf(input) : std::optional<FileState>();
  platform::OutputFile out(output);
  if (keepExisting_ && !inPlace) out.KeepExisting();
  if (!out.Create()) return Fail(JobFailure::kCannotCreateOutput, out.error());
  host_->SetWaitCursor(true);
  ConversionWalker walker(progress_);
  walker.SetOutputHints({.replaces = out.Replaces()});
  const bool walked =
      spliced != nullptr ? walker.Run(std::move(spliced->storage), mode.fieldMode, mode.flavourName,
                                      out.temporaryName())
                         : walker.Run(input, mode.fieldMode, mode.flavourName, out.temporaryName());
  host_->SetWaitCursor(false);

  if (walker.status() == riff::RiffWalker::kStatusCannotCreateOutput) {
    return Fail(JobFailure::kCannotCreateOutput, walker.outputError());
  }
  if (!walked) return FailWalk(walker, walker.outputError());
  if (walker.cancelled()) {
    end_.cancelled = true;
    return;
  }
  if (walker.recovery().framesFound == 0) {
    // Nothing to keep: a file cut inside its headers, or a capture that
    // died before its first frame.
    return Fail(JobFailure::kNoFrames, 0);
  }
  if (inputBefore && StateOf(input) != inputBefore) {
    // Converting in place a file that changed while it was read (a capture
    // still being written): replacing it would lose what was added.
    return Fail(JobFailure::kInputChanged, 0);
  }
  if (!out.Commit()) return CommitFailed(out);
  Written(walker);
  if (spliced != nullptr) {
    // Whatever else it holds, a file whose headers were lent was damaged.
    end_.damaged = true;
    result_.recovery = walker.recovery();
    ReferenceHeaders::ToDamagedFile(*spliced, &result_.recovery);
    if (result_.inputEnd > 0) {
      result_.inputEnd += spliced->dataStart - spliced->headersSize;
    }
  }
}

void ConversionJob::CommitFailed(const platform::OutputFile& out) {
  // A file that appeared under the output's name during the run is kept.
  if (keepExisting_ && out.error() == EEXIST) {
    end_.keptExisting = true;
    return;
  }
  Fail(JobFailure::kCannotCommit, out.error());
}

void ConversionJob::Written(const riff::RiffWalker& walker) {
  end_.written = true;
  end_.endedEarly = walker.inputEndedEarly();
  end_.damaged = walker.recovery().Damaged();
  result_.inputEnd = walker.inputEndedEarly() ? walker.inputEnd() : 0;
  if (end_.damaged) result_.recovery = walker.recovery();
}

void ConversionJob::RunMap(const std::string& input, const std::string& output) {
  platform::OutputFile out(output);
  if (keepExisting_) out.KeepExisting();
  if (!out.Create()) return Fail(JobFailure::kCannotCreateOutput, out.error());
  host_->SetWaitCursor(true);
  MapWriter map(progress_, out.temporaryName());
  const int walked = map.Run(input, riff::OpenMode::kRead);
  host_->SetWaitCursor(false);
  if (!walked) return FailWalk(map, map.outputError());
  if (map.cancelled()) {
    end_.cancelled = true;
    return;
  }
  if (!out.Commit()) return CommitFailed(out);
  Written(map);
}

}  // namespace convert
