/*
 * Reads the program's arguments in two passes. ReadCommandLine runs before the toolkit starts: it
 * answers --help and --version, and it counts how many arguments the toolkit gets, stopping at
 * "--". PlaceDialogNames later maps the arguments to the dialog's input and output by position.
 * Switches take a position there, and the exists callback decides whether a single-segment "/x"
 * argument is a file or a switch.
 */
#include "converter-ui/command_line.h"

#include <algorithm>
#include <string_view>

namespace ui {
namespace {

// The toolkit's options that take the next argument as their value, without
// their leading '-' (the toolkit takes "--name" as "-name" too): that value
// is never read as --help or as a name.
constexpr std::string_view kToolkitOptionsWithValue[] = {"platform",
                                                         "platformpluginpath",
                                                         "platformtheme",
                                                         "plugin",
                                                         "qwindowgeometry",
                                                         "geometry",
                                                         "qwindowtitle",
                                                         "title",
                                                         "qwindowicon",
                                                         "icon",
                                                         "session",
                                                         "display",
                                                         "name",
                                                         "style",
                                                         "stylesheet",
                                                         "visual",
                                                         "cmap"};

// A linear search of a fixed table, exact and case-sensitive.
template <size_t N>
bool Contains(const std::string_view (&table)[N], std::string_view name) {
  return std::find(std::begin(table), std::end(table), name) != std::end(table);
}

}  // namespace

const char kCommandLineUsage[] =
    "usage: clipmill [--] [INPUT [OUTPUT]]\n"
    "       clipmill --help | --version\n"
    "\n"
    "Opens the converter's window with INPUT and OUTPUT in its fields. -- ends the\n"
    "options: an INPUT or OUTPUT after it may begin with '-'. The toolkit's own\n"
    "options, such as -platform NAME and -style NAME, are taken too; any other\n"
    "argument beginning with '-' or '/' is ignored but takes a file name's place.\n"
    "Exit status: 0 when the window is closed.\n";

// The first --help, -h or --version before "--" wins, even after an unknown option. Once "--" is
// seen, nothing after it is read.
CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // "--" and everything after it go to the dialog alone; for {"in.avi", "--", "--help"} the
      // count is 1 and --help is not answered.
      line.toolkitCount = i;
      return line;
    }
    // Help and version return a toolkit count of 0, since nothing is run.
    if (arg == "--help" || arg == "-h") return {CommandLine::Action::kHelp, 0};
    if (arg == "--version") return {CommandLine::Action::kVersion, 0};
    // Plain names and a lone "-" are passed through as they are.
    if (arg.size() < 2 || arg[0] != '-') continue;  // a name, or "-"
    std::string_view name(arg);
    // One or two dashes are stripped, so "-platform" and "--platform" match the same entry.
    // "-style=fusion" stays "style=fusion" and matches nothing, so it takes no value.
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    if (Contains(kToolkitOptionsWithValue, name)) {
      // The value is skipped unread: in {"-title", "--help"} the --help is the title, so the
      // result is kRun with 2. An option that comes last just ends the loop.
      ++i;  // its value, whatever it looks like
      continue;
    }
    // A toolkit flag, "-name=VALUE", or a switch of the dialog's own (ignored
    // there, but it takes a position).
  }
  line.toolkitCount = args.size();
  return line;
}

DialogNames PlaceDialogNames(const std::vector<std::string>& args,
                             const std::function<bool(const std::string&)>& exists) {
  DialogNames names;
  int position = 0;
  bool switchesEnded = false;
  for (const std::string& argument : args) {
    if (!switchesEnded && argument == "--") {
      switchesEnded = true;
      // Only the first "--" is dropped; a later "--" is taken as a name, because switchesEnded is
      // already set.
      continue;
    }
    // Any argument starting with '-', a lone "-" included, is a switch. A '/' argument is a switch
    // only when it has no second '/' and exists says no file of that name is there, so "/a/b" is
    // always a name.
    const bool isSwitch =
        !switchesEnded && (argument.starts_with('-') ||
                           (argument.starts_with('/') &&
                            argument.find('/', 1) == std::string::npos && !exists(argument)));
    // Switches still advance the position: {"-x", "out.avi"} leaves input unset and makes
    // "out.avi" the output. Arguments past position 1 are ignored.
    if (!isSwitch && position == 0) names.input = argument;
    if (!isSwitch && position == 1) names.output = argument;
    ++position;
  }
  return names;
}

}  // namespace ui
