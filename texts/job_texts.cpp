/*
 * Words a conversion job's outcome in the language given by a string-table base, which is added to
 * each text identifier before the text is loaded. The kFailureWords table gives each failure its
 * desktop text, its terminal line and whether the input or the output is named; WordsOf finds a
 * failure's row for JobFailureMessage, JobFailureLine and SaidInFeedbackLine. FillNumbers fills
 * the "%d" and "%s" placeholders, FillLine adds a reason, and RecoveryText joins a damaged input's
 * account into parts separated by "; ".
 */
#include "texts/job_texts.h"

#include <algorithm>
#include <cerrno>
#include <initializer_list>

#include "texts/file_summary.h"
#include "texts/string_table.h"
#include "texts/verdict_texts.h"

namespace texts {
namespace {

using convert::JobFailure;

// One row per worded failure: JobFailureMessage loads desktopId, JobFailureLine loads lineId, and
// namesInput picks whether the input's or the output's path goes into either text.
struct FailureWords {
  JobFailure failure;
  int desktopId;      // the desktop's text: its message box, or its feedback line
  bool feedbackLine;  // ... said in the feedback line rather than a box
  int lineId;         // the terminal's line
  bool namesInput;
};

// WordsOf returns the first row for a failure, so a second row for the same failure would never be
// reached; the rows' order is the order WordedFailures gives. A failure without a row gets the
// kCannotWriteOutput box naming the output and an empty terminal line.
constexpr FailureWords kFailureWords[] = {
    {JobFailure::kNotReadable, kNotReadableLine, true, kLineNotReadable, true},
    {JobFailure::kAlreadyBoardFlavour, kAlreadyBoardLine, true, kLineAlreadyBoard, true},
    {JobFailure::kNoMotionJpeg, kNoMjpgVideo, false, kLineNoMotionJpeg, true},
    {JobFailure::kOutputIsInput, kOutputIsInputBox, false, kLineOutputIsInput, false},
    {JobFailure::kMapOverInput, kMapOverInputBox, false, kLineMapOverInput, false},
    {JobFailure::kUnusableDestination, kCannotWrite, false, kLineNeedsRegularFile, false},
    {JobFailure::kCannotOpenInput, kCannotRead, false, kLineCannotOpen, true},
    {JobFailure::kOutOfMemory, kOutOfMemory, false, kLineOutOfMemory, true},
    {JobFailure::kCannotCreateOutput, kCannotWrite, false, kLineCannotCreate, false},
    {JobFailure::kCannotWriteOutput, kCannotWriteOutput, false, kLineCannotWrite, false},
    {JobFailure::kCannotCommit, kCannotCommit, false, kLineCannotCommit, false},
    {JobFailure::kInputChanged, kInputChanged, false, kLineInputChanged, true},
    {JobFailure::kInputRefused, kInputRefused, false, kLineInputRefused, true},
    {JobFailure::kNoFrames, kNoFramesBox, false, kLineNoFrames, true},
    {JobFailure::kReferenceMismatch, kReferenceMismatchBox, false, kLineReferenceMismatch, true},
};

// Skipped stretches named one by one before the rest are counted.
constexpr size_t kRangesNamed = 3;

const FailureWords* WordsOf(JobFailure failure) {
  for (const FailureWords& words : kFailureWords) {
    if (words.failure == failure) return &words;
  }
  return nullptr;
}

std::string Quoted(const std::string& name) {
  return "'" + name + "'";
}

// Text `id` + `languageBase` with its "%s" replaced by `name` and its "%r"
// by `reason`.
std::string FillLine(int id, int languageBase, const std::string& name, const std::string& reason) {
  return FillParts(id, languageBase, name, "", reason);
}

// Calls the public overload with an empty name, so any "%s" in the text comes out empty;
// RecoveryText's three-argument calls end up here.
std::string FillNumbers(int id, int languageBase, std::initializer_list<int64_t> numbers) {
  return texts::FillNumbers(id, languageBase, "", numbers);
}

}  // namespace

// The megabytes are decimal (1e6 bytes), and a total of 0 or less gives 0 percent. Example:
// 250,000,000 of 1,000,000,000 bytes gives 25 with 250 and 1000 MB; a secondsLeft of 125 appends
// "2:05" through kProgressTimeLeft, and a negative secondsLeft appends nothing.
std::string ProgressFigures(int64_t done, int64_t total, int64_t secondsLeft, int languageBase) {
  constexpr double kBytesPerMb = 1e6;
  const int64_t percent = total > 0 ? std::clamp<int64_t>(done * 100 / total, 0, 100) : 0;
  std::string text =
      FormatText(LoadString(kProgressFigures + languageBase), static_cast<int>(percent),
                 static_cast<double>(done) / kBytesPerMb, static_cast<double>(total) / kBytesPerMb);
  if (secondsLeft >= 0) {
    const std::string time = FormatText("%d:%02d", static_cast<int>(secondsLeft / 60),
                                        static_cast<int>(secondsLeft % 60));
    text += MessageText(kProgressTimeLeft, time, languageBase);
  }
  return text;
}

// A run of line breaks becomes one blank, and none is added at the start or after a blank already
// there: "Cannot write\n\nDisk full" gives "Cannot write Disk full". Every other character is
// copied, '\r' included.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  return line;
}

