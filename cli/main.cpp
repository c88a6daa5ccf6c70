// clipmill-cli: the converter for terminals and scripts (see commands.h).
#include <csignal>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "convert/picture_decode_check.h"

int main(int argc, char** argv) {
  // A file-size limit fails the write that passes it (EFBIG) instead of
  // killing the process, so the run ends as a failure that removes its
  // temporary file and says why.
  std::signal(SIGXFSZ, SIG_IGN);
  convert::KeepPictureMemoryInHeap();
  return cli::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
