// clipmill-cli convert and repair: a conversion mode (the repair is one) from
// INPUT to OUTPUT, in place, or of many files into a folder. Every form runs
// through the batch driver, a single INPUT OUTPUT as a batch of one.
#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "convert/conversion_mode.h"
#include "convert/reference_headers.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// Runs `mode` on `names` (INPUT OUTPUT, --in-place INPUT..., --output-dir DIR
// INPUT...): convert and repair alike; `command` names it.
int RunConversion(const convert::ModeInfo& mode, std::vector<std::string> names,
                  const Options& options, const std::string& command,
                  const convert::ReferenceHeaders* headers = nullptr) {
  if (options.inPlace && options.outputDir) {
    return UsageError("--in-place and --output-dir exclude each other", command);
  }
  if (options.inPlace && mode.writesText) {
    return UsageError("mode 5 writes a text map and never replaces its input; give an OUTPUT",
                      command);
  }
  if (options.inPlace && options.keepExisting) {
    return UsageError("--in-place replaces its input; it takes no --no-clobber or --skip-existing",
                      command);
  }
  BatchRequest request;
  request.command = command;
  request.json = options.json;
  request.quiet = options.quiet;
  request.verbose = options.verbose;
  request.keepExisting = options.keepExisting;
  request.mode = mode.number();
  request.inPlace = options.inPlace;
  request.jobs = options.jobs;
  request.languageBase = options.languageBase;
  request.answer = options.answer;
  request.headers = headers;
  if (options.outputDir || options.inPlace) {
    if (names.empty()) {
      return UsageError(
          options.inPlace ? "--in-place takes INPUT..." : "--output-dir takes INPUT...", command);
    }
    request.outputDir = options.outputDir.value_or("");
  } else {
    if (names.size() != 2) {
      return UsageError(names.size() > 2 ? "several inputs need --output-dir DIR or --in-place"
                                         : "INPUT and OUTPUT are needed",
                        command);
    }
    if (names[1] == kStandardOutputName) {
      return UsageError(
          command +
              " cannot write to standard output ('-'): it goes back to fix what it wrote; "
              "name a file",
          command);
    }
    request.output = names[1];
    names.pop_back();
  }
  request.inputs = names;
  return RunBatch(request);
}

}  // namespace

int RunConvert(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done =
          StartCommand(&args, "convert", texts::kHelpConvert, &options)) {
    return *done;
  }
  if (args.empty()) return UsageError("convert takes MODE, INPUT and OUTPUT", "convert");
  const convert::ModeInfo* mode = convert::FindMode(args[0]);
  if (!mode) return UsageError("unknown mode " + Quoted(args[0]), "convert");
  args.erase(args.begin());
  return RunConversion(*mode, args, options, "convert");
}

int RunRepair(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, "repair", texts::kHelpRepair, &options)) {
    return *done;
  }
  if (!options.like) return RunConversion(convert::kRepairMode, args, options, "repair");
  // Read once, before any file: a reference that cannot lend its headers
  // stops the command.
  convert::ReferenceHeaders headers;
  if (!headers.Load(*options.like)) {
    return Fail(
        texts::ReferenceUnusableLine(*options.like, headers.openError(), options.languageBase));
  }
  return RunConversion(convert::kRepairMode, args, options, "repair", &headers);
}

}  // namespace cli
