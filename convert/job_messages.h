// The string-table identifiers of the conversion job's questions, in
// English; the job's host adds its language base. The string table (texts/)
// holds their words in every language under these numbers.
#pragma once

#include <string>

namespace convert {

enum JobMessage : int {
  kMessageNotQx62 = 220,        // "%s" has not the board's flavour
  kMessageNotQx63 = 221,        // "%s" has not the standard flavour
  kMessageConvertAnyway = 224,  // the question after 220 or 221
};

// `text` with its "%s" (the texts hold at most one, and no other
// conversion) replaced by `name`; other text is kept as it stands.
std::string WithName(const char* text, const std::string& name);

}  // namespace convert
