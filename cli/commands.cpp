#include "cli/commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "cli/cli_host.h"
#include "cli/job_report.h"
#include "cli/terminal_progress.h"
#include "clipmill_version.h"
#include "convert/clip_checker.h"
#include "convert/conversion_job.h"
#include "convert/map_writer.h"
#include "platform/storage/mmio.h"
#include "riff/flavour_classifier.h"
#include "riff/riff_file.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

constexpr char kProgram[] = "clipmill-cli";

constexpr char kUsage[] =
    "usage: clipmill-cli COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  convert MODE INPUT OUTPUT      convert a Motion-JPEG AVI file (see convert --help)\n"
    "  convert MODE --in-place INPUT...          convert files in place\n"
    "  convert MODE --output-dir DIR INPUT...    convert files into DIR\n"
    "  map INPUT OUTPUT               write the text map of an AVI or WAVE file\n"
    "  map --output-dir DIR INPUT...  write the text maps of files into DIR\n"
    "  classify INPUT                 print the file's classification word\n"
    "  info INPUT...                  show what the files' headers say\n"
    "  check INPUT...                 say whether files are sound, and what is damaged\n"
    "  repair INPUT OUTPUT            rescue a damaged clip (see repair --help)\n"
    "\n"
    "Run 'clipmill-cli COMMAND --help' for the details of a command;\n"
    "'clipmill-cli --version' prints the version.\n"
    "Exit status: 0 done, 1 refused, declined or failed, 2 usage error, 130 cancelled.\n";

constexpr char kMapUsage[] =
    "usage: clipmill-cli map INPUT OUTPUT\n"
    "       clipmill-cli map [--jobs N] --output-dir DIR INPUT...\n"
    "\n"
    "Writes a text map of the AVI or WAVE file INPUT to OUTPUT: every chunk with\n"
    "its offset and end, how the lists nest, the main and stream header values,\n"
    "a number for every video and audio chunk, the index entries, and one line\n"
    "per JPEG marker segment of every Motion-JPEG frame. Lines end in CR LF.\n"
    "\n"
    "The map is written beside OUTPUT under a temporary name and put in place\n"
    "when it is complete (into a FIFO or a device it is written straight).\n"
    "On a terminal a progress bar shows on standard error; releasing Esc or\n"
    "pressing Ctrl-C stops after the current chunk and writes nothing.\n"
    "\n"
    "With --output-dir, the map of each INPUT goes into DIR under the INPUT's file\n"
    "name with the extension .txt; --jobs N writes N maps at once (default: one\n"
    "per processor). One line reports each file; inputs whose maps would have the\n"
    "same name are refused before anything is written.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error, 130 cancelled.\n";

constexpr char kConvertUsage[] =
    "usage: clipmill-cli convert [--yes|--no] [--lang ENG|GER|FRE] MODE INPUT OUTPUT\n"
    "       clipmill-cli convert [--yes|--no] [--lang ENG|GER|FRE] MODE --in-place INPUT\n"
    "       clipmill-cli convert [OPTIONS] [--jobs N] MODE --output-dir DIR INPUT...\n"
    "       clipmill-cli convert [OPTIONS] [--jobs N] MODE --in-place INPUT...\n"
    "\n"
    "Modes (number or name):\n"
    "  0  qx62-to-avi         AVIQX62 -> AVI: board flavour to standard AVI\n"
    "  1  qx62-to-avi-still   the same, each frame from its own fields (stills)\n"
    "  2  avi-to-qx62         AVI -> AVIQX62: standard AVI to the board flavour\n"
    "  3  avi-to-qx62-still   the same, stills\n"
    "  4  avi-to-avi-still    each frame's first field twice (stills)\n"
    "  5  avi-to-txt          the text map (as 'map'); never replaces its input\n"
    "\n"
    "The output is written beside OUTPUT under a temporary name and put in place\n"
    "only when the conversion is complete; --in-place replaces INPUT that way.\n"
    "A question about the input is answered by --yes or --no; without either it\n"
    "is asked on the terminal, or answered No when there is none. --lang picks the\n"
    "language of the messages (default: from LC_ALL, LC_MESSAGES or LANG).\n"
    "Releasing Esc, Ctrl-C, SIGTERM or SIGHUP cancels; nothing is written then\n"
    "(exit status 130, 143 or 129).\n"
    "\n"
    "Many files: --output-dir converts each INPUT into DIR under its own file name\n"
    "(.txt for mode 5); --in-place replaces each INPUT. --jobs N runs N conversions\n"
    "at once (default: one per processor). Each file is judged on its own: one line\n"
    "reports each file (a refused, declined or failed one with the cause) and the\n"
    "others go on; a last line counts them. On a terminal one more line shows the\n"
    "whole batch: files and bytes done, rate and time left. Without --yes or --no,\n"
    "questions are asked on the terminal one at a time, or answered No without one.\n"
    "Inputs that would have the same output are refused before anything is written;\n"
    "an input that would be its own output (one in DIR) is refused on its own.\n"
    "A cancel stops every running conversion, writes nothing of them and names the\n"
    "files that were finished.\n"
    "\n"
    "Exit status: 0 done (every file), 1 refused, declined or failed (any file),\n"
    "2 usage error, 130 cancelled.\n";

