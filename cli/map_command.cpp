// clipmill-cli map: the text map of one file, or of many into a folder.
#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "convert/conversion_mode.h"

namespace cli {
namespace {

constexpr char kMapUsage[] =
    "usage: clipmill-cli map INPUT OUTPUT\n"
    "       clipmill-cli map [--jobs N] --output-dir DIR INPUT...\n"
    "\n"
    "Writes a text map of the AVI or WAVE file INPUT to OUTPUT: every chunk with\n"
    "its offset and end, how the lists nest, the main and stream header values,\n"
    "a number for every video and audio chunk, the index entries, and one line\n"
    "per JPEG marker segment of every Motion-JPEG frame. Lines end in CR LF.\n"
    "\n"
    "The map is written beside OUTPUT under a temporary name and put in place\n"
    "when it is complete (into a FIFO or a device it is written straight).\n"
    "On a terminal a progress line (megabytes, rate, time left) shows on standard\n"
    "error; releasing Esc or pressing Ctrl-C stops after the current chunk and\n"
    "writes nothing.\n"
    "\n"
    "With --output-dir, the map of each INPUT goes into DIR under the INPUT's file\n"
    "name with the extension .txt; --jobs N writes N maps at once (default: one\n"
    "per processor). One line reports each file; inputs whose maps would have the\n"
    "same name are refused before anything is written.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error, 130 cancelled.\n";

}  // namespace

int RunMap(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, kMapUsage, &options)) return *done;
  if (options.inPlace || options.answer) {
    return UsageError("map takes no --in-place, --yes or --no", kMapUsage);
  }
  BatchRequest request;
  request.mode = convert::TextMode().number();
  request.mapCommand = true;
  request.jobs = options.jobs;
  request.languageBase = options.languageBase;
  if (options.outputDir) {
    if (args.empty()) return UsageError("map --output-dir takes INPUT...", kMapUsage);
    request.outputDir = *options.outputDir;
  } else {
    if (args.size() != 2) return UsageError("map takes INPUT and OUTPUT", kMapUsage);
    request.output = args[1];
    args.pop_back();
  }
  request.inputs = args;
  return RunBatch(request);
}

}  // namespace cli
