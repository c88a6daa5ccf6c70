// The words of a verdict (convert/job_verdict.h) that the front ends share:
// the counts of a run of many files, as clipmill-cli's last line and the
// desktop queue's summary say them, the desktop queue's row of a file, and
// the box the desktop shows after one file. Each comes from the string
// table in the language of a base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "convert/conversion_job.h"
#include "convert/job_verdict.h"

namespace texts {

// What a run does, for the words of its lines and counts.
enum class JobKind { kConvert, kMap, kRepair };

// How many files of a run came to each verdict.
class VerdictTally {
 public:
  void Add(convert::Verdict verdict) {
    ++files_;
    ++counts_[static_cast<size_t>(verdict)];
  }
  size_t files() const { return files_; }
  size_t operator[](convert::Verdict verdict) const {
    return counts_[static_cast<size_t>(verdict)];
  }

 private:
  size_t files_ = 0;
  size_t counts_[std::size(convert::kVerdicts)] = {};
};

// "N of M files converted, R recovered (...), C cut off (...), S skipped
// (...)", each count only where it is not 0, then "; not converted in full:
// NAMES" when `notWhole` (the quoted names, joined) is not empty.
std::string CountsLine(const VerdictTally& tally, JobKind kind, const std::string& notWhole,
                       int languageBase);
// The desktop queue's state of a file whose run ended in `result`.
std::string QueueStateText(const convert::JobResult& result, const std::string& input,
                           const std::string& output, int languageBase);
// The message box the desktop shows after one file's run, or empty for
// none (a converted file, a decline, a cancel, and the refusals said in the
// feedback line).
std::string BoxText(const convert::JobResult& result, const std::string& input,
                    const std::string& output, int languageBase);
// Text `id` + `languageBase` with its "%s" replaced by `name`, its "%o" by
// `where`, its "%r" by `rest` (each once) and each "%d" by the next of
// `numbers`; nothing else in the text is read.
std::string FillParts(int id, int languageBase, const std::string& name, const std::string& where,
                      const std::string& rest, std::initializer_list<int64_t> numbers = {});

}  // namespace texts
