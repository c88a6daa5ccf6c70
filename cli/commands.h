// The commands of clipmill-cli, the converter for terminals and scripts, one
// file each: convert and repair (convert_command.cpp), map, check, classify
// and info. Each takes its arguments after the command's name and returns
// the exit status (command.h).
#pragma once

#include <string>
#include <vector>

namespace cli {

// Runs the command line `args` (without the program's name); returns the
// exit status.
int RunCommandLine(std::vector<std::string> args);

int RunConvert(std::vector<std::string> args);
int RunRepair(std::vector<std::string> args);
int RunMap(std::vector<std::string> args);
int RunCheck(std::vector<std::string> args);
int RunClassify(std::vector<std::string> args);
int RunInfo(std::vector<std::string> args);

}  // namespace cli
