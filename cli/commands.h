// The commands of clipmill-cli, the converter for terminals and scripts:
// convert, map, classify and info. Messages go to standard error, results to
// standard output.
//
// Exit codes: 0 done, 1 refused, declined or failed (a one-line message names
// the file and the cause), 2 usage error, 130 cancelled (128 + the signal's
// number for SIGTERM and SIGHUP).
#pragma once

#include <string>
#include <vector>

namespace cli {

// Runs the command line `args` (without the program's name); returns the
// exit status.
int RunCommandLine(std::vector<std::string> args);

}  // namespace cli
