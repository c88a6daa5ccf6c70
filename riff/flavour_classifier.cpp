/*
 * Classifies an AVI or WAVE input into a 16-bit word while RiffWalker walks its chunks and calls
 * OnChunk for each one. Until a RIFF form of type "AVI " or "WAVE" has been seen, OnChunk refuses
 * every chunk. After that, "fmt " and audio "strf" chunks add sample-rate and stereo bits, and a
 * "strh" inside "strl" adds codec, rate and width bits. The first non-empty frame after a codec
 * bit is set adds the flavour bits from its JPEG comment. walkFlags_ and lastType_ carry what
 * earlier chunks showed to later callbacks, and Word turns the result into the final word.
 */
#include "riff/flavour_classifier.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "riff/avi_headers.h"

namespace riff {
namespace {
// Size of the wave format header that ReadAudioFormat decodes; a "fmt " or "strf" chunk shorter
// than this leaves the audio bits unset.
constexpr uint32_t kAudioFormatBytes = 14;
}

// Both flag words are cleared first, so a file that cannot be opened, and so never reaches
// OnChunk, leaves kAcceptedRiff clear and gives 0 from Word.
uint16_t FlavourClassifier::Classify(const std::string& name) {
  walkFlags_ = 0;
  word_ = 0;
  Run(name, OpenMode::kRead);
  return Word();
}

uint16_t FlavourClassifier::Classify(RiffFile& file) {
  walkFlags_ = 0;
  word_ = 0;
  Walk(file);
  return Word();
}

uint16_t FlavourClassifier::Word() const {
  if (!(walkFlags_ & kAcceptedRiff)) return 0;
  // A flavour is filled in only when the walk found none: an MJPG clip without a comment has 0 in
  // the low three bits and gets 0x0003. A WAVE file keeps kFlavourWave (0x0004), which lies inside
  // the mask.
  return (word_ & kFlavourMask) == 0 ? static_cast<uint16_t>(word_ | kFlavourOther) : word_;
}

int FlavourClassifier::OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file) {
  const FourCC id = chunk.ckid;
  // Every chunk met before an accepted form gets -2, so a file whose first chunk is not an AVI or
  // WAVE form ends with kAcceptedRiff clear and a word of 0.
  if (!(walkFlags_ & kAcceptedRiff) &&
      !(chunk.IsRiff() && (chunk.fccType == FourCC("AVI ") || chunk.fccType == FourCC("WAVE")))) {
    return -2;
  }
  if (chunk.IsRiff()) {
    walkFlags_ |= kAcceptedRiff;
    lastType_ = id;
    if (chunk.fccType == FourCC("AVI ")) walkFlags_ |= kAvi;
    if (chunk.fccType == FourCC("WAVE")) walkFlags_ |= kWave;
  } else if (id == FourCC("data")) {
    // Nothing: the sound itself says nothing about the flavour.
  } else if (id == FourCC("fmt ")) {
    if (walkFlags_ & kWave) {
      word_ |= kCodecOther;
      word_ |= kFlavourWave;
      ReadAudioFormat(chunk, file);
      lastType_ = id;
    }
  } else if (id == FourCC("strf")) {
    // ReadStreamHeader left the stream type in lastType_, so only an audio stream's "strf" is
    // decoded. Setting "strf" afterwards keeps a later "strf" from being taken as audio.
    if (lastType_ == FourCC("auds")) ReadAudioFormat(chunk, file);
    lastType_ = id;
  } else if (id == FourCC("strh")) {
    // Only a "strh" directly inside a "strl" list of an AVI form counts; a "strh" met elsewhere
    // passes to the base walker unread.
    if ((walkFlags_ & kAvi) && parent != nullptr && parent->IsListOf(FourCC("strl"))) {
      ReadStreamHeader(chunk, file);
    }
  } else if (!chunk.HoldsChildren()) {
    lastType_ = id;
    if (walkFlags_ & kAvi) {
      if (chunk.IsFrame()) walkFlags_ |= kSawFrame;
      // kCodecOther covers both bits of the codec field, so any codec set by a video "strh" passes
      // this test. A frame of 0 bytes is skipped and the next frame is examined.
      if ((walkFlags_ & kSawFrame) && (word_ & kCodecOther) != 0 && chunk.cksize != 0) {
        ExamineFirstFrame(chunk, file);
        return -1;  // one frame tells the flavour
      }
    }
  } else {
    lastType_ = id;
  }
  // Each chunk that is not stopped above gets the base walker's handling.
  return RiffWalker::OnChunk(chunk, parent, file);
}

