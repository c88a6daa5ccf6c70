#include "cli/job_report.h"

#include "texts/job_texts.h"

namespace cli {

std::string NotDoneCause(const convert::JobResult& result, const std::string& shown,
                         const std::string& input, const std::string& output, int languageBase) {
  switch (result.outcome) {
    case convert::JobOutcome::kDeclined:
      return (shown.empty() ? "not converted" : shown) + "; nothing was written";
    case convert::JobOutcome::kRefused: {
      if (!shown.empty()) return shown;
      const std::string line = ui::JobFailureLine(result, input, output, languageBase);
      return line.empty() ? "refused" : line;
    }
    case convert::JobOutcome::kFailed:
      return ui::JobFailureLine(result, input, output, languageBase);
    case convert::JobOutcome::kDone:
    case convert::JobOutcome::kInputEndedEarly:
    case convert::JobOutcome::kRecovered:
    case convert::JobOutcome::kCancelled:
      break;
  }
  return "";
}

std::string EndedEarlyText(const convert::JobResult& result, bool mapCommand) {
  return "ends early, at byte " + std::to_string(result.inputEnd) +
         (mapCommand ? ", inside a list; the map stops there"
                     : "; the output holds what was there, as a complete file");
}

}  // namespace cli
