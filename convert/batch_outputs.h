// Where each file of a batch is written, and which files cannot run in one
// batch: the rules that clipmill-cli's batches and the desktop program's
// queue share. Only names and file identities are looked at; nothing is
// opened or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace convert {

// The output of `input` in folder `dir`: its file name, with its extension
// made ".txt" for a text map (`textMode`); empty when `input` names no file
// (ends in a slash), which its job refuses as an input.
std::string BatchOutputName(const std::string& dir, const std::string& input, bool textMode);

// Two inputs of a batch that would spoil each other's work: both name one
// file (in place), or both would be written to one output.
struct OutputClash {
  size_t first;   // the earlier input's index
  size_t second;  // the later input's index
};

struct BatchPlan {
  std::vector<std::string> outputs;  // one per input; empty where the input names no file
  std::vector<uint64_t> sizes;       // each input's size; 0 where it is no regular file
  std::vector<OutputClash> clashes;  // in the order of the later inputs
};

// Plans a batch: every input into `output` when one is named, else each input
// in place (`inPlace`), else into `outputDir` under its own name.
BatchPlan PlanBatch(const std::vector<std::string>& inputs,
                    const std::optional<std::string>& output, bool inPlace,
                    const std::string& outputDir, bool textMode);

}  // namespace convert
