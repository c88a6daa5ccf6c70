// The words clipmill-cli uses for how a run of the conversion job ended, one
// copy for a single run (map, convert) and for each file of a batch. The
// failure's own line comes from the string table in the chosen language.
#pragma once

#include <string>

#include "convert/conversion_job.h"

namespace cli {

// Why a run wrote nothing (refused, declined or failed): `shown` is the
// message or the question (with its answer) that the job showed, if the
// caller has not printed it; otherwise the failure's line, else "refused".
// Empty for a run that wrote its output or was cancelled.
std::string NotDoneCause(const convert::JobResult& result, const std::string& shown,
                         const std::string& input, const std::string& output, int languageBase);
// "ends early, at byte N" and what the output holds then (kInputEndedEarly).
std::string EndedEarlyText(const convert::JobResult& result, bool mapCommand);

}  // namespace cli
