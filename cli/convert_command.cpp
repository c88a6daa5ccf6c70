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

namespace cli {
namespace {

constexpr char kConvertUsage[] =
    "usage: clipmill-cli convert [--yes|--no] [--lang ENG|GER|FRE] MODE INPUT OUTPUT\n"
    "       clipmill-cli convert [--yes|--no] [--lang ENG|GER|FRE] MODE --in-place INPUT\n"
    "       clipmill-cli convert [OPTIONS] [--jobs N] MODE --output-dir DIR INPUT...\n"
    "       clipmill-cli convert [OPTIONS] [--jobs N] MODE --in-place INPUT...\n"
    "\n"
    "Modes (number or name):\n"
    "  0  qx62-to-avi         AVIQX62 -> AVI: board flavour to standard AVI\n"
    "  1  qx62-to-avi-still   the same, each frame from its own fields (stills)\n"
    "  2  avi-to-qx62         AVI -> AVIQX62: standard AVI to the board flavour\n"
    "  3  avi-to-qx62-still   the same, stills\n"
    "  4  avi-to-avi-still    each frame's first field twice (stills)\n"
    "  5  avi-to-txt          the text map (as 'map'); never replaces its input\n"
    "\n"
    "The output is written beside OUTPUT under a temporary name and put in place\n"
    "only when the conversion is complete; --in-place replaces INPUT that way.\n"
    "A question about the input is answered by --yes or --no; without either it\n"
    "is asked on the terminal, or answered No when there is none. --lang picks the\n"
    "language of the messages (default: from LC_ALL, LC_MESSAGES or LANG).\n"
    "Releasing Esc, Ctrl-C, SIGTERM or SIGHUP cancels; nothing is written then\n"
    "(exit status 130, 143 or 129).\n"
    "\n"
    "Many files: --output-dir converts each INPUT into DIR under its own file name\n"
    "(.txt for mode 5); --in-place replaces each INPUT. --jobs N runs N conversions\n"
    "at once (default: one per processor). Each file is judged on its own: one line\n"
    "reports each file (a refused, declined or failed one with the cause) and the\n"
    "others go on; a last line counts them. On a terminal one more line shows the\n"
    "whole batch: files and bytes done, rate and time left. Without --yes or --no,\n"
    "questions are asked on the terminal one at a time, or answered No without one.\n"
    "Inputs that would have the same output are refused before anything is written;\n"
    "an input that would be its own output (one in DIR) is refused on its own.\n"
    "A cancel stops every running conversion, writes nothing of them and names the\n"
    "files that were finished.\n"
    "\n"
    "Exit status: 0 done (every file), 1 refused, declined or failed (any file),\n"
    "2 usage error, 130 cancelled.\n";

constexpr char kRepairUsage[] =
    "usage: clipmill-cli repair [--lang ENG|GER|FRE] INPUT OUTPUT\n"
    "       clipmill-cli repair [--lang ENG|GER|FRE] --in-place INPUT...\n"
    "       clipmill-cli repair [OPTIONS] [--jobs N] --output-dir DIR INPUT...\n"
    "\n"
    "Rescues a damaged Motion-JPEG AVI file: a capture that died before it fixed\n"
    "its sizes, a lost disk block, garbage between chunks, sizes that cannot be\n"
    "true. Every chunk that can be found is kept, byte for byte, in the input's\n"
    "flavour; the chunk sizes, the header counts and the index (the OpenDML\n"
    "indexes past 4 GiB) are rebuilt, so that players seek in the output. One\n"
    "line says what was recovered and what was skipped.\n"
    "\n"
    "The output is written as convert writes it: beside OUTPUT under a temporary\n"
    "name and put in place when complete; --in-place replaces INPUT only then.\n"
    "\n"
    "Exit status: 0 the input was sound (written unchanged in its chunks), 1 it was\n"
    "damaged and what could be kept was written, or it failed; 2 usage error,\n"
    "130 cancelled.\n";
// Runs `mode` on `names` (INPUT OUTPUT, --in-place INPUT..., --output-dir DIR
// INPUT...): convert and repair alike.
int RunConversion(const convert::ModeInfo& mode, std::vector<std::string> names,
                  const Options& options, const char* usage) {
  if (options.inPlace && options.outputDir) {
    return UsageError("--in-place and --output-dir exclude each other", usage);
  }
  if (options.inPlace && mode.writesText) {
    return UsageError("mode 5 writes a text map and never replaces its input; give an OUTPUT",
                      usage);
  }
  BatchRequest request;
  request.mode = mode.number();
  request.inPlace = options.inPlace;
  request.jobs = options.jobs;
  request.languageBase = options.languageBase;
  request.answer = options.answer;
  if (options.outputDir || options.inPlace) {
    if (names.empty()) {
      return UsageError(
          options.inPlace ? "--in-place takes INPUT..." : "--output-dir takes INPUT...", usage);
    }
    request.outputDir = options.outputDir.value_or("");
  } else {
    if (names.size() != 2) {
      return UsageError(names.size() > 2 ? "several inputs need --output-dir DIR or --in-place"
                                         : "INPUT and OUTPUT are needed",
                        usage);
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
  if (const std::optional<int> done = StartCommand(&args, kConvertUsage, &options)) return *done;
  if (args.empty()) return UsageError("convert takes MODE, INPUT and OUTPUT", kConvertUsage);
  const convert::ModeInfo* mode = convert::FindMode(args[0]);
  if (!mode) return UsageError("unknown mode " + Quoted(args[0]), kConvertUsage);
  args.erase(args.begin());
  return RunConversion(*mode, args, options, kConvertUsage);
}

int RunRepair(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, kRepairUsage, &options)) return *done;
  return RunConversion(convert::kRepairMode, args, options, kRepairUsage);
}

}  // namespace cli