std::vector<JobFailure> WordedFailures() {
  std::vector<JobFailure> failures;
  for (const FailureWords& words : kFailureWords) failures.push_back(words.failure);
  return failures;
}

// A text that does not load gives "". Each "%d" takes the next number until the numbers run out,
// after which a "%d" is copied as it stands; only the first "%s" takes the name. Example: "%d of
// %d files converted" with {3, 5} gives "3 of 5 files converted".
std::string FillNumbers(int id, int languageBase, const std::string& name,
                        std::initializer_list<int64_t> numbers) {
  const char* text = LoadString(id + languageBase);
  if (text == nullptr) return "";
  std::string line;
  auto next = numbers.begin();
  bool nameDone = false;
  for (const char* at = text; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 'd' && next != numbers.end()) {
      line += std::to_string(*next++);
      ++at;
    } else if (at[0] == '%' && at[1] == 's' && !nameDone) {
      line += name;
      nameDone = true;
      ++at;
    } else {
      line += *at;
    }
  }
  return line;
}

// Every part after the first is appended only when its figure has something to tell; `wrote` picks
// the wording for what was rebuilt over the wording for what was only found wrong.
std::string RecoveryText(const riff::WalkRecovery& recovery, int64_t endedAt, bool wrote,
                         int languageBase) {
  // A reading that found no frame total in the headers says so, rather than
  // "of" a total no header gave.
  std::string text = !wrote && recovery.framesClaimed < 0
                         ? FillNumbers(kFoundFramesNoClaim, languageBase, {recovery.framesFound})
                         : FillNumbers(wrote ? kRecoveredFrames : kFoundFrames, languageBase,
                                       {recovery.framesFound, recovery.FramesExpected()});
  const auto part = [&](const std::string& more) { text += "; " + more; };
  int64_t namedBytes = 0;
  // At most kRangesNamed stretches are named, by length, first byte and last byte; end is one past
  // the last byte, so begin 100 and end 164 give 64, 100 and 163.
  for (size_t i = 0; i < recovery.skipped.size() && i < kRangesNamed; ++i) {
    const riff::WalkRecovery::SkippedRange& range = recovery.skipped[i];
    part(FillNumbers(kSkippedRange, languageBase,
                     {range.end - range.begin, range.begin, range.end - 1}));
    namedBytes += range.end - range.begin;
  }
  // The rest come from the recovery's totals less the named ones: 5 ranges and 1000 bytes skipped,
  // with 300 bytes in the three named, give the numbers 2 and 700.
  const auto named = static_cast<int64_t>(std::min(recovery.skipped.size(), kRangesNamed));
  if (recovery.skippedRanges > named) {
    part(FillNumbers(kMoreSkipped, languageBase,
                     {recovery.skippedRanges - named, recovery.skippedBytes - namedBytes}));
  }
  if (recovery.sizesRepaired > 0) {
    part(FillNumbers(wrote ? kSizesRebuilt : kSizesWrong, languageBase, {recovery.sizesRepaired}));
  }
  if (recovery.damagedFrames > 0) {
    part(FillNumbers(kDamagedPictures, languageBase, {recovery.damagedFrames}));
  }
  if (recovery.CountsWrong()) {
    part(
        FillNumbers(wrote ? kCountsRebuilt : kCountsWrong, languageBase, {recovery.framesClaimed}));
  }
  if (recovery.idsRestored > 0)
    part(FillNumbers(kIdsRestored, languageBase, {recovery.idsRestored}));
  if (recovery.movieListsRebuilt > 0) {
    part(FillNumbers(wrote ? kMovieListsRebuilt : kMovieListsLost, languageBase,
                     {recovery.movieListsRebuilt}));
  }
  // The lost streams are joined with ", " ({1, 3} gives "1, 3") and fill the "%s"; the texts::
  // qualifier picks the public overload, which takes that name.
  if (!recovery.streamsLost.empty()) {
    std::string streams;
    for (const int stream : recovery.streamsLost) {
      streams += (streams.empty() ? "" : ", ") + std::to_string(stream);
    }
    part(texts::FillNumbers(kStreamsLost, languageBase, streams, {recovery.lostStreamChunks}));
  }
  // Unlike the counts above, 0 adds this part; only a negative value leaves it out.
  if (recovery.headersReplaced >= 0) {
    part(FillNumbers(kHeadersLent, languageBase, {recovery.headersReplaced}));
  }
  if (endedAt > 0) part(FillNumbers(kEndsEarlyAt, languageBase, {endedAt}));
  return text;
}

