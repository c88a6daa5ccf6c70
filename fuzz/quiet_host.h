// A job host for fuzz targets: words every question as its argument alone
// and answers it with `answer`.
#pragma once

#include <string>

#include "convert/conversion_job.h"

namespace fuzz {

class QuietHost : public convert::JobHost {
 public:
  bool answer = false;
  const char* LoadString(int) override { return "%s"; }
  bool AskYesNo(const std::string&) override { return answer; }
};

}  // namespace fuzz
