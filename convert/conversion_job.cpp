#include "convert/conversion_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "convert/conversion_walker.h"
#include "convert/map_writer.h"
#include "convert/output_file.h"
#include "convert/text_format.h"
#include "platform/error_text.h"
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

std::string Quoted(const std::string& name) {
  return "'" + name + "'";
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

}  // namespace

std::string DescribeWalkFailure(const riff::RiffWalker& walker, int outputError,
                                const std::string& input, const std::string& output) {
  if (walker.inputOpenError() != 0) {
    return "cannot open " + Quoted(input) + ": " + platform::ErrorText(walker.inputOpenError());
  }
  if (walker.status() == riff::RiffWalker::kStatusOutOfMemory) {
    return "out of memory while reading " + Quoted(input);
  }
  if (walker.status() == riff::RiffWalker::kStatusInputRefused) {
    return Quoted(input) + ": " + walker.inputProblem() + "; nothing was written";
  }
  const int error = outputError != 0 ? outputError : walker.fileError();
  return "cannot write " + Quoted(output) + ": " + platform::ErrorText(error);
}

std::string ConversionJob::Message(int id, const std::string& name) {
  const char* text = host_->LoadString(id);
  if (text == nullptr) return "";
  std::string message;
  // The texts hold one "%s" for the name; anything else is printed as it stands.
  const char* at = std::strstr(text, "%s");
  if (at == nullptr) return text;
  message.assign(text, at);
  message += name;
  message += at + 2;
  return message;
}

int ConversionJob::Fail(const std::string& text) {
  outcome_ = JobOutcome::kFailed;
  failureText_ = text;
  return 0;
}

int ConversionJob::Fail(JobFailure failure, int error, const std::string& text) {
  failure_ = failure;
  failureError_ = error;
  return Fail(text);
}

void ConversionJob::NoteWalkFailure(const riff::RiffWalker& walker, int outputError) {
  if (walker.inputOpenError() != 0) {
    failure_ = JobFailure::kCannotOpenInput;
    failureError_ = walker.inputOpenError();
  } else if (walker.status() == riff::RiffWalker::kStatusOutOfMemory) {
    failure_ = JobFailure::kOutOfMemory;
  } else if (walker.status() == riff::RiffWalker::kStatusInputRefused) {
    failure_ = JobFailure::kInputRefused;
  } else {
    failure_ = JobFailure::kCannotWriteOutput;
    failureError_ = outputError != 0 ? outputError : walker.fileError();
  }
}

int ConversionJob::Execute(const std::string& input, const std::string& output, int mode) {
  outcome_ = JobOutcome::kRefused;
  failureText_.clear();
  failure_ = JobFailure::kNone;
  failureError_ = 0;
  inputEnd_ = 0;
  const ModeInfo* info = ModeByNumber(mode);
  if (info == nullptr) return 0;
  // A destination that can never take the output is refused before the
  // input is read. Only the text map can stream into a FIFO or a device; a
  // conversion goes back to fix sizes.
  if (const int refused = CheckDestination(output, info->writesText)) {
    return Fail(JobFailure::kCannotCreateOutput, refused,
                "cannot write " + Quoted(output) + ": " + platform::ErrorText(refused) +
                    (refused == EISDIR ? "; name a file" : "; a conversion needs a regular file") +
                    ", so nothing was read or written");
  }
  {
    riff::RiffFile file;
    if (!file.Open(input, platform::MMIO_DENYWRITE)) {
      return Fail(JobFailure::kCannotOpenInput, file.openError(),
                  "cannot open " + Quoted(input) + ": " + platform::ErrorText(file.openError()));
    }
  }

  if (info->inputCheck == InputCheck::kRiffFile) {
    FlavourClassifier classifier;
    if (classifier.Classify(input) == 0) {
      failureText_ = Quoted(input) + " is not an AVI or WAVE file that can be read";
      failure_ = JobFailure::kNotReadable;
      return 0;
    }
    return RunMap(input, output);
  }
  int allowed = 0;
  switch (info->inputCheck) {
    case InputCheck::kBoardFlavour:
      allowed = CheckBoardInput(input);
      break;
    case InputCheck::kStandardFlavour:
      allowed = CheckStandardInput(input);
      break;
    case InputCheck::kMotionJpeg:
    case InputCheck::kRiffFile: {
      FlavourClassifier classifier;
      allowed = IsMotionJpegCodec(classifier.Classify(input)) ? 1 : 0;
      if (!allowed) {
        const std::string message = Message(kMessageNoMjpgVideo, input);
        if (!message.empty()) host_->ShowError(message);
      }
      break;
    }
  }
  if (!allowed) return 0;
  return RunConversion(input, output, *info);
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
    const std::string message = Message(kMessageNoMjpgVideo, input);
    if (!message.empty()) host_->ShowError(message);
    outcome_ = JobOutcome::kRefused;
    return 0;
  }
  const int flavour = word & FlavourClassifier::kFlavourMask;
  // A file already in the target flavour: refused silently (to the board
  // flavour) or asked about (to the standard flavour).
  const int refusedFlavour = writesBoardFlavour ? FlavourClassifier::kFlavourQx62 : 0;
  const int askedFlavour =
      writesBoardFlavour ? FlavourClassifier::kFlavourOther : FlavourClassifier::kFlavourQx63;
  if (flavour == 0 || flavour == refusedFlavour) {
    outcome_ = JobOutcome::kRefused;
    failureText_ = Quoted(input) + " already has the QX62 flavour; nothing was written";
    failure_ = JobFailure::kAlreadyBoardFlavour;
    return 0;
  }
  if (flavour == askedFlavour) {
    std::string question = Message(writesBoardFlavour ? kMessageNotQx63 : kMessageNotQx62, input);
    if (question.empty()) return 1;
    const char* anyway = host_->LoadString(kMessageConvertAnyway);
    question += anyway != nullptr ? anyway : "";
    if (!host_->AskYesNo(question)) {
      outcome_ = JobOutcome::kDeclined;
      return 0;
    }
  }
  return 1;
}

