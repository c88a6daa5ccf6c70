#include "cli/command.h"

#include <cstdio>

#include "cli/cli_host.h"

namespace cli {
namespace {

// When args[*i] is option `name`, as "NAME VALUE" or "NAME=VALUE": takes its
// value (moving *i past it), or leaves `value` empty when there is none.
bool TakeValueOption(const std::vector<std::string>& args, size_t* i, const std::string& name,
                     std::optional<std::string>* value) {
  const std::string& arg = args[*i];
  if (arg == name) {
    if (*i + 1 < args.size()) *value = args[++*i];
    return true;
  }
  if (arg.rfind(name + "=", 0) == 0) {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

std::string Quoted(const std::string& name) {
  return "'" + name + "'";
}

void PrintMessage(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
}

int Fail(const std::string& message) {
  PrintMessage(message);
  return kExitFailed;
}

int UsageError(const std::string& message, const char* usage) {
  std::fprintf(stderr, "%s: %s\n\n%s", kProgramName, message.c_str(), usage);
  return kExitUsage;
}

bool ShowHelp(const std::vector<std::string>& args, const char* usage) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return true;
    }
  }
  return false;
}

int CancelledStatus(int signalNumber) {
  return signalNumber != 0 ? 128 + signalNumber : kExitCancelled;
}

std::string TakeOptions(std::vector<std::string>* args, Options* options) {
  options->languageBase = LanguageBaseFromLocale();
  std::vector<std::string> rest;
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& arg = (*args)[i];
    if (arg == "--yes" || arg == "--no") {
      options->answer = arg == "--yes";
    } else if (arg == "--in-place") {
      options->inPlace = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options->verbose = true;
    } else if (arg == "--lang" || arg.rfind("--lang=", 0) == 0) {
      std::string name;
      if (arg == "--lang") {
        if (++i == args->size()) return "--lang needs ENG, GER or FRE";
        name = (*args)[i];
      } else {
        name = arg.substr(7);
      }
      const std::optional<int> base = LanguageBaseFromName(name);
      if (!base) return "unknown language " + Quoted(name) + " (ENG, GER or FRE)";
      options->languageBase = *base;
    } else if (std::optional<std::string> dir; TakeValueOption(*args, &i, "--output-dir", &dir)) {
      if (!dir || dir->empty()) return "--output-dir needs a folder";
      options->outputDir = dir;
    } else if (std::optional<std::string> jobs; TakeValueOption(*args, &i, "--jobs", &jobs)) {
      const std::string text = jobs.value_or("");
      const bool digits = !text.empty() && text.size() <= 3 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
      const unsigned count = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
      if (count < 1 || count > kMaxJobs) {
        return "--jobs needs a number from 1 to " + std::to_string(kMaxJobs);
      }
      options->jobs = count;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return "unknown option " + Quoted(arg);
    } else {
      rest.push_back(arg);
    }
  }
  *args = rest;
  return "";
}

std::optional<int> StartCommand(std::vector<std::string>* args, const char* usage,
                                Options* options) {
  if (ShowHelp(*args, usage)) return kExitOk;
  const std::string bad = TakeOptions(args, options);
  if (!bad.empty()) return UsageError(bad, usage);
  return std::nullopt;
}

}  // namespace cli
