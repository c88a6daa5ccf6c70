// The desktop program's command line, read before the toolkit starts, so that
// --help, --version and a wrong option are answered without a display.
//
//   clipmill [OPTIONS] [--] [INPUT [OUTPUT]]
//
// File names and "/x" switches pass on to the main dialog, which places them
// (MainDialog: a switch is ignored but takes a position); the toolkit's own
// options (-platform NAME, -style NAME, ...) pass on to the toolkit, which
// takes them out. Any other argument beginning with '-' is a usage error.
// "--" ends the options: what follows it is for the dialog alone.
#pragma once

#include <string>
#include <vector>

namespace ui {

// What `clipmill --help` prints.
extern const char kCommandLineUsage[];

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::string message;  // kUsageError: what is wrong, in one line
  // kRun: how many arguments (after the program's name) go to the toolkit;
  // the ones after them ("--" and on) go to the dialog alone.
  size_t toolkitCount = 0;
};

// Reads `args`, the arguments after the program's name.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

}  // namespace ui
