// The kovoreg command line: reads and writes the suite's settings store, for
// people and installers.
//
//   kovoreg query KEY [/v NAME | /ve]
//   kovoreg add KEY [/v NAME | /ve] [/t REG_SZ|REG_DWORD|REG_BINARY] [/d DATA]
//   kovoreg delete KEY [/v NAME | /ve]
//   kovoreg export KEY FILE
//   kovoreg import FILE
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kovoreg {

// Runs the command `args` (without the program's name), writing what it
// shows to `out` and its messages to `err`. Returns the exit status: 0 on
// success, 1 on any error.
int RunCommand(std::vector<std::string> args, std::FILE* out, std::FILE* err);

}  // namespace kovoreg
