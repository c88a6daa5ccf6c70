// clipmill-cli classify: the classification words of files.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "convert/conversion_job.h"
#include "riff/flavour_classifier.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {
namespace {

using riff::FlavourClassifier;

// The word as the text shows it: "0x82aa".
std::string WordText(uint16_t word) {
  // Eight bytes hold "0x", four hex digits and the terminator, and a uint16_t never needs more
  // than four digits: 0x82aa fits.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", word);
  return text;
}

const char* FlavourName(uint16_t word) {
  // Any masked value that matches no flavour, zero included, is named "none".
  switch (word & FlavourClassifier::kFlavourMask) {
    case FlavourClassifier::kFlavourQx62:
      return "qx62";
    case FlavourClassifier::kFlavourQx63:
      return "qx63";
    case FlavourClassifier::kFlavourOther:
      return "other";
    case FlavourClassifier::kFlavourWave:
      return "wave";
    default:
      return "none";
  }
}

const char* CodecName(uint16_t word) {
  // A masked value of zero means no codec; any other unmatched value is "other".
  switch (word & FlavourClassifier::kCodecMask) {
    case FlavourClassifier::kCodecJpeg:
      return "jpeg";
    case FlavourClassifier::kCodecMjpg:
      return "mjpg";
    case 0:
      return "none";
    default:
      return "other";
  }
}

}  // namespace

int RunClassify(std::vector<std::string> args) {
  Options options;
  // A status from StartCommand ends the command at once; otherwise args is left holding the
  // inputs.
  if (const std::optional<int> done =
          StartCommand(&args, "classify", texts::kHelpClassify, &options)) {
    return *done;
  }
  // classify writes nothing and asks nothing, so these options are usage errors rather than being
  // ignored.
  if (options.outputDir || options.inPlace || options.answer) {
    return UsageError("classify reads; it takes no --output-dir, --in-place, --yes or --no",
                      "classify");
  }
  if (args.empty()) return UsageError("classify takes INPUT...", "classify");
  int status = kExitOk;
  // One failing input sets the failed status, but the loop goes on, so the files after it are
  // still classified.
  for (const std::string& input : args) {
    JsonObject json;
    json.String("command", "classify").Name("input", input);
    // An input that cannot be opened is reported with its error number and a message in the chosen
    // language, and is not classified.
    if (const int error = convert::InputError(input)) {
      const std::string line = texts::CannotOpenLine(input, error, options.languageBase);
      if (options.json) {
        PrintJsonLine(
            json.String("code", convert::FailureCode(convert::JobFailure::kCannotOpenInput))
                .Number("error", error)
                .String("message", line));
      } else {
        PrintMessage(line);
      }
      status = kExitFailed;
      continue;
    }
    FlavourClassifier classifier;
    // A word of zero gives the not-readable code in JSON, yet the status stays ok: a text file
    // prints 0x0000 and exits with 0.
    const uint16_t word = classifier.Classify(input);
    if (options.json) {
      PrintJsonLine(
          json.String("code", convert::FailureCode(word == 0 ? convert::JobFailure::kNotReadable
                                                             : convert::JobFailure::kNone))
              .String("classification", WordText(word))
              .Number("value", word)
              .String("flavour", FlavourName(word))
              .String("codec", CodecName(word)));
    } else if (args.size() == 1) {
      PrintOut(WordText(word) + "\n");
    } else {
      PrintOut(input + ": " + WordText(word) + "\n");
    }
    // Each file's line comes out as soon as that file is done, even when standard output is a
    // pipe.
    std::fflush(stdout);
  }
  return status;
}

}  // namespace cli
