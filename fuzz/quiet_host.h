// A job host for fuzz targets: shows nothing, words every message as its
// argument alone, and answers each question with `answer`.
#pragma once

#include <string>

#include "convert/conversion_job.h"

namespace fuzz {

class QuietHost : public convert::JobHost {
 public:
  bool answer = false;
  const char* LoadString(int) override { return "%s"; }
  void ShowError(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return answer; }
};

}  // namespace fuzz
