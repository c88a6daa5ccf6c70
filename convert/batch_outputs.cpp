/*
 * Plans where each input of a batch is written and which inputs would write the same place.
 * PlanBatch records each input's size (0 unless it is a regular file), then picks its output: the
 * single named output, the input itself when working in place, or a name in the output directory
 * from BatchOutputName. Clashes are index pairs, the earlier input first.
 */
#include "convert/batch_outputs.h"

#include <sys/stat.h>

#include <map>
#include <utility>

namespace convert {

std::string BatchOutputName(const std::string& dir, const std::string& input, bool textMode) {
  const size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  // A name with no file part gives an empty output, which the plan keeps but never checks for
  // clashes.
  if (name.empty() || name == "." || name == "..") return "";
  if (textMode) {
    const size_t dot = name.find_last_of('.');
    // dot > 0 keeps a leading-dot name whole: ".profile" becomes ".profile.txt", while "clip.avi"
    // becomes "clip.txt".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += ".txt";
  }
  return dir + (dir.ends_with('/') ? "" : "/") + name;
}

BatchPlan PlanBatch(const std::vector<std::string>& inputs,
                    const std::optional<std::string>& output, bool inPlace,
                    const std::string& outputDir, bool textMode) {
  BatchPlan plan;
  std::map<std::string, size_t> byOutput;
  std::map<std::pair<dev_t, ino_t>, size_t> byFile;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    struct stat st {};
    const bool exists = stat(input.c_str(), &st) == 0;
    plan.sizes.push_back(exists && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0);
    if (output) {
      plan.outputs.push_back(*output);
      continue;
    }
    if (inPlace) {
      plan.outputs.push_back(input);
      if (!exists) continue;
      // In place, inputs are compared by device and inode, so two paths to one file are caught.
      // Inputs that do not exist skip this check.
      const auto [at, added] = byFile.emplace(std::make_pair(st.st_dev, st.st_ino), i);
      if (!added) plan.clashes.push_back({at->second, i});
      continue;
    }
    plan.outputs.push_back(BatchOutputName(outputDir, input, textMode));
    if (plan.outputs.back().empty()) continue;
    const auto [at, added] = byOutput.emplace(plan.outputs.back(), i);
    if (!added) plan.clashes.push_back({at->second, i});
  }
  return plan;
}

}  // namespace convert
