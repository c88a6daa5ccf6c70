// What the converter shows about an input file, as text in the current
// language: the main dialog's three summary lines and the lines of the file
// information dialog. Both read the file's headers with an AviHeaderReader
// and only present what it found. Plain functions, no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace texts {

// The three summary lines of the main dialog for `inputName`. `valid` is
// whether the name was accepted; an empty or refused name, or a file that is
// not a complete AVI or WAVE file, gives the "no information" text.
struct SummaryLines {
  std::string line[3];
  bool detailsAvailable = false;  // the information dialog has something to show
};
SummaryLines SummarizeInput(const std::string& inputName, bool valid, int languageBase);

// The information dialog's content. `shown` is false for anything but a
// complete AVI file (the dialog then closes before it is shown).
struct FileDetails {
  bool shown = false;
  std::string captionSuffix;  // " [name]" appended to the caption
  std::string frames;         // line 1010
  std::string length;         // line 1011
  std::string size;           // line 1012
  std::string fileBuffer;     // line 1013
  bool hasVideo = false;
  std::string videoCaptionSuffix;  // " [stream name]", or empty
  std::string video[4];            // lines 1014-1017
  bool hasAudio = false;
  std::string audioCaptionSuffix;
  std::string audio[4];  // lines 1018-1021
};
FileDetails DescribeFile(const std::string& name, int languageBase);

// The figures that the summary lines and the information dialog show, as
// numbers, for a front end that prints them in a form of its own
// (clipmill-cli's JSON). The summary lines are made from them.
struct StreamFigures {
  bool present = false;
  std::string handler;        // the handler code, readable (ReadableFourCC)
  int64_t initialFrames = 0;  // dwInitialFrames
  double seconds = 0;         // dwLength / rate
  double rate = 0;            // dwRate / dwScale: frames (or blocks) a second
  int64_t width = 0;          // video: the frame rectangle
  int64_t height = 0;
  int64_t bitCount = 0;  // video: bits a pixel
  int64_t channels = 0;  // audio
  int64_t samplesPerSecond = 0;
  int64_t bitsPerSample = 0;
  int64_t suggestedBuffer = 0;  // bytes
};
struct FileFigures {
  enum class Kind { kNone, kAvi, kWave };
  Kind kind = Kind::kNone;  // kNone: no complete AVI or WAVE header ("no information")
  int64_t frames = 0;       // every form's (the OpenDML total where there is one)
  int64_t initialFrames = 0;
  int64_t width = 0;
  int64_t height = 0;
  double seconds = 0;  // as the summary's length line
  double rate = 0;
  int64_t suggestedBuffer = 0;       // bytes, the main header's
  std::vector<std::string> streams;  // each complete stream's type: "video", "audio" or its code
  StreamFigures video;               // the first complete video stream (AVI)
  StreamFigures audio;               // the first complete audio stream, or the WAVE's
};
FileFigures ReadFigures(const std::string& name);

// A four-character code as the dialogs show it: zero bytes as blanks, other
// bytes that are no printable ASCII as "\xNN", so a control byte is seen
// rather than drawn as a box.
std::string ReadableFourCC(const char code[4]);

// printf-style formatting of a string-table text.
std::string FormatText(const char* format, ...);

}  // namespace texts
