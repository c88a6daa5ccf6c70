#include "cli/job_report.h"

#include "cli/command.h"
#include "texts/job_texts.h"

namespace cli {
namespace {

std::string EndedEarlyText(const convert::JobResult& result, bool mapCommand) {
  return "ends early, at byte " + std::to_string(result.inputEnd) +
         (mapCommand ? ", inside a list; the map stops there"
                     : "; the output holds what was there, as a complete file");
}

}  // namespace

FileReport ReportFile(const convert::JobResult& result, const std::string& exchange,
                      const std::string& input, const std::string& output,
                      const ReportStyle& style) {
  using convert::JobOutcome;
  const bool map = style.mapCommand;
  const std::string name = Quoted(input);
  const std::string where = style.inPlace ? " in place" : " -> " + Quoted(output);
  FileReport report;
  report.finished = result.written();
  switch (result.outcome) {
    case JobOutcome::kDone:
      report.complete = true;
      if (!style.single) report.line = (map ? "mapped " : "converted ") + name + where;
      return report;
    case JobOutcome::kInputEndedEarly:
      // A map that stops early is still the whole map of what is there.
      report.complete = map;
      report.line = style.single ? "warning: " + name + " " + EndedEarlyText(result, map)
                                 : (map ? "mapped " : "cut short ") + name + where + ": it " +
                                       EndedEarlyText(result, map);
      return report;
    case JobOutcome::kRecovered: {
      // A damaged input: what was kept is in place, and what was not is said.
      const std::string account =
          texts::RecoveryText(result.recovery, result.inputEnd, !map, style.languageBase);
      report.line = style.single ? "warning: " + name + ": " + account
                                 : (map ? "mapped " : "recovered ") + name + where + ": " + account;
      return report;
    }
    case JobOutcome::kCancelled:
      return report;
    case JobOutcome::kDeclined:
    case JobOutcome::kRefused:
    case JobOutcome::kFailed:
      break;
  }
  std::string cause;
  if (result.outcome == JobOutcome::kDeclined) {
    cause = (exchange.empty() ? "not converted" : exchange) + "; nothing was written";
  } else {
    cause = texts::JobFailureLine(result, input, output, style.languageBase);
    if (cause.empty()) cause = "refused";
  }
  report.line =
      style.single ? cause : (map ? "not mapped " : "not converted ") + name + ": " + cause;
  return report;
}

}  // namespace cli
