#include "texts/job_texts.h"

#include <cerrno>

#include "texts/string_table.h"

namespace ui {
namespace {

using convert::JobFailure;

struct FailureWords {
  JobFailure failure;
  int boxId;   // the desktop's message box
  int lineId;  // the terminal's line
  bool namesInput;
};

constexpr FailureWords kFailureWords[] = {
    {JobFailure::kNotReadable, kNotReadableLine, kLineNotReadable, true},
    {JobFailure::kAlreadyBoardFlavour, kAlreadyBoardLine, kLineAlreadyBoard, true},
    {JobFailure::kUnusableDestination, kCannotWrite, kLineNeedsRegularFile, false},
    {JobFailure::kCannotOpenInput, kCannotRead, kLineCannotOpen, true},
    {JobFailure::kOutOfMemory, kOutOfMemory, kLineOutOfMemory, true},
    {JobFailure::kCannotCreateOutput, kCannotWrite, kLineCannotCreate, false},
    {JobFailure::kCannotWriteOutput, kCannotWriteOutput, kLineCannotWrite, false},
    {JobFailure::kCannotCommit, kCannotCommit, kLineCannotCommit, false},
    {JobFailure::kInputChanged, kInputChanged, kLineInputChanged, true},
    {JobFailure::kInputRefused, kInputRefused, kLineInputRefused, true},
};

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
// by `reason`; nothing else in the text is read.
std::string FillLine(int id, int languageBase, const std::string& name, const std::string& reason) {
  const char* text = LoadString(id + languageBase);
  if (text == nullptr) return name;
  std::string line;
  bool nameDone = false;
  bool reasonDone = false;
  for (const char* at = text; *at != '\0'; ++at) {
    if (at[0] == '%' && at[1] == 's' && !nameDone) {
      line += name;
      nameDone = true;
      ++at;
    } else if (at[0] == '%' && at[1] == 'r' && !reasonDone) {
      line += reason;
      reasonDone = true;
      ++at;
    } else {
      line += *at;
    }
  }
  return line;
}

}  // namespace

std::string JobFailureMessage(const convert::JobResult& result, const std::string& input,
                              const std::string& output, int languageBase) {
  const FailureWords* words = WordsOf(result.failure);
  const int id = words != nullptr ? words->boxId : kCannotWriteOutput;
  const bool namesInput = words != nullptr && words->namesInput;
  std::string text = MessageText(id, namesInput ? input : output, languageBase);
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
  const std::string reason =
      result.error != 0 ? ReasonText(result.error, languageBase) : result.text;
  return FillLine(id, languageBase, Quoted(words->namesInput ? input : output), reason);
}

std::string CannotOpenLine(const std::string& name, int error, int languageBase) {
  return FillLine(kLineCannotOpen, languageBase, Quoted(name), ReasonText(error, languageBase));
}

}  // namespace ui
