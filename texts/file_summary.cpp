/*
 * Turns the headers an AviHeaderReader reads into the converter's input texts. ReadFigures gathers
 * them as numbers, and SummarizeInput formats those into the main dialog's three summary lines.
 * DescribeFile reads the file again itself and formats the information dialog's lines. Every text
 * is loaded from the string table at id plus a language base and filled printf-style by
 * FormatText, with 32-bit header fields passed through AsPrinted. No state is kept between calls.
 */
#include "texts/file_summary.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/byte_order.h"
#include "riff/avi_header_reader.h"
#include "texts/string_table.h"

namespace texts {
namespace {

using riff::AviHeaderReader;
using riff::AVIStreamHeader;
using riff::FourCC;
using riff::StreamRecord;
using riff::WaveFormat;

// A missing string-table entry gives an empty format, so FormatText then returns an empty line
// rather than failing.
const char* Text(int id, int base) {
  const char* text = LoadString(id + base);
  return text != nullptr ? text : "";
}

// Seconds of a stream: length / rate * scale, in double precision.
double Seconds(const AVIStreamHeader& h) {
  // Example: dwLength 300, dwRate 30000, dwScale 1001 give 300 / 30000 * 1001 = 10.01 seconds.
  return static_cast<double>(h.dwLength) / h.dwRate * h.dwScale;
}
// Example: 30000 / 1001 gives about 29.97 frames a second.
double Rate(const AVIStreamHeader& h) {
  return static_cast<double>(h.dwRate) / h.dwScale;
}
// The unsigned header field becomes an int so that it matches an int conversion in the format
// text.
int AsPrinted(uint32_t value) {
  return static_cast<int>(value);
}
// Text `id` with its four "%c" (the code's characters) turned into one "%s",
// so the code can be shown in a readable form of any length.
std::string CodeFormat(int id, int base) {
  // Only the first run of four "%c" (8 characters) is replaced; a text without one is used as it
  // is.
  std::string format = Text(id, base);
  const size_t at = format.find("%c%c%c%c");
  if (at != std::string::npos) format.replace(at, 8, "%s");
  return format;
}

std::string Readable(FourCC code) {
  // The four bytes are copied so that ReadableFourCC can show zeros as blanks and unprintable
  // bytes as "\xNN".
  const char bytes[4] = {code.At(0), code.At(1), code.At(2), code.At(3)};
  return ReadableFourCC(bytes);
}

std::string ChannelsText(const StreamRecord& stream) {
  const WaveFormat format = WaveFormat::Decode(stream.Format(), stream.FormatSize());
  // Any channel count but 1 is shown as "Stereo".
  return format.nChannels == 1 ? "Mono" : "Stereo";
}

std::string ColourText(const StreamRecord& video) {
  // The format is copied into a zeroed 36-byte buffer, so a short format reads its missing fields
  // as 0 instead of past its end. In a BITMAPINFOHEADER, biBitCount lies at offset 14 and
  // biClrUsed at offset 32.
  uint8_t info[36] = {};
  for (size_t i = 0; i < sizeof info && i < video.FormatSize(); ++i) info[i] = video.Format()[i];
  const uint16_t bitCount = platform::ReadLE16(info + 14);
  const uint32_t coloursUsed = platform::ReadLE32(info + 32);
  switch (bitCount) {
    case 1:
      return "Monochrom";
    case 4:
      return "16";
    case 8:
      // At 8 bits a used-colour count of 0 means the full palette; a count of 16 shows as "16
      // (256)".
      return coloursUsed == 0 ? "256" : std::to_string(coloursUsed) + " (256)";
    case 24:
    case 32:
      // 32 bits are shown as 24; any other depth, such as 16, gives an empty text.
      return "24 Bits";
    default:
      return "";
  }
}

// Only checks that stat succeeds, so a directory of that name also counts as existing.
bool Exists(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0;
}

}  // namespace

std::string ReadableFourCC(const char code[4]) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<unsigned char>(code[i]);
    // Example: the bytes 'd', 'b', 0, 0x01 give "db \x01".
    if (byte == 0) {
      text += ' ';
    } else if (byte < 0x20 || byte >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += static_cast<char>(byte);
    }
  }
  return text;
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes `args` while it only measures, so the copy serves the second call
  // that writes.
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  // A length of 0, or a negative result from an encoding error, leaves the text empty.
  if (needed > 0) {
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text = buffer.data();  // a "%c" of a zero byte ends the text
  }
  va_end(again);
  return text;
}