void FlavourClassifier::ReadAudioFormat(const ChunkRecord& chunk, RiffFile& file) {
  uint8_t bytes[kAudioFormatBytes];
  if (chunk.cksize < kAudioFormatBytes ||
      file.Read(bytes, kAudioFormatBytes) != kAudioFormatBytes) {
    return;
  }
  const WaveFormat format = WaveFormat::Decode(bytes, kAudioFormatBytes);
  // 44100 Hz falls above 40k, 22050 Hz and exactly 40000 Hz fall in 20k to 40k, and 11025 Hz falls
  // below 20k.
  if (format.nSamplesPerSec > 40000) {
    word_ |= kSampleRateAbove40k;
  } else if (format.nSamplesPerSec >= 20000) {
    word_ |= kSampleRate20kTo40k;
  } else {
    word_ |= kSampleRateBelow20k;
  }
  // Any count above one, not only two, sets kStereo.
  if (format.nChannels > 1) word_ |= kStereo;
}

void FlavourClassifier::ReadStreamHeader(const ChunkRecord& chunk, RiffFile& file) {
  uint8_t bytes[AVIStreamHeader::kSize] = {};
  // At most kSize bytes are read, so the buffer cannot overflow; any bytes of a longer header are
  // left unread.
  const uint32_t n = std::min<uint32_t>(chunk.cksize, AVIStreamHeader::kSize);
  if (file.Read(bytes, n) != n) return;
  // A header shorter than 64 bytes has no 32-bit rectangle: its missing
  // bytes count as zero.
  const AVIStreamHeader header = AVIStreamHeader::Decode(bytes);
  // The stream type is kept for the "strf" chunk that follows in the same "strl".
  lastType_ = header.fccType;
  // Audio and other streams return here, so only a video header sets codec, rate and width bits.
  if (header.fccType != FourCC("vids")) return;
  if (header.fccHandler == FourCC("JPEG")) {
    word_ |= kCodecJpeg;
  } else if (header.fccHandler == FourCC("MJPG") || header.fccHandler == FourCC("mjpg")) {
    word_ |= kCodecMjpg;
  } else {
    word_ |= kCodecOther;
  }
  // The frame rate is dwRate / dwScale: 25/1 sets kRateAbove24, and 24/1 does not. A scale of 0 is
  // never divided by; any nonzero rate then counts as fast.
  const bool fast = header.dwScale == 0
                        ? header.dwRate != 0
                        : static_cast<double>(header.dwRate) / header.dwScale > 24.0;
  if (fast) word_ |= kRateAbove24;
  // A width of 320 gives kWidthAbove300, 720 gives kWidthAbove700, and 300 gives kWidthUpTo300.
  const int64_t width = int64_t{header.right} - header.left;
  word_ |= width > 700 ? kWidthAbove700 : width > 300 ? kWidthAbove300 : kWidthUpTo300;
}

void FlavourClassifier::ExamineFirstFrame(const ChunkRecord& chunk, RiffFile& file) {
  if (!frame_.LoadChunk(file, chunk.cksize)) return;
  // 0xFE is the JPEG comment marker code; a negative result means the frame has none, and the
  // flavour is then left to Word.
  const int64_t comment = frame_.FindMarker(0xFE);
  if (comment < 0) return;
  frame_.Seek(comment, 0);
  JpegMarker marker;
  if (frame_.ReadMarker(&marker) != 0 || marker.code != JpegMarker::kCom) return;
  // The payload counts as long when the length field is damaged (below 2);
  // it ends where the frame's data ends.
  const bool longEnough = marker.length < 2 || marker.length >= 6;
  // Only the first four payload bytes are compared, so a comment of "QX62 board" matches "QX62".
  if (longEnough && frame_.Remaining() >= 4 && std::memcmp(frame_.AtCursor(), "QX63", 4) == 0) {
    word_ |= kFlavourQx63;
  } else if (longEnough && frame_.Remaining() >= 4 &&
             std::memcmp(frame_.AtCursor(), "QX62", 4) == 0) {
    word_ |= kFlavourQx62;
  } else {
    word_ |= kFlavourOther;
  }
}

}  // namespace riff