int ConversionJob::RunConversion(const std::string& input, const std::string& output,
                                 const ModeInfo& mode) {
  // An output that is the input itself (in place) may only replace it as
  // the conversion read it.
  std::optional<FileState> inputBefore = StateOf(input);
  if (inputBefore) {
    const std::optional<FileState> outputBefore = StateOf(output);
    if (!outputBefore || outputBefore->device != inputBefore->device ||
        outputBefore->inode != inputBefore->inode) {
      inputBefore.reset();
    }
  }
  OutputFile out(output);
  if (!out.Create()) {
    const std::string message = Message(kMessageCannotWrite, output);
    if (!message.empty()) host_->ShowError(message);
    return Fail(JobFailure::kCannotCreateOutput, out.error(),
                "cannot create " + Quoted(output) + ": " + platform::ErrorText(out.error()));
  }
  host_->SetWaitCursor(true);
  ConversionWalker walker(progress_);
  const bool walked = walker.Run(input, mode.fieldMode, mode.flavourName, out.temporaryName());
  host_->SetWaitCursor(false);

  if (walker.status() == riff::RiffWalker::kStatusCannotCreateOutput) {
    const std::string message = Message(kMessageCannotWrite, output);
    if (!message.empty()) host_->ShowError(message);
    return Fail(
        JobFailure::kCannotCreateOutput, walker.outputError(),
        "cannot create " + Quoted(output) + ": " + platform::ErrorText(walker.outputError()));
  }
  if (!walked) {
    NoteWalkFailure(walker, walker.outputError());
    return Fail(DescribeWalkFailure(walker, walker.outputError(), input, output));
  }
  if (walker.cancelled()) {
    outcome_ = JobOutcome::kCancelled;
    return 0;
  }
  if (inputBefore && StateOf(input) != inputBefore) {
    // Converting in place a file that changed while it was read (a capture
    // still being written): replacing it would lose what was added.
    return Fail(
        JobFailure::kInputChanged, 0,
        Quoted(input) +
            " changed while it was converted (is another program still writing it?); it was "
            "not replaced");
  }
  if (!out.Commit()) {
    return Fail(JobFailure::kCannotCommit, out.error(),
                "cannot put the output in place as " + Quoted(output) + ": " +
                    platform::ErrorText(out.error()));
  }
  outcome_ = walker.inputEndedEarly() ? JobOutcome::kInputEndedEarly : JobOutcome::kDone;
  inputEnd_ = walker.inputEnd();
  return 1;
}

int ConversionJob::RunMap(const std::string& input, const std::string& output) {
  OutputFile out(output);
  if (!out.Create()) {
    return Fail(JobFailure::kCannotCreateOutput, out.error(),
                "cannot create " + Quoted(output) + ": " + platform::ErrorText(out.error()));
  }
  host_->SetWaitCursor(true);
  MapWriter map(progress_, out.temporaryName());
  const int walked = map.Run(input, platform::MMIO_DENYWRITE);
  host_->SetWaitCursor(false);
  if (!walked) {
    NoteWalkFailure(map, map.outputError());
    return Fail(DescribeWalkFailure(map, map.outputError(), input, output));
  }
  if (map.cancelled()) {
    outcome_ = JobOutcome::kCancelled;
    return 0;
  }
  if (!out.Commit()) {
    return Fail(JobFailure::kCannotCommit, out.error(),
                "cannot put the map in place as " + Quoted(output) + ": " +
                    platform::ErrorText(out.error()));
  }
  outcome_ = map.inputEndedEarly() ? JobOutcome::kInputEndedEarly : JobOutcome::kDone;
  inputEnd_ = map.inputEnd();
  return 1;
}

}  // namespace convert