namespace {

// Every stream type other than "vids" is read as a wave format.
StreamFigures Figures(const StreamRecord& stream) {
  StreamFigures figures;
  const AVIStreamHeader h = stream.Header();
  figures.present = true;
  figures.handler = Readable(h.fccHandler);
  figures.initialFrames = h.dwInitialFrames;
  figures.seconds = Seconds(h);
  figures.rate = Rate(h);
  figures.suggestedBuffer = h.dwSuggestedBufferSize;
  if (h.fccType == FourCC("vids")) {
    // The frame rectangle's edges are widened to 64 bits before they are subtracted.
    figures.width = int64_t{h.right} - h.left;
    figures.height = int64_t{h.bottom} - h.top;
    // Only 16 bytes are needed, for the bit count at offset 14; they are zeroed so that a short
    // format reads 0.
    uint8_t info[16] = {};
    for (size_t i = 0; i < sizeof info && i < stream.FormatSize(); ++i)
      info[i] = stream.Format()[i];
    figures.bitCount = platform::ReadLE16(info + 14);
  } else {
    const WaveFormat format = WaveFormat::Decode(stream.Format(), stream.FormatSize());
    figures.channels = format.nChannels;
    figures.samplesPerSecond = format.nSamplesPerSec;
    figures.bitsPerSample = format.wBitsPerSample;
  }
  return figures;
}

}  // namespace

FileFigures ReadFigures(const std::string& name) {
  FileFigures figures;
  AviHeaderReader reader;
  // An absent file, or one without both a main header and complete headers, returns Kind::kNone
  // figures. AVI is tested before WAVE.
  if (!Exists(name)) return figures;
  reader.Read(name);
  // The masked comparison fails when either flag is missing.
  const uint32_t needed = AviHeaderReader::kHasMainHeader | AviHeaderReader::kHeadersComplete;
  if ((reader.readerFlags & needed) != needed) return figures;
  if (reader.readerFlags & AviHeaderReader::kIsAvi) {
    const riff::MainAVIHeader& m = reader.mainHeader;
    figures.kind = FileFigures::Kind::kAvi;
    figures.frames = reader.TotalFrames();
    figures.initialFrames = m.dwInitialFrames;
    figures.width = m.dwWidth;
    figures.height = m.dwHeight;
    figures.suggestedBuffer = m.dwSuggestedBufferSize;
    // The length as the summary line gives it: the last video stream's.
    for (size_t i = 0; i < reader.StreamCount(); ++i) {
      const StreamRecord& stream = reader.Stream(i);
      // Incomplete streams add neither a type nor a length.
      if (!stream.IsComplete()) continue;
      const AVIStreamHeader h = stream.Header();
      if (h.fccType == FourCC("vids")) {
        figures.streams.push_back("video");
        figures.seconds = Seconds(h);
        figures.rate = Rate(h);
      } else if (h.fccType == FourCC("auds")) {
        figures.streams.push_back("audio");
      } else {
        figures.streams.push_back(Readable(h.fccType));
      }
    }
    // When the total in figures.frames differs from the main header's dwTotalFrames, the length is
    // recomputed from it: 18000 frames at 25 a second give 720 seconds. A rate of 0 keeps the
    // stream's seconds.
    if (figures.frames != m.dwTotalFrames && figures.rate > 0) {
      figures.seconds = static_cast<double>(figures.frames) / figures.rate;
    }
    if (const StreamRecord* video = reader.VideoStream()) figures.video = Figures(*video);
    if (const StreamRecord* audio = reader.AudioStream()) figures.audio = Figures(*audio);
    return figures;
  }
  // A WAVE file's first stream is taken as its audio, and that stream's length as the file's
  // length.
  if (!(reader.readerFlags & AviHeaderReader::kIsWave) || reader.StreamCount() == 0) return figures;
  figures.kind = FileFigures::Kind::kWave;
  figures.streams.push_back("audio");
  figures.audio = Figures(reader.Stream(0));
  figures.seconds = figures.audio.seconds;
  return figures;
}

