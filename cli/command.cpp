/*
 * Holds what the commands share at run time: printing of messages and results, exit statuses, help
 * lookup and parsing of the shared options. A command calls StartCommand first. It scans for
 * --help, then hands the arguments to TakeOptions, which fills an Options and leaves only the
 * names in the vector. TakeOptions tests each argument against the fixed flags in kFlags, then
 * against the value options through TakeValueOption. The first bad option comes back as text,
 * which StartCommand turns into a usage error.
 */
#include "cli/command.h"

#include <cstdio>

#include "cli/cli_host.h"
#include "cli/terminal_text.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// When args[*i] is option `name`, as "NAME VALUE" or "NAME=VALUE": takes its
// value (moving *i past it), or leaves `value` empty when there is none.
bool TakeValueOption(const std::vector<std::string>& args, size_t* i, const std::string& name,
                     std::optional<std::string>* value) {
  const std::string& arg = args[*i];
  if (arg == name) {
    // Only the separate form can lack a value: "NAME=" yields an empty string rather than none,
    // which is why callers also test for empty.
    if (*i + 1 < args.size()) *value = args[++*i];
    return true;
  }
  // A prefix test, since rfind from position 0 can match only at the start.
  if (arg.rfind(name + "=", 0) == 0) {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

// The options that stand for themselves, and what each sets.
struct Flag {
  const char* name;
  const char* shortName;
  void (*set)(Options*);
};
// Flags are applied in argument order, so of --yes and --no the later one wins.
constexpr Flag kFlags[] = {
    {"--yes", nullptr, [](Options* o) { o->answer = true; }},
    {"--no", nullptr, [](Options* o) { o->answer = false; }},
    {"--in-place", nullptr, [](Options* o) { o->inPlace = true; }},
    {"--json", nullptr, [](Options* o) { o->json = true; }},
    {"--quiet", "-q", [](Options* o) { o->quiet = true; }},
    {"--verbose", "-v", [](Options* o) { o->verbose = true; }},
    // One behaviour, two names: --skip-existing reads better for a batch.
    {"--no-clobber", nullptr, [](Options* o) { o->keepExisting = true; }},
    {"--skip-existing", nullptr, [](Options* o) { o->keepExisting = true; }},
};

constexpr char kEndOfOptions[] = "--";

}  // namespace

std::string Quoted(const std::string& name) {
  return "'" + name + "'";
}

void PrintMessage(const std::string& message) {
  const std::string line = ForTerminal(std::string(kProgramName) + ": " + message + "\n");
  std::fputs(line.c_str(), stderr);
}

void PrintOut(const std::string& text) {
  const std::string converted = ForTerminal(text);
  std::fwrite(converted.data(), 1, converted.size(), stdout);
}

int Fail(const std::string& message) {
  PrintMessage(message);
  return kExitFailed;
}

int UsageError(const std::string& message, const std::string& command) {
  PrintMessage(message);
  // For "map" the hint reads "Try 'clipmill-cli map --help'."; with no command it reads "Try
  // 'clipmill-cli --help'.".
  const std::string help = command.empty() ? "--help" : command + " --help";
  std::fputs(ForTerminal("Try '" + std::string(kProgramName) + " " + help + "'.\n").c_str(),
             stderr);
  return kExitUsage;
}

void PrintHelp(int helpId, int languageBase) {
  const char* text = texts::LoadString(helpId + languageBase);
  // When the chosen language lacks this text, the base id is tried; with neither, nothing is
  // printed.
  if (text == nullptr) text = texts::LoadString(helpId);
  PrintOut(text != nullptr ? text : "");
}

int CancelledStatus(int signalNumber) {
  // Signal 2 gives 130, the same status as Esc; signal 15 gives 143.
  return signalNumber != 0 ? 128 + signalNumber : kExitCancelled;
}

std::string TakeOptions(std::vector<std::string>* args, Options* options) {
  // Set before the loop, so a --lang anywhere in the arguments overrides the locale.
  options->languageBase = LanguageBaseFromLocale();
  std::vector<std::string> rest;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& arg = (*args)[i];
    if (arg == kEndOfOptions) {
      rest.insert(rest.end(), args->begin() + static_cast<std::ptrdiff_t>(i) + 1, args->end());
      break;
    }
    bool isFlag = false;
    for (const Flag& flag : kFlags) {
      if (arg == flag.name || (flag.shortName != nullptr && arg == flag.shortName)) {
        flag.set(options);
        isFlag = true;
      }
    }
    if (isFlag) continue;
    if (std::optional<std::string> name; TakeValueOption(*args, &i, "--lang", &name)) {
      if (!name) return "--lang needs ENG, GER or FRE";
      const std::optional<int> base = LanguageBaseFromName(*name);
      if (!base) return "unknown language " + Quoted(*name) + " (ENG, GER or FRE)";
      options->languageBase = *base;
    } else if (std::optional<std::string> dir; TakeValueOption(*args, &i, "--output-dir", &dir)) {
      if (!dir || dir->empty()) return "--output-dir needs a folder";
      options->outputDir = dir;
    } else if (std::optional<std::string> like; TakeValueOption(*args, &i, "--like", &like)) {
      if (!like || like->empty()) return "--like needs a reference clip";
      options->like = like;
    } else if (std::optional<std::string> jobs; TakeValueOption(*args, &i, "--jobs", &jobs)) {
      const std::string text = jobs.value_or("");
      // At most three digits keeps std::stoul from throwing or overflowing; "0", "999", "-4" and a
      // missing value all reach the error below.
      const bool digits = !text.empty() && text.size() <= 3 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
      const unsigned count = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
      if (count < 1 || count > kMaxJobs) {
        return "--jobs needs a number from 1 to " + std::to_string(kMaxJobs);
      }
      options->jobs = count;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + Quoted(arg);
    } else {
      rest.push_back(arg);  // a name; "-" among them
    }
  }
  // Checked after the loop, so the order of the two options makes no difference.
  if (options->quiet && options->verbose) return "--quiet and --verbose exclude each other";
  *args = rest;
  return "";
}

std::optional<int> StartCommand(std::vector<std::string>* args, const std::string& command,
                                int helpId, Options* options) {
  // --help wins over every other option, in the language that --lang asks
  // for when it names one.
  bool help = false;
  int languageBase = LanguageBaseFromLocale();
  // TakeValueOption moves i past a --lang value, so in "--lang --help" the --help is read as the
  // language name, not as help.
  for (size_t i = 0; i < args->size() && (*args)[i] != kEndOfOptions; ++i) {
    if ((*args)[i] == "--help" || (*args)[i] == "-h") help = true;
    std::optional<std::string> name;
    if (TakeValueOption(*args, &i, "--lang", &name) && name) {
      // An unknown name keeps the earlier choice here; TakeOptions reports it only when no help is
      // asked for.
      languageBase = LanguageBaseFromName(*name).value_or(languageBase);
    }
  }
  // Help returns before TakeOptions runs, so bad options beside --help still end with kExitOk.
  if (help) {
    PrintHelp(helpId, languageBase);
    return kExitOk;
  }
  const std::string bad = TakeOptions(args, options);
  if (!bad.empty()) return UsageError(bad, command);
  if (options->like && command != "repair") {
    return UsageError("--like belongs to repair: the headers a damaged clip is read behind",
                      command);
  }
  return std::nullopt;
}

}  // namespace cli
