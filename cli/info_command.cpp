// clipmill-cli info: what the headers of files say.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "convert/conversion_job.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"
#include "texts/string_table.h"

namespace cli {
namespace {

// The line that says `input` holds no AVI or WAVE headers to show.
std::string NotAClipLine(const std::string& input, int base) {
  // A JobResult set only to kNotReadable lets the engine's own failure wording speak for info;
  // `input` fills both the input and the output place, since info writes nothing.
  convert::JobResult notReadable;
  notReadable.failure = convert::JobFailure::kNotReadable;
  return texts::JobFailureLine(notReadable, input, input, base);
}

// The handler and timing fields come first, then either picture fields (`video` true) or sound
// fields, and suggested_buffer last, so a reader tells video from audio by its keys.
std::string StreamJson(const texts::StreamFigures& stream, bool video) {
  JsonObject json;
  json.String("handler", stream.handler)
      .Number("initial_frames", stream.initialFrames)
      .Real("seconds", stream.seconds)
      .Real("rate", stream.rate);
  if (video) {
    json.Number("width", stream.width).Number("height", stream.height);
    json.Number("bit_count", stream.bitCount);
  } else {
    json.Number("channels", stream.channels)
        .Number("samples_per_second", stream.samplesPerSecond)
        .Number("bits_per_sample", stream.bitsPerSample);
  }
  return json.Number("suggested_buffer", stream.suggestedBuffer).Text();
}

// Prints the JSON object of `input`; true when its headers could be shown.
bool ShowInfoJson(const std::string& input, int base) {
  JsonObject json;
  json.String("command", "info").Name("input", input);
  // A file that cannot be opened stops here, with the system error number beside its message; its
  // headers are never read.
  if (const int error = convert::InputError(input)) {
    PrintJsonLine(json.String("code", convert::FailureCode(convert::JobFailure::kCannotOpenInput))
                      .Number("error", error)
                      .String("message", texts::CannotOpenLine(input, error, base)));
    return false;
  }
  const texts::FileFigures figures = texts::ReadFigures(input);
  using Kind = texts::FileFigures::Kind;
  // A file that opens but holds no AVI or WAVE headers gets the not-readable code and no error
  // field.
  if (figures.kind == Kind::kNone) {
    PrintJsonLine(json.String("code", convert::FailureCode(convert::JobFailure::kNotReadable))
                      .String("message", NotAClipLine(input, base)));
    return false;
  }
  std::vector<std::string> streams;
  // Each stream description is escaped on its own, and JsonArray then joins the escaped strings as
  // they are.
  for (const std::string& stream : figures.streams) streams.push_back(JsonString(stream));
  json.String("code", convert::FailureCode(convert::JobFailure::kNone))
      .String("type", figures.kind == Kind::kAvi ? "avi" : "wave");
  // Frames, size, rate and buffer are written only for an AVI header; a WAVE object carries its
  // seconds and streams but none of these.
  if (figures.kind == Kind::kAvi) {
    json.Number("frames", figures.frames)
        .Number("initial_frames", figures.initialFrames)
        .Number("width", figures.width)
        .Number("height", figures.height);
  }
  json.Real("seconds", figures.seconds);
  if (figures.kind == Kind::kAvi) {
    json.Real("rate", figures.rate).Number("suggested_buffer", figures.suggestedBuffer);
  }
  json.Raw("streams", JsonArray(streams));
  if (figures.video.present) json.Raw("video", StreamJson(figures.video, true));
  if (figures.audio.present) json.Raw("audio", StreamJson(figures.audio, false));
  PrintJsonLine(json);
  return true;
}

// Prints the summary and details of `input`; true when its headers could be
// shown.
bool ShowInfo(const std::string& input, int base) {
  if (const int error = convert::InputError(input)) {
    PrintMessage(texts::CannotOpenLine(input, error, base));
    return false;
  }
  // The summary lines are printed whatever the file holds; the details block follows only when
  // DescribeFile marks it shown.
  const texts::SummaryLines summary = texts::SummarizeInput(input, true, base);
  std::string text;
  for (const std::string& line : summary.line) text += line + "\n";
  // The return value rests on whether the headers were readable, not on whether a details block
  // was printed.
  const bool known = texts::ReadFigures(input).kind != texts::FileFigures::Kind::kNone;
  const texts::FileDetails details = texts::DescribeFile(input, base);
  if (details.shown) {
    text += "\nAVI-File Information" + details.captionSuffix + "\n";
    text += "Parameter\n  " + details.frames + "\n  " + details.length + "\n  " + details.size +
            "\n  " + details.fileBuffer + "\n";
    if (details.hasVideo) {
      text += "Video" + details.videoCaptionSuffix + "\n";
      for (const std::string& line : details.video) text += "  " + line + "\n";
    }
    if (details.hasAudio) {
      text += "Audio" + details.audioCaptionSuffix + "\n";
      for (const std::string& line : details.audio) text += "  " + line + "\n";
    }
  }
  PrintOut(text);
  // Standard output is flushed before the failure message, so on one terminal the summary above
  // comes before the message.
  if (!known) {
    std::fflush(stdout);
    PrintMessage(NotAClipLine(input, base));
  }
  return known;
}

}  // namespace

int RunInfo(std::vector<std::string> args) {
  Options options;
  if (const std::optional<int> done = StartCommand(&args, "info", texts::kHelpInfo, &options)) {
    return *done;
  }
  if (options.outputDir) return UsageError("info prints; it takes no --output-dir", "info");
  if (args.empty()) return UsageError("info takes INPUT", "info");
  int status = kExitOk;
  // Every input is shown even after a failure; one unreadable file sets the status to kExitFailed
  // while the rest still print.
  for (size_t i = 0; i < args.size(); ++i) {
    bool shown = false;
    if (options.json) {
      shown = ShowInfoJson(args[i], options.languageBase);
    } else {
      // Each of several inputs gets a '==> NAME <==' header, and every header after the first
      // starts with a blank line to part it from the file before; JSON mode writes no header, as
      // each object names its input.
      if (args.size() > 1) {
        PrintOut((i == 0 ? "==> " : "\n==> ") + args[i] + " <==\n");
        // A failure's message on standard error follows its header.
        std::fflush(stdout);
      }
      shown = ShowInfo(args[i], options.languageBase);
    }
    if (!shown) status = kExitFailed;
  }
  return status;
}

}  // namespace cli
