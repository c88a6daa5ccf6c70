// How the front ends word a conversion job's failure, in the language of a
// string-table base: one table maps each failure to the text that names the
// input or the output, so the desktop's message box and clipmill-cli's line
// say the same thing. The system's reason comes in the table's own words.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "convert/conversion_job.h"
#include "riff/walk_recovery.h"

namespace texts {

// Every failure that has its words (a box and a line), in the table's order.
std::vector<convert::JobFailure> WordedFailures();
// True for the refusals that the desktop program says in its feedback line
// (JobFailureMessage gives the line's text); a message box says the others.
bool SaidInFeedbackLine(convert::JobFailure failure);
// The desktop's words for a run that wrote nothing: the failure's text
// naming the file, then the system's reason after a blank line.
std::string JobFailureMessage(const convert::JobResult& result, const std::string& input,
                              const std::string& output, int languageBase);
// The same failure as one line for a terminal, with the name quoted; empty
// for a result without a failure.
std::string JobFailureLine(const convert::JobResult& result, const std::string& input,
                           const std::string& output, int languageBase);
// What a run over a damaged input kept, skipped and rebuilt, as one line of
// parts joined by "; ": "recovered N of M frames" for a run that wrote a
// file from it (`wrote`), else "found N of M frames" (or "found N frames"
// and that no header gave a total), then each skipped stretch (the first
// few), the sizes, pictures and counts it dealt with, and where the file
// ended early (`endedAt` > 0).
std::string RecoveryText(const riff::WalkRecovery& recovery, int64_t endedAt, bool wrote,
                         int languageBase);
// Text `id` + `languageBase` with its "%s" replaced by `name` and each "%d"
// by the next of `numbers`.
std::string FillNumbers(int id, int languageBase, const std::string& name,
                        std::initializer_list<int64_t> numbers);
// The desktop's message box for a run that recovered a damaged input.
std::string RecoveryMessage(const convert::JobResult& result, const std::string& input,
                            int languageBase);
// A text made one line: its line breaks (meant for a message box) become
// blanks.
std::string OneLine(const std::string& text);
// The figures beside a running conversion's bar: the percent of `done` in
// `total` bytes, both in MB, then the time left as minutes and seconds when
// `secondsLeft` is known (0 or more).
std::string ProgressFigures(int64_t done, int64_t total, int64_t secondsLeft, int languageBase);
// The first difference between a damaged clip and the reference clip whose
// headers it was to be read behind.
std::string ReferenceDifferenceText(const convert::ReferenceDifference& difference,
                                    int languageBase);
// "cannot take the headers of 'REFERENCE': WHY" (`error` an errno value, or
// 0 for a file that is no clip that can lend its headers).
std::string ReferenceUnusableLine(const std::string& reference, int error, int languageBase);
// "cannot open 'NAME': REASON" in the language of `languageBase`.
std::string CannotOpenLine(const std::string& name, int error, int languageBase);

}  // namespace texts