constexpr char kRepairUsage[] =
    "usage: clipmill-cli repair [--lang ENG|GER|FRE] INPUT OUTPUT\n"
    "       clipmill-cli repair [--lang ENG|GER|FRE] --in-place INPUT...\n"
    "       clipmill-cli repair [OPTIONS] [--jobs N] --output-dir DIR INPUT...\n"
    "\n"
    "Rescues a damaged Motion-JPEG AVI file: a capture that died before it fixed\n"
    "its sizes, a lost disk block, garbage between chunks, sizes that cannot be\n"
    "true. Every chunk that can be found is kept, byte for byte, in the input's\n"
    "flavour; the chunk sizes, the header counts and the index (the OpenDML\n"
    "indexes past 4 GiB) are rebuilt, so that players seek in the output. One\n"
    "line says what was recovered and what was skipped.\n"
    "\n"
    "The output is written as convert writes it: beside OUTPUT under a temporary\n"
    "name and put in place when complete; --in-place replaces INPUT only then.\n"
    "\n"
    "Exit status: 0 the input was sound (written unchanged in its chunks), 1 it was\n"
    "damaged and what could be kept was written, or it failed; 2 usage error,\n"
    "130 cancelled.\n";
constexpr char kCheckUsage[] =
    "usage: clipmill-cli check [--verbose] [--lang ENG|GER|FRE] INPUT...\n"
    "\n"
    "Reads each INPUT without writing and says in one line whether its structure,\n"
    "sizes, frame counts and index agree, and which frames are damaged; --verbose\n"
    "adds a line for each damaged stretch, repaired size and damaged frame.\n"
    "\n"
    "Exit status: 0 every file is sound, 1 any is not (or cannot be read),\n"
    "2 usage error, 130 cancelled.\n";
constexpr char kClassifyUsage[] =
    "usage: clipmill-cli classify INPUT\n"
    "\n"
    "Prints the classification word of INPUT as 0x%04x: flavour in bits 0-2\n"
    "(1 QX62, 2 QX63, 3 other, 4 WAVE), stereo 0x0008, width class 0x0030,\n"
    "more than 24 frames/s 0x0080, codec 0x0300 (0x0100 JPEG, 0x0200 MJPG),\n"
    "sample-rate class 0xC000. 0x0000: not an AVI or WAVE file.\n";

constexpr char kInfoUsage[] =
    "usage: clipmill-cli info [--lang ENG|GER|FRE] INPUT...\n"
    "\n"
    "Shows the three summary lines of INPUT and, for an AVI file, the details of\n"
    "its main header and its first video and audio streams. With several inputs,\n"
    "a line '==> INPUT <==' comes before each file's lines.\n"
    "\n"
    "Exit status: 0 done, 1 any file could not be read, 2 usage error.\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return kExitFailed;
}

int UsageError(const std::string& message, const char* usage) {
  std::fprintf(stderr, "%s: %s\n\n%s", kProgram, message.c_str(), usage);
  return kExitUsage;
}

