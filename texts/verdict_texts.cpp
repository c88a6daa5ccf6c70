/*
 * Turns the verdict of a job into the words the front ends show: the count line of a run of many
 * files, a file's state in the desktop queue, and the message box after one file. FillParts fills
 * a table text's placeholders. The other functions choose a text identifier by job kind or verdict
 * and hand it to a filler, or leave the wording to the job texts' failure and recovery functions.
 * Every text is looked up with LoadString at identifier plus language base.
 */
#include "texts/verdict_texts.h"

#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace texts {

using convert::Verdict;

std::string FillParts(int id, int languageBase, const std::string& name, const std::string& where,
                      const std::string& rest, std::initializer_list<int64_t> numbers) {
  const char* text = LoadString(id + languageBase);
  // A missing text yields the bare name, so a caller still gets something to show.
  if (text == nullptr) return name;
  std::string line;
  auto next = numbers.begin();
  bool nameDone = false;
  bool whereDone = false;
  bool restDone = false;
  for (const char* at = text; *at != '\0'; ++at) {
    // A '%' just before the terminator gets kind '\0' and is copied as text, so the scan never
    // reads past the end.
    const char kind = at[0] == '%' ? at[1] : '\0';
    if (kind == 's' && !nameDone) {
      line += name;
      nameDone = true;
    } else if (kind == 'o' && !whereDone) {
      line += where;
      whereDone = true;
    } else if (kind == 'r' && !restDone) {
      line += rest;
      restDone = true;
    } else if (kind == 'd' && next != numbers.end()) {
      line += std::to_string(*next++);
    } else {
      line += *at;
      continue;
    }
    // Skips the conversion letter after a replaced placeholder.
    ++at;
  }
  return line;
}

std::string CountsLine(const VerdictTally& tally, JobKind kind, const std::string& notWhole,
                       int languageBase) {
  const auto count = [&](Verdict verdict) { return static_cast<int64_t>(tally[verdict]); };
  const int countId = kind == JobKind::kMap      ? kCountMapped
                      : kind == JobKind::kRepair ? kCountSound
                                                 : kCountConverted;
  std::string line = FillNumbers(countId, languageBase, "",
                                 {count(Verdict::kConverted), static_cast<int64_t>(tally.files())});
  for (const auto& [verdict, id] :
       {std::pair{Verdict::kRecovered, kCountRecovered}, std::pair{Verdict::kCutOff, kCountCutOff},
        std::pair{Verdict::kSkipped, kCountSkipped}}) {
    // Only counts above zero are added, in this order: recovered, cut off, skipped.
    if (count(verdict) > 0) line += FillNumbers(id, languageBase, "", {count(verdict)});
  }
  if (!notWhole.empty()) {
    const int namesId = kind == JobKind::kMap      ? kCountNotMapped
                        : kind == JobKind::kRepair ? kCountNotRepaired
                                                   : kCountNotConverted;
    line += MessageText(namesId, notWhole, languageBase);
  }
  return line;
}

std::string QueueStateText(const convert::JobResult& result, const std::string& input,
                           const std::string& output, int languageBase) {
  switch (result.verdict) {
    case Verdict::kConverted:
    case Verdict::kSound:
      return LoadString(kQueueDone + languageBase);
    case Verdict::kRecovered:
      return MessageText(kQueueRecovered,
                         RecoveryText(result.recovery, result.inputEnd, true, languageBase),
                         languageBase);
    case Verdict::kCutOff:
      return FillNumbers(kQueueCutOff, languageBase, "", {result.inputEnd});
    case Verdict::kSkipped:
      return FillParts(kLineSkippedSingle, languageBase, "'" + output + "'", "", "");
    case Verdict::kDeclined:
      return LoadString(kQueueDeclined + languageBase);
    case Verdict::kCancelled:
      return LoadString(kQueueStopped + languageBase);
    case Verdict::kRefused:
    case Verdict::kFailed:
    case Verdict::kDamaged:
      // These verdicts fall out of the switch and are worded as failures below.
      break;
  }
  const std::string line = JobFailureLine(result, input, output, languageBase);
  // A result with no worded failure (an empty line) shows the generic refusal text.
  return line.empty() ? LoadString(kLineRefused + languageBase) : line;
}

std::string BoxText(const convert::JobResult& result, const std::string& input,
                    const std::string& output, int languageBase) {
  switch (result.verdict) {
    case Verdict::kRecovered:
      return RecoveryMessage(result, input, languageBase);
    case Verdict::kCutOff:
      return MessageText(kInputEndedEarly, input, languageBase);
    case Verdict::kRefused:
    case Verdict::kFailed:
      // No box when there is no failure kind, or when the feedback line already says it.
      if (result.failure == convert::JobFailure::kNone || SaidInFeedbackLine(result.failure)) {
        return "";
      }
      return JobFailureMessage(result, input, output, languageBase);
    default:
      return "";
  }
}

}  // namespace texts
