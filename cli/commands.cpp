#include "cli/commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "clipmill_version.h"

namespace cli {
namespace {

constexpr char kUsage[] =
    "usage: clipmill-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  convert MODE INPUT OUTPUT      convert a Motion-JPEG AVI file (see convert --help)\n"
    "  convert MODE --in-place INPUT...          convert files in place\n"
    "  convert MODE --output-dir DIR INPUT...    convert files into DIR\n"
    "  map INPUT OUTPUT               write the text map of an AVI or WAVE file\n"
    "  map --output-dir DIR INPUT...  write the text maps of files into DIR\n"
    "  classify INPUT                 print the file's classification word\n"
    "  info INPUT...                  show what the files' headers say\n"
    "  check INPUT...                 say whether files are sound, and what is damaged\n"
    "  repair INPUT OUTPUT            rescue a damaged clip (see repair --help)\n"
    "\n"
    "Run 'clipmill-cli COMMAND --help' for the details of a command;\n"
    "'clipmill-cli --version' prints the version.\n"
    "Exit status: 0 done, 1 refused, declined or failed, 2 usage error, 130 cancelled.\n";

}  // namespace

int RunCommandLine(std::vector<std::string> args) {
  if (args.empty()) return UsageError("no command given", kUsage);
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::fputs(CLIPMILL_VERSION_LINE("clipmill-cli"), stdout);
    return kExitOk;
  }
  if (command == "map") return RunMap(args);
  if (command == "convert") return RunConvert(args);
  if (command == "repair") return RunRepair(args);
  if (command == "check") return RunCheck(args);
  if (command == "classify") return RunClassify(args);
  if (command == "info") return RunInfo(args);
  return UsageError("unknown command " + Quoted(command), kUsage);
}

}  // namespace cli