std::string RecoveryMessage(const convert::JobResult& result, const std::string& input,
                            int languageBase) {
  return MessageText(kRecoveredBox, input, languageBase) +
         RecoveryText(result.recovery, result.inputEnd, true, languageBase);
}

bool SaidInFeedbackLine(JobFailure failure) {
  const FailureWords* words = WordsOf(failure);
  return words != nullptr && words->feedbackLine;
}

namespace {

// Whether `result` is an output that could not be made because its folder
// takes no new file (permissions, a read-only file system): the folder is
// what the user must change, so it is what is named.
bool FolderRefuses(const convert::JobResult& result) {
  return result.failure == JobFailure::kCannotCreateOutput &&
         (result.error == EACCES || result.error == EPERM || result.error == EROFS);
}

// The part before the last '/': "clips/a.avi" gives "clips", "/a.avi" gives "/", and "a.avi", with
// no slash, gives ".".
std::string FolderOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

// An unlisted failure names the output. Both special cases are checked before the table's text: an
// output that is a folder gets its own text and no reason, and a folder that takes no new file is
// named instead of the output, with its reason always added.
std::string JobFailureMessage(const convert::JobResult& result, const std::string& input,
                              const std::string& output, int languageBase) {
  const FailureWords* words = WordsOf(result.failure);
  const bool namesInput = words != nullptr && words->namesInput;
  const std::string& name = namesInput ? input : output;
  if (result.failure == JobFailure::kUnusableDestination && result.error == EISDIR) {
    return MessageText(kOutputIsFolder, name, languageBase);
  }
  if (FolderRefuses(result)) {
    return MessageText(kFolderRefusesBox, FolderOf(output), languageBase) + "\n\n" +
           ReasonText(result.error, languageBase);
  }
  std::string text =
      MessageText(words != nullptr ? words->desktopId : kCannotWriteOutput, name, languageBase);
  if (result.error != 0) text += "\n\n" + ReasonText(result.error, languageBase);
  return text;
}

std::string JobFailureLine(const convert::JobResult& result, const std::string& input,
                           const std::string& output, int languageBase) {
  const FailureWords* words = WordsOf(result.failure);
  if (words == nullptr) return "";
  int id = words->lineId;
  if (result.failure == JobFailure::kUnusableDestination && result.error == EISDIR) {
    id = kLineOutputIsFolder;
  }
  // A nonzero error wins, even for a reference mismatch; without one, a mismatch is told by its
  // difference and every other failure by the job's own text.
  const std::string reason = result.error != 0 ? ReasonText(result.error, languageBase)
                             : result.failure == JobFailure::kReferenceMismatch
                                 ? ReferenceDifferenceText(result.difference, languageBase)
                                 : result.text;
  if (FolderRefuses(result)) {
    return FillLine(kLineFolderRefuses, languageBase, Quoted(FolderOf(output)), reason);
  }
  return FillLine(id, languageBase, Quoted(words->namesInput ? input : output), reason);
}

// Each worded kind puts the reference's value before ours; a picture size has two numbers a side,
// filling four "%d" as theirs, theirs2, ours, ours2. kNone, kNotAClip, kNoMovieData and any value
// outside the enum leave the switch for the not-a-clip text.
std::string ReferenceDifferenceText(const convert::ReferenceDifference& difference,
                                    int languageBase) {
  using convert::ReferenceDifference;
  const ReferenceDifference& d = difference;
  switch (d.kind) {
    case ReferenceDifference::kPictureSize:
      return FillNumbers(kDifferencePictureSize, languageBase,
                         {d.theirs, d.theirs2, d.ours, d.ours2});
    case ReferenceDifference::kPicturesPerFrame:
      return FillNumbers(kDifferencePicturesPerFrame, languageBase, {d.theirs, d.ours});
    case ReferenceDifference::kUndeclaredStream:
      return FillNumbers(kDifferenceUndeclaredStream, languageBase, {d.theirs, d.ours});
    case ReferenceDifference::kStreamKind:
      return FillNumbers(kDifferenceStreamKind, languageBase, {d.theirs});
    case ReferenceDifference::kSoundBlocks:
      return FillNumbers(kDifferenceSoundBlocks, languageBase, {d.theirs, d.ours});
    case ReferenceDifference::kNone:
    case ReferenceDifference::kNotAClip:
    case ReferenceDifference::kNoMovieData:
      break;
  }
  return LoadString(kReferenceNotAClip + languageBase);
}

std::string ReferenceUnusableLine(const std::string& reference, int error, int languageBase) {
  return FillLine(
      kLineReferenceUnusable, languageBase, Quoted(reference),
      error != 0 ? ReasonText(error, languageBase) : LoadString(kReferenceNotAClip + languageBase));
}

std::string CannotOpenLine(const std::string& name, int error, int languageBase) {
  return FillLine(kLineCannotOpen, languageBase, Quoted(name), ReasonText(error, languageBase));
}

}  // namespace texts
