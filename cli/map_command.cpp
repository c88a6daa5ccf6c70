// clipmill-cli map: the text map of one file, or of many into a folder.
#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "convert/conversion_mode.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// What OUTPUT '-' is written through: the process's own standard output,
// which the output file takes as a descriptor and never renames over.
constexpr char kStandardOutputDevice[] = "/dev/stdout";

}  // namespace

int RunMap(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, "map", texts::kHelpMap, &options)) {
    return *done;
  }
  if (options.inPlace || options.answer) {
    return UsageError("map takes no --in-place, --yes or --no", "map");
  }
  BatchRequest request;
  request.command = "map";
  request.mode = convert::TextMode().number();
  request.mapCommand = true;
  request.jobs = options.jobs;
  request.languageBase = options.languageBase;
  request.json = options.json;
  request.quiet = options.quiet;
  request.verbose = options.verbose;
  request.keepExisting = options.keepExisting;
  if (options.outputDir) {
    if (args.empty()) return UsageError("map --output-dir takes INPUT...", "map");
    request.outputDir = *options.outputDir;
  } else {
    if (args.size() != 2) return UsageError("map takes INPUT and OUTPUT", "map");
    std::string output = args[1];
    if (output == kStandardOutputName) {
      if (options.json) {
        return UsageError("map to standard output ('-') takes no --json: both would go there",
                          "map");
      }
      output = kStandardOutputDevice;
    }
    request.output = output;
    args.pop_back();
  }
  request.inputs = args;
  return RunBatch(request);
}

}  // namespace cli