std::string Quoted(const std::string& name) {
  return "'" + name + "'";
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Options shared by the commands, taken out of `args`.
struct Options {
  std::optional<bool> answer;
  int languageBase = 0;
  bool inPlace = false;
  std::optional<std::string> outputDir;
  unsigned jobs = 0;  // 0: one per processor
  bool verbose = false;
};

// Each running conversion holds a few MiB of buffers.
constexpr unsigned kMaxJobs = 256;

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

// Takes the options out of `args`; returns an error text for a bad one.
std::string TakeOptions(std::vector<std::string>* args, Options* options) {
  options->languageBase = cli::LanguageBaseFromLocale();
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
      const std::optional<int> base = cli::LanguageBaseFromName(name);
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

// Checks that `name` opens and starts with a RIFF form of type "AVI " or
// "WAVE"; otherwise prints why and returns false.
bool CheckRiffInput(const std::string& name, int languageBase) {
  riff::RiffFile file;
  if (!file.Open(name, riff::OpenMode::kRead)) {
    Fail(ui::CannotOpenLine(name, file.openError(), languageBase));
    return false;
  }
  riff::ChunkRecord first;
  if (!file.Descend(&first) || !first.IsRiff() ||
      !(first.fccType == riff::FourCC("AVI ") || first.fccType == riff::FourCC("WAVE"))) {
    Fail(Quoted(name) + " is not an AVI or WAVE file");
    return false;
  }
  return true;
}

// The exit status for a run that a signal ended: 128 + its number, as a
// shell reports a program that the signal killed (130 for Ctrl-C).
int CancelledStatus(const cli::TerminalProgress& progress) {
  const int number = progress.endingSignal();
  return number != 0 ? 128 + number : kExitCancelled;
}

// Runs the job (map and convert alike), reports how it ended and returns
// the exit status.
int RunJob(const std::string& input, const std::string& output, int mode, cli::CliJobHost* host,
           cli::TerminalProgress* progress, bool mapCommand) {
  convert::ConversionJob job(host, progress);
  const convert::JobResult result = job.Execute(input, output, mode);
  progress->Finish();
  if (result.outcome == convert::JobOutcome::kCancelled ||
      (progress->endingSignal() != 0 && !result.written())) {
    std::fprintf(stderr, "%s: cancelled; nothing was written\n", kProgram);
    return CancelledStatus(*progress);
  }
  if (result.outcome == convert::JobOutcome::kDone) return kExitOk;
  if (result.outcome == convert::JobOutcome::kRecovered) {
    // A damaged input: what was kept is in place, and what was not is said.
    return Fail(
        "warning: " + Quoted(input) + ": " +
        ui::RecoveryText(result.recovery, result.inputEnd, !mapCommand, host->languageBase()));
  }
  if (result.outcome == convert::JobOutcome::kInputEndedEarly) {
    // A map that stops early is still the whole map of what is there.
    const std::string warning =
        "warning: " + Quoted(input) + " " + cli::EndedEarlyText(result, mapCommand);
    if (!mapCommand) return Fail(warning);
    std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
    return kExitOk;
  }
  // The job's own message or question is on the terminal already.
  if (result.outcome == convert::JobOutcome::kRefused && host->showedMessage()) {
    return kExitFailed;
  }
  return Fail(cli::NotDoneCause(result, "", input, output, host->languageBase()));
}

int RunMap(std::vector<std::string> args) {
  if (WantsHelp(args)) {
    std::fputs(kMapUsage, stdout);
    return kExitOk;
  }
  Options options;
  const std::string bad = TakeOptions(&args, &options);
  if (!bad.empty()) return UsageError(bad, kMapUsage);
  if (options.inPlace || options.answer) {
    return UsageError("map takes no --in-place, --yes or --no", kMapUsage);
  }
  if (options.outputDir) {
    if (args.empty()) return UsageError("map --output-dir takes INPUT...", kMapUsage);
    cli::BatchRequest request;
    request.inputs = args;
    request.mode = convert::TextMode().number();
    request.mapCommand = true;
    request.outputDir = *options.outputDir;
    request.jobs = options.jobs;
    request.languageBase = options.languageBase;
    return cli::RunBatch(request);
  }
  if (args.size() != 2) return UsageError("map takes INPUT and OUTPUT", kMapUsage);
  const std::string& input = args[0];
  const std::string& output = args[1];
  if (SameFile(input, output)) {
    return Fail("the map would overwrite its input " + Quoted(input) + "; choose another OUTPUT");
  }
  if (!CheckRiffInput(input, options.languageBase)) return kExitFailed;

  cli::CliJobHost host(options.languageBase, std::nullopt);
  cli::TerminalProgress progress("Mapping");
  return RunJob(input, output, convert::TextMode().number(), &host, &progress, true);
}

// MODE --output-dir DIR INPUT... and MODE --in-place INPUT... (`inputs`).
int RunConvertBatch(const convert::ModeInfo& mode, const std::vector<std::string>& inputs,
                    const Options& options, const char* usage) {
  if (options.inPlace && options.outputDir) {
    return UsageError("--in-place and --output-dir exclude each other", usage);
  }
  if (inputs.empty()) {
    return UsageError(options.inPlace ? "--in-place takes INPUT..." : "--output-dir takes INPUT...",
                      usage);
  }
  if (options.inPlace && mode.writesText) {
    return UsageError("mode 5 writes a text map and never replaces its input; give an OUTPUT",
                      usage);
  }
  cli::BatchRequest request;
  request.inputs = inputs;
  request.mode = mode.number();
  request.inPlace = options.inPlace;
  request.outputDir = options.outputDir.value_or("");
  request.jobs = options.jobs;
  request.languageBase = options.languageBase;
  request.answer = options.answer;
  return cli::RunBatch(request);
}

// Runs `mode` on `names` (INPUT OUTPUT, --in-place INPUT..., --output-dir DIR
// INPUT...): convert and repair alike.
int RunConversion(const convert::ModeInfo& mode, const std::vector<std::string>& names,
                  const Options& options, const char* usage) {
  if (options.outputDir || (options.inPlace && names.size() > 1)) {
    return RunConvertBatch(mode, names, options, usage);
  }
  const size_t count = options.inPlace ? 1 : 2;
  if (names.size() != count) {
    return UsageError(options.inPlace    ? "--in-place takes INPUT"
                      : names.size() > 2 ? "several inputs need --output-dir DIR or --in-place"
                                         : "INPUT and OUTPUT are needed",
                      usage);
  }
  const std::string& input = names[0];
  const std::string output = options.inPlace ? input : names[1];
  const bool textMode = mode.writesText;
  if (textMode && (options.inPlace || SameFile(input, output))) {
    return UsageError("mode 5 writes a text map and never replaces its input; give an OUTPUT",
                      usage);
  }
  struct stat st {};
  if (stat(input.c_str(), &st) != 0) {
    return Fail(ui::CannotOpenLine(input, errno, options.languageBase));
  }

  cli::CliJobHost host(options.languageBase, options.answer);
  const bool repair = mode.mode == convert::ConversionMode::kRepair;
  cli::TerminalProgress progress(textMode ? "Mapping" : repair ? "Repairing" : "Converting");
  return RunJob(input, output, mode.number(), &host, &progress, false);
}

int RunConvert(std::vector<std::string> args) {
  if (WantsHelp(args)) {
    std::fputs(kConvertUsage, stdout);
    return kExitOk;
  }
  Options options;
  const std::string bad = TakeOptions(&args, &options);
  if (!bad.empty()) return UsageError(bad, kConvertUsage);
  if (args.empty()) return UsageError("convert takes MODE, INPUT and OUTPUT", kConvertUsage);
  const convert::ModeInfo* mode = convert::FindMode(args[0]);
  if (!mode) return UsageError("unknown mode " + Quoted(args[0]), kConvertUsage);
  return RunConversion(*mode, std::vector<std::string>(args.begin() + 1, args.end()), options,
                       kConvertUsage);
}

int RunRepair(std::vector<std::string> args) {
  if (WantsHelp(args)) {
    std::fputs(kRepairUsage, stdout);
    return kExitOk;
  }
  Options options;
  const std::string bad = TakeOptions(&args, &options);
  if (!bad.empty()) return UsageError(bad, kRepairUsage);
  return RunConversion(convert::kRepairMode, args, options, kRepairUsage);
}

int RunClassify(std::vector<std::string> args) {
  if (WantsHelp(args)) {
    std::fputs(kClassifyUsage, stdout);
    return kExitOk;
  }
  if (args.size() != 1) return UsageError("classify takes INPUT", kClassifyUsage);
  riff::RiffFile file;
  if (!file.Open(args[0], riff::OpenMode::kRead)) {
    return Fail(ui::CannotOpenLine(args[0], file.openError(), cli::LanguageBaseFromLocale()));
  }
  file.Close();
  riff::FlavourClassifier classifier;
  std::printf("0x%04x\n", classifier.Classify(args[0]));
  return kExitOk;
}

// Prints the summary and details of `input`.
int ShowInfo(const std::string& input, int base) {
  riff::RiffFile file;
  if (!file.Open(input, riff::OpenMode::kRead)) {
    return Fail(ui::CannotOpenLine(input, file.openError(), base));
  }
  file.Close();
  const ui::SummaryLines summary = ui::SummarizeInput(input, true, base);
  for (const std::string& line : summary.line) std::printf("%s\n", line.c_str());
  const ui::FileDetails details = ui::DescribeFile(input, base);
  if (!details.shown) return kExitOk;
  std::printf("\nAVI-File Information%s\n", details.captionSuffix.c_str());
  std::printf("Parameter\n  %s\n  %s\n  %s\n  %s\n", details.frames.c_str(), details.length.c_str(),
              details.size.c_str(), details.fileBuffer.c_str());
  if (details.hasVideo) {
    std::printf("Video%s\n", details.videoCaptionSuffix.c_str());
    for (const std::string& line : details.video) std::printf("  %s\n", line.c_str());
  }
  if (details.hasAudio) {
    std::printf("Audio%s\n", details.audioCaptionSuffix.c_str());
    for (const std::string& line : details.audio) std::printf("  %s\n", line.c_str());
  }
  return kExitOk;
}

int RunInfo(std::vector<std::string> args) {
  if (WantsHelp(args)) {
    std::fputs(kInfoUsage, stdout);
    return kExitOk;
  }
  Options options;
  const std::string bad = TakeOptions(&args, &options);
  if (!bad.empty()) return UsageError(bad, kInfoUsage);
  if (options.outputDir) return UsageError("info prints; it takes no --output-dir", kInfoUsage);
  if (args.empty()) return UsageError("info takes INPUT", kInfoUsage);
  int status = kExitOk;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args.size() > 1) {
      std::printf("%s==> %s <==\n", i == 0 ? "" : "\n", args[i].c_str());
      // A failure's message on standard error follows its header.
      std::fflush(stdout);
    }
    if (ShowInfo(args[i], options.languageBase) != kExitOk) status = kExitFailed;
  }
  return status;
}

