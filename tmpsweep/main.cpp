// tmpsweep: run after an installation (see sweep.h). It ignores its command
// line, shows nothing and always exits with 0; only --help and --version are
// answered (on standard output) instead of sweeping.
#include <cstdio>
#include <cstring>

#include "clipmill_version.h"
#include "tmpsweep/sweep.h"

namespace {

constexpr char kUsage[] =
    "usage: tmpsweep\n"
    "       tmpsweep --help | --version\n"
    "\n"
    "Run after an installation: gives the saved installation source path back to the\n"
    "Setup key of the settings store, then empties and removes the setup's temporary\n"
    "folder, one level deep. Shows nothing, ignores its other arguments and exits\n"
    "with 0.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(CLIPMILL_VERSION_LINE("tmpsweep"), stdout);
      return 0;
    }
  }
  tmpsweep::Sweep();
  return 0;
}
