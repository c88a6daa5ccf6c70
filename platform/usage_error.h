// How the suite's programs answer a command line they cannot run: one line
// naming the fault, one pointing at --help, and exit status 2. Every program
// but clipmill-cli (which words its own) prints through here.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// The exit status of a wrong command line.
constexpr int kExitUsage = 2;

// Prints "PROGRAM: MESSAGE" and "Try 'PROGRAM --help' for more information."
// on `err`; returns kExitUsage.
inline int UsageError(const char* program, const std::string& message, std::FILE* err = stderr) {
  std::fprintf(err, "%s: %s\nTry '%s --help' for more information.\n", program, message.c_str(),
               program);
  return kExitUsage;
}

}  // namespace platform