// Checks `input` and prints its verdict (and with `verbose` the details).
bool CheckOne(const std::string& input, const Options& options) {
  const int base = options.languageBase;
  convert::ClipChecker checker(nullptr);
  const convert::ClipCheck check = checker.Check(input);
  if (check.openError != 0) {
    Fail(ui::CannotOpenLine(input, check.openError, base));
    return false;
  }
  if (!check.isRiff) {
    convert::JobResult notReadable;
    notReadable.failure = convert::JobFailure::kNotReadable;
    Fail(ui::JobFailureLine(notReadable, input, input, base));
    return false;
  }
  const riff::WalkRecovery& recovery = check.recovery;
  if (check.Sound()) {
    std::printf(
        "%s\n",
        ui::FillNumbers(ui::kCheckSound, base, Quoted(input), {recovery.framesFound}).c_str());
  } else {
    std::string line = ui::FillNumbers(ui::kCheckDamaged, base, Quoted(input), {}) +
                       ui::RecoveryText(recovery, check.endedAt, false, base);
    if (check.indexWrong > 0) {
      line += "; " + ui::FillNumbers(ui::kIndexWrong, base, "", {check.indexWrong});
    }
    std::printf("%s\n", line.c_str());
  }
  if (options.verbose) {
    if (!check.hasIndex) std::printf("  %s\n", ui::LoadString(ui::kNoIndex + base));
    for (const riff::WalkRecovery::SkippedRange& range : recovery.skipped) {
      std::printf("  %s\n", ui::FillNumbers(ui::kSkippedRange, base, "",
                                            {range.end - range.begin, range.begin, range.end - 1})
                                .c_str());
    }
    for (const riff::WalkRecovery::SizeRepair& repair : recovery.repairs) {
      std::printf("  %s\n", ui::FillNumbers(ui::kSizeRepairedAt, base, "",
                                            {repair.chunkStart, repair.claimed, repair.found})
                                .c_str());
    }
    for (const int64_t frame : recovery.damagedFrameNumbers) {
      std::printf("  %s\n", ui::FillNumbers(ui::kDamagedFrameAt, base, "", {frame}).c_str());
    }
  }
  return check.Sound();
}

