// What every command of clipmill-cli shares: its exit codes, how it names a
// file and prefixes its messages, its help, and the options it reads. Each
// command lives in a file of its own (convert_command.cpp, map_command.cpp,
// ...) and is started by RunCommandLine (commands.h).
//
// Messages go to standard error, one line each, after "clipmill-cli: ";
// results go to standard output. Text for a terminal passes through
// ForTerminal (terminal_text.h); JSON lines do not.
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
// The OUTPUT name that means standard output (map only).
constexpr char kStandardOutputName[] = "-";

// `name` in single quotes, as every message names a file.
std::string Quoted(const std::string& name);
// Prints "clipmill-cli: MESSAGE" and a line break on standard error.
void PrintMessage(const std::string& message);
// Prints `text` on standard output as it is, converted for the terminal.
void PrintOut(const std::string& text);
// PrintMessage, then kExitFailed.
int Fail(const std::string& message);
// Prints "clipmill-cli: MESSAGE" and one line pointing at the help of
// `command` ("map"; empty for the program's own help); kExitUsage.
int UsageError(const std::string& message, const std::string& command);
// Prints help text `helpId` (texts::kHelp...) in the language of
// `languageBase` on standard output.
void PrintHelp(int helpId, int languageBase);
// The exit status of a run that `signalNumber` ended (0: Esc): 128 + its
// number, as a shell reports a program that the signal killed.
int CancelledStatus(int signalNumber);

// The options the commands share, taken out of their arguments.
struct Options {
  std::optional<bool> answer;  // --yes or --no
  int languageBase = 0;        // --lang, else the locale's
  bool inPlace = false;
  std::optional<std::string> outputDir;
  unsigned jobs = 0;                // --jobs; 0: one per processor
  bool json = false;                // --json: results as JSON Lines on standard output
  bool quiet = false;               // -q, --quiet: only errors and results
  bool verbose = false;             // -v, --verbose: details
  bool keepExisting = false;        // --no-clobber, --skip-existing: an existing output is skipped
  std::optional<std::string> like;  // --like REFERENCE (repair): headers for clips that lost theirs
};

// Each running conversion holds a few MiB of buffers.
constexpr unsigned kMaxJobs = 256;

// Takes the options out of `args`, leaving the other arguments (the names)
// in order; everything after "--" is a name. Returns an error text for a bad
// option, else empty.
std::string TakeOptions(std::vector<std::string>* args, Options* options);
// How every command begins: answers --help (or -h, before any "--") with
// help text `helpId` in the language asked for, then takes the options out
// of `args`. The exit status when the command is done already (its help
// shown, or a bad option reported for `command`), else none.
std::optional<int> StartCommand(std::vector<std::string>* args, const std::string& command,
                                int helpId, Options* options);

}  // namespace cli
