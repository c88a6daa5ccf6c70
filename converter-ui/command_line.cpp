#include "converter-ui/command_line.h"

#include <algorithm>
#include <string_view>

namespace ui {
namespace {

// The toolkit's own options, without their leading '-' (the toolkit takes
// "--name" as "-name" too): those that take the next argument as their
// value, those that stand alone, and those written "-name=VALUE".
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
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "nograb",
                                              "dograb",  "sync",        "testability"};
constexpr std::string_view kToolkitOptionsWithEquals[] = {
    "style=", "stylesheet=", "qmljsdebugger="};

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
    "options, such as -platform NAME and -style NAME, are taken too.\n"
    "Exit status: 0 when the window is closed, 2 usage error.\n";

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      line.toolkitCount = i;
      return line;
    }
    if (arg == "--help" || arg == "-h") return {CommandLine::Action::kHelp, "", 0};
    if (arg == "--version") return {CommandLine::Action::kVersion, "", 0};
    if (arg.size() < 2 || arg[0] != '-') continue;  // a name, or "-"
    std::string_view name(arg);
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    if (Contains(kToolkitOptionsWithValue, name)) {
      ++i;  // its value, whatever it looks like
      continue;
    }
    if (Contains(kToolkitFlags, name)) continue;
    const size_t equals = name.find('=');
    if (equals != std::string_view::npos &&
        Contains(kToolkitOptionsWithEquals, name.substr(0, equals + 1)))
      continue;
    return {CommandLine::Action::kUsageError, "unknown option '" + arg + "'", 0};
  }
  line.toolkitCount = args.size();
  return line;
}

}  // namespace ui