int RunCheck(std::vector<std::string> args) {
  if (WantsHelp(args)) {
    std::fputs(kCheckUsage, stdout);
    return kExitOk;
  }
  Options options;
  const std::string bad = TakeOptions(&args, &options);
  if (!bad.empty()) return UsageError(bad, kCheckUsage);
  if (options.outputDir || options.inPlace || options.answer) {
    return UsageError("check reads; it takes no --output-dir, --in-place, --yes or --no",
                      kCheckUsage);
  }
  if (args.empty()) return UsageError("check takes INPUT...", kCheckUsage);
  int status = kExitOk;
  for (const std::string& input : args) {
    if (!CheckOne(input, options)) status = kExitFailed;
    std::fflush(stdout);
  }
  return status;
}

}  // namespace

namespace cli {

int RunCommandLine(std::vector<std::string> args) {
  if (args.empty()) return UsageError("no command given", kUsage);
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::fputs(CLIPMILL_VERSION_LINE("clipmill-cli"), stdout);
    return kExitOk;
  }
  if (command == "map") return RunMap(args);
  if (command == "convert") return RunConvert(args);
  if (command == "repair") return RunRepair(args);
  if (command == "check") return RunCheck(args);
  if (command == "classify") return RunClassify(args);
  if (command == "info") return RunInfo(args);
  return UsageError("unknown command " + Quoted(command), kUsage);
}

}  // namespace cli
