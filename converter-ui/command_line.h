// The desktop program's command line, read before the toolkit starts, so that
// --help, --version and a wrong option are answered without a display.
//
//   clipmill [OPTIONS] [--] [INPUT [OUTPUT]]
//
// The toolkit's own options (-platform NAME, -style NAME, ...) pass on to the
// toolkit, which takes them out; file names and "-x" or "/x" switches pass on
// to the main dialog, which places them (a switch is ignored but takes a
// position), as the program has always taken them. "--" ends the options:
// what follows it is for the dialog alone.
#pragma once

#include <string>
#include <vector>

namespace ui {

// What `clipmill --help` prints.
extern const char kCommandLineUsage[];

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion };
  Action action = Action::kRun;
  // kRun: how many arguments (after the program's name) go to the toolkit;
  // the ones after them ("--" and on) go to the dialog alone.
  size_t toolkitCount = 0;
};

// Reads `args`, the arguments after the program's name.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

}  // namespace ui
