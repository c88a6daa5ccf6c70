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

#include <functional>
#include <optional>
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

// The names the main dialog takes from the arguments it is given.
struct DialogNames {
  std::optional<std::string> input;   // position 0, unless a switch holds it
  std::optional<std::string> output;  // position 1, likewise
};

// Places `args`: switches ("-x", or "/x" as long as it is no path) are
// ignored but take a position; position 0 is the input, 1 the output.
// Absolute paths start with "/", so a "/" argument with no further "/" is a
// file name when `exists` says such a file is there. "--" takes no position
// and ends the switches: what follows are names.
DialogNames PlaceDialogNames(const std::vector<std::string>& args,
                             const std::function<bool(const std::string&)>& exists);

}  // namespace ui