SummaryLines SummarizeInput(const std::string& inputName, bool valid, int base) {
  // Only the middle line is set, so every early return shows the no-information text there and
  // nothing else.
  SummaryLines none;
  none.line[1] = Text(kNoInformation, base);
  if (!valid || inputName.empty()) return none;
  const FileFigures figures = ReadFigures(inputName);
  SummaryLines summary;
  // The figures are the headers' 32-bit fields, printed as the format's ints.
  const auto printed = [](int64_t field) { return AsPrinted(static_cast<uint32_t>(field)); };
  switch (figures.kind) {
    case FileFigures::Kind::kNone:
      return none;
    case FileFigures::Kind::kAvi: {
      std::string kinds;
      for (const std::string& stream : figures.streams) {
        // Types other than video and audio are left out; video then audio gives "Vid + Aud".
        if (stream == "video") kinds += kinds.empty() ? "Vid" : " + Vid";
        if (stream == "audio") kinds += kinds.empty() ? "Aud" : " + Aud";
      }
      summary.line[0] = FormatText(Text(kSummaryFrames, base), printed(figures.frames),
                                   printed(figures.width), printed(figures.height), kinds.c_str());
      summary.line[1] = FormatText(Text(kSummaryLength, base), figures.seconds, figures.rate);
      summary.line[2] =
          FormatText(Text(kSummaryBuffer, base), printed(figures.suggestedBuffer / 1024));
      summary.detailsAvailable = true;
      return summary;
    }
    case FileFigures::Kind::kWave: {
      const StreamFigures& audio = figures.audio;
      summary.line[0] =
          FormatText(Text(kAudioInitial, base), 'W', 'A', 'V', 'E', printed(audio.initialFrames));
      summary.line[1] = FormatText(Text(kAudioLength, base), audio.seconds);
      summary.line[2] =
          FormatText(Text(kAudioFormat, base), audio.channels == 1 ? "Mono" : "Stereo",
                     printed(audio.samplesPerSecond), static_cast<int>(audio.bitsPerSample));
      return summary;
    }
  }
  // Reached only when kind holds a value outside the enum.
  return none;
}

FileDetails DescribeFile(const std::string& name, int base) {
  FileDetails details;
  AviHeaderReader reader;
  if (Exists(name)) reader.Read(name);
  // Lines are filled only for the streams the reader found; without a usable AVI, `shown` stays
  // false.
  if (!reader.IsUsableAvi()) return details;
  details.shown = true;
  details.captionSuffix = " [" + name + "]";
  const riff::MainAVIHeader& m = reader.mainHeader;
  const StreamRecord* video = reader.VideoStream();
  const StreamRecord* audio = reader.AudioStream();
  // Example: both streams give "Video + Audio".
  std::string kinds = video ? "Video" : "";
  if (audio) kinds += kinds.empty() ? "Audio" : " + Audio";
  const uint32_t frames = reader.TotalFrames();
  details.frames = FormatText(Text(kInfoFrames, base), AsPrinted(frames),
                              AsPrinted(m.dwInitialFrames), kinds.c_str());
  details.size = FormatText(Text(kInfoSize, base), AsPrinted(m.dwWidth), AsPrinted(m.dwHeight));

  if (audio) {
    const AVIStreamHeader a = audio->Header();
    const WaveFormat format = WaveFormat::Decode(audio->Format(), audio->FormatSize());
    details.hasAudio = true;
    if (!audio->name.empty()) details.audioCaptionSuffix = " [" + audio->name + "]";
    details.audio[0] = FormatText(CodeFormat(kAudioInitial, base).c_str(),
                                  Readable(a.fccHandler).c_str(), AsPrinted(a.dwInitialFrames));
    details.audio[1] = FormatText(Text(kAudioLength, base), Seconds(a));
    details.audio[2] = FormatText(Text(kAudioFormat, base), ChannelsText(*audio).c_str(),
                                  AsPrinted(format.nSamplesPerSec), int{format.wBitsPerSample});
    details.audio[3] =
        FormatText(Text(kAudioBuffer, base), AsPrinted(a.dwSuggestedBufferSize / 1024));
    // The file length uses the audio stream's rate only when there is no video; the video block
    // below replaces it.
    details.length = FormatText(Text(kInfoLength, base),
                                static_cast<double>(frames) / a.dwRate * a.dwScale, Rate(a));
  }
  if (video) {
    const AVIStreamHeader v = video->Header();
    details.hasVideo = true;
    if (!video->name.empty()) details.videoCaptionSuffix = " [" + video->name + "]";
    details.video[0] = FormatText(CodeFormat(kVideoInitial, base).c_str(),
                                  Readable(v.fccHandler).c_str(), AsPrinted(v.dwInitialFrames));
    details.video[1] = FormatText(Text(kVideoLength, base), Seconds(v), Rate(v));
    details.video[2] =
        FormatText(Text(kVideoSize, base), static_cast<int>(int64_t{v.right} - v.left),
                   static_cast<int>(int64_t{v.bottom} - v.top), ColourText(*video).c_str());
    // Example: 750 frames at dwRate 25, dwScale 1 give 30 seconds.
    details.length = FormatText(Text(kInfoLength, base),
                                static_cast<double>(frames) / v.dwRate * v.dwScale, Rate(v));
    details.video[3] =
        FormatText(Text(kVideoBuffer, base), AsPrinted(v.dwSuggestedBufferSize / 1024));
    // The file's buffer line is filled only when there is a video stream.
    details.fileBuffer =
        FormatText(Text(kInfoBuffer, base), AsPrinted(m.dwSuggestedBufferSize / 1024));
  }
  return details;
}

}  // namespace texts
