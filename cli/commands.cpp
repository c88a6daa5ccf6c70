/*
 * Dispatches a whole command line: it picks out the command name, answers the program's own help
 * and version, and passes the rest to the Run function of the named command. Options written
 * before the name are gathered and put in front of that command's arguments.
 */
#include "cli/commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_host.h"
#include "cli/command.h"
#include "clipmill_version.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// The options that take the next argument as their value.
bool TakesValue(const std::string& option) {
  return option == "--lang" || option == "--jobs" || option == "--output-dir";
}

}  // namespace

int RunCommandLine(std::vector<std::string> args) {
  // Options before the command belong to it: they are moved after its name.
  std::vector<std::string> leading;
  size_t at = 0;
  // Only the separate "NAME VALUE" form is handled here; for "--lang GER map a.clip" leading gets
  // --lang and GER, and map becomes the command.
  while (at < args.size() && args[at].size() > 1 && args[at][0] == '-' && args[at] != "--" &&
         args[at] != "--help" && args[at] != "-h" && args[at] != "--version") {
    leading.push_back(args[at]);
    if (TakesValue(args[at]) && at + 1 < args.size()) leading.push_back(args[++at]);
    ++at;
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(at));
  if (args.empty()) return UsageError("no command given", "");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    Options options;
    // The leading options are still checked, so "--lang GER --help" shows the program help in that
    // language, and an unknown option there is a usage error.
    const std::string bad = TakeOptions(&leading, &options);
    if (!bad.empty()) return UsageError(bad, "");
    PrintHelp(texts::kHelpProgram, options.languageBase);
    return kExitOk;
  }
  if (command == "--version") {
    std::fputs(CLIPMILL_VERSION_LINE("clipmill-cli"), stdout);
    return kExitOk;
  }
  args.insert(args.begin(), leading.begin(), leading.end());
  if (command == "map") return RunMap(args);
  if (command == "convert") return RunConvert(args);
  if (command == "repair") return RunRepair(args);
  if (command == "check") return RunCheck(args);
  if (command == "classify") return RunClassify(args);
  if (command == "info") return RunInfo(args);
  return UsageError("unknown command " + Quoted(command), "");
}

}  // namespace cli
