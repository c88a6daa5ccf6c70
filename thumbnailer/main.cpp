// clipmill-thumbnailer: the thumbnail of a clip for file managers, run as
// the freedesktop thumbnailer entry clipmill.thumbnailer says
// (clipmill-thumbnailer -s SIZE INPUT OUTPUT.png). See thumbnail.h.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clipmill_version.h"
#include "platform/usage_error.h"
#include "thumbnailer/thumbnail.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr char kProgramName[] = "clipmill-thumbnailer";

constexpr char kUsage[] =
    "usage: clipmill-thumbnailer [-s SIZE] INPUT OUTPUT\n"
    "\n"
    "Writes the first frame of the Motion-JPEG AVI clip INPUT, its two fields woven\n"
    "as clipmill shows them, as a PNG image to OUTPUT, scaled down so that its larger\n"
    "side is at most SIZE pixels (default 256; a smaller frame keeps its size).\n"
    "OUTPUT is written beside its name and put in place only when complete.\n"
    "\n"
    "  -s, --size SIZE   the largest side in pixels, 1 to 16384\n"
    "  --help            show this help\n"
    "  --version         print the version\n"
    "\n"
    "Exit status: 0 written, 1 no picture or not written (a line says why),\n"
    "2 usage error.\n";

int UsageError(const std::string& message) {
  return platform::UsageError(kProgramName, message);
}

// SIZE as a number of pixels, or 0 when it is not one in range.
int ParseSize(const std::string& text) {
  // Only digits and at most six of them, so atoi cannot overflow (999999 fits an int) and signs,
  // spaces or "12x" give 0; an empty text gives 0, and "0" itself parses to 0, which the caller
  // also rejects.
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int size = std::atoi(text.c_str());
  return size <= thumbnailer::kLargestSize ? size : 0;
}

int Run(const std::vector<std::string>& args) {
  int size = thumbnailer::kDefaultSize;
  std::vector<std::string> names;
  // Cleared by "--": from then on every argument is a name, even one that starts with a dash.
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage, stdout);
      return kExitOk;
    } else if (options && arg == "--version") {
      std::fputs(CLIPMILL_VERSION_LINE("clipmill-thumbnailer"), stdout);
      return kExitOk;
    } else if (options && (arg == "-s" || arg == "--size" || arg.starts_with("--size=") ||
                           (arg.starts_with("-s") && arg.size() > 2))) {
      std::string value;
      if (arg == "-s" || arg == "--size") {
        // A bare "-s" or "--size" as the last argument has no value to take.
        if (i + 1 >= args.size()) return UsageError("option '" + arg + "' needs a SIZE");
        value = args[++i];
      } else {
        // The value starts after "-s" or "--size=": "-s16" gives "16" and "--size=32" gives "32";
        // "--size=" alone gives an empty text that ParseSize rejects.
        value = arg.substr(arg[1] == 's' ? 2 : 7);
      }
      // A later size option replaces an earlier one.
      size = ParseSize(value);
      if (size == 0) {
        return UsageError("SIZE must be a number of pixels from 1 to " +
                          std::to_string(thumbnailer::kLargestSize) + ", not '" + value + "'");
      }
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option '" + arg + "'");
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() < 2) return UsageError("an INPUT and an OUTPUT are needed");
  // Exactly two names are taken, and the first one beyond them is reported.
  if (names.size() > 2) return UsageError("too many names: '" + names[2] + "'");
  // An empty result means the PNG was written; anything else is a one-line reason, printed after
  // the program name.
  const std::string problem = thumbnailer::WriteThumbnail(names[0], names[1], size);
  if (problem.empty()) return kExitOk;
  std::fprintf(stderr, "%s: %s\n", kProgramName, problem.c_str());
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit fails the write that passes it (EFBIG) instead of
  // killing the process, so the temporary file is removed.
  std::signal(SIGXFSZ, SIG_IGN);
  // argv[0] is left out, so Run sees only the arguments.
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
