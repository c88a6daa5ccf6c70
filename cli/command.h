// What every command of clipmill-cli shares: its exit codes, how it names a
// file and prefixes its messages, and the options it reads. Each command
// lives in a file of its own (convert_command.cpp, map_command.cpp, ...) and
// is started by RunCommandLine (commands.h).
//
// Messages go to standard error, one line each, after "clipmill-cli: ";
// results go to standard output.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

constexpr int kExitOk = 0;           // done
constexpr int kExitFailed = 1;       // refused, declined or failed: a line says why
constexpr int kExitUsage = 2;        // the command line is wrong
constexpr int kExitCancelled = 130;  // Esc or Ctrl-C; 128 + the number for other signals

constexpr char kProgramName[] = "clipmill-cli";

// `name` in single quotes, as every message names a file.
std::string Quoted(const std::string& name);
// Prints "clipmill-cli: MESSAGE" and a line break on standard error.
void PrintMessage(const std::string& message);
// PrintMessage, then kExitFailed.
int Fail(const std::string& message);
// PrintMessage, a blank line and `usage`; kExitUsage.
int UsageError(const std::string& message, const char* usage);
// True when `args` ask for the command's help (--help or -h); prints
// `usage` on standard output then.
bool ShowHelp(const std::vector<std::string>& args, const char* usage);
// The exit status of a run that `signalNumber` ended (0: Esc): 128 + its
// number, as a shell reports a program that the signal killed.
int CancelledStatus(int signalNumber);

// The options the commands share, taken out of their arguments.
struct Options {
  std::optional<bool> answer;  // --yes or --no
  int languageBase = 0;        // --lang, else the locale's
  bool inPlace = false;
  std::optional<std::string> outputDir;
  unsigned jobs = 0;  // --jobs; 0: one per processor
  bool verbose = false;
};

// Each running conversion holds a few MiB of buffers.
constexpr unsigned kMaxJobs = 256;

// Takes the options out of `args`, leaving the other arguments in order;
// returns an error text for a bad one, else empty.
std::string TakeOptions(std::vector<std::string>* args, Options* options);
// How every command with options begins: answers --help with `usage`, then
// takes the options out of `args`. The exit status when the command is done
// already (its help shown, or a bad option), else none.
std::optional<int> StartCommand(std::vector<std::string>* args, const char* usage,
                                Options* options);

}  // namespace cli
