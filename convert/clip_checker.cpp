#include "convert/clip_checker.h"

#include "platform/byte_order.h"

namespace convert {
namespace {

using riff::ChunkRecord;
using riff::FourCC;

// A standard index: "ix" and a stream's two digits.
bool IsStandardIndex(FourCC id) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return id.At(0) == 'i' && id.At(1) == 'x' && digit(id.At(2)) && digit(id.At(3));
}

// The codes of a video stream ("strh" handler, "strf" compression) whose
// frames are JPEG pictures.
bool IsJpegCode(FourCC code) {
  return code == FourCC("MJPG") || code == FourCC("mjpg") || code == FourCC("JPEG") ||
         code == FourCC("jpeg");
}

constexpr int64_t kHandlerOffset = 4;       // in "strh"
constexpr int64_t kCompressionOffset = 16;  // in a video stream's "strf"

}  // namespace

ClipCheck ClipChecker::Check(const std::string& name) {
  result_ = ClipCheck{};
  result_.picturesDecoded = static_cast<bool>(decode_);
  index_.Reset();
  moviBase_ = -1;
  movieChunkMet_ = false;
  idx1Checked_ = false;
  laterForm_ = false;
  framesSeen_ = 0;
  videoStream_ = VideoStream::kNone;
  pictures_ = Pictures::kUndecided;
  Run(name, riff::OpenMode::kRead);
  index_.Finish();
  result_.openError = inputOpenError();
  result_.cancelled = progress_.cancelled();
  result_.recovery = recovery();
  result_.endedAt = inputEndedEarly() ? inputEnd() : 0;
  result_.hasIndex = index_.hasIndex();
  result_.indexEntries = index_.entries();
  result_.indexWrong = index_.wrong();
  result_.chunksUnindexed = index_.unindexed();
  frame_.SetCapacity(0);
  return result_;
}

int ClipChecker::Begin(riff::RiffFile& file) {
  progress_.Reset();
  return RiffWalker::Begin(file);
}

int ClipChecker::OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, riff::RiffFile& file) {
  if (parent == nullptr && !result_.isRiff) {
    if (!chunk.IsRiff() || !(chunk.fccType == FourCC("AVI ") || chunk.fccType == FourCC("WAVE"))) {
      return -1;
    }
    result_.isRiff = true;
    progress_.SetRangeFrom(WalkedSize(chunk, file));
  }
  // The walk counts a frame just before handing its chunk here.
  const bool counted = recovery().framesFound != framesSeen_;
  framesSeen_ = recovery().framesFound;
  int result = RiffWalker::OnChunk(chunk, parent, file);
  if (progress_.EscapeReleased()) result = -1;
  progress_.SetPositionAt(chunk.dataOffset);

  if (parent == nullptr && chunk.IsRiff()) {
    laterForm_ = chunk.fccType == FourCC("AVIX");
    // An index counts the movie chunks from the first movie list that holds
    // any: one that held none before a later form does not count.
    if (!movieChunkMet_) moviBase_ = -1;
  }
  if (parent != nullptr && parent->IsListOf(FourCC("strl"))) NoteStreamFormat(chunk, file);
  if (IsStandardIndex(chunk.ckid) && !chunk.HoldsChildren()) {
    if (InMovieList()) index_.AddMovieChunk(chunk, laterForm_);
    index_.CheckStandardIndex(chunk, file);
    return result;
  }
  if (chunk.ckid == FourCC("indx") && parent != nullptr && parent->IsListOf(FourCC("strl"))) {
    index_.ReadSuperIndex(chunk, file);
    return result;
  }
  if (chunk.IsListOf(FourCC("movi")) && parent != nullptr && parent->IsRiff() && moviBase_ < 0) {
    moviBase_ = chunk.dataOffset;
    return result;
  }
  if (chunk.ckid == FourCC("idx1")) {
    if (!idx1Checked_) index_.CheckIdx1(chunk, moviBase_, file);
    idx1Checked_ = true;
    return result;
  }
  if (!InMovieList() || chunk.IsRiff()) return result;
  // Whatever the form's movie lists hold, at any depth, may have an entry.
  if (!chunk.IsListOf(FourCC("movi"))) {
    index_.AddMovieChunk(chunk, laterForm_);
    movieChunkMet_ = true;
  }
  if (chunk.IsFrame()) CheckFrame(chunk, counted, file);
  return result;
}

void ClipChecker::CheckFrame(const ChunkRecord& chunk, bool counted, riff::RiffFile& file) {
  if (chunk.cksize > riff::ChunkBuffer::kLargestLoad ||
      !(frame_.ViewChunk(file, chunk.cksize) || frame_.Length() != 0)) {
    return;
  }
  const bool startsAsJpeg =
      frame_.Length() >= 2 && frame_.Data()[0] == 0xFF && frame_.Data()[1] == 0xD8;
  // A stream of another codec (MPEG-4 and the like) holds no JPEG pictures to
  // judge: its headers say so, or else its first frame with any bytes.
  if (pictures_ == Pictures::kUndecided && frame_.Length() != 0) {
    pictures_ =
        videoStream_ == VideoStream::kJpeg || startsAsJpeg ? Pictures::kJpeg : Pictures::kOther;
  }
  if (pictures_ == Pictures::kOther) return;
  NoteFrameBytes(frame_.Data(), frame_.Length());
  if (!decode_ || !counted || chunk.cksize == 0) return;
  // "##db" holds an uncompressed picture unless it begins as a JPEG image.
  const bool jpeg = chunk.ckid.EndsWith('d', 'c') || startsAsJpeg;
  if (!jpeg || decode_(frame_.Data(), frame_.Length())) return;
  ++result_.framesNotDecoding;
  if (result_.framesNotDecodingNumbers.size() < riff::WalkRecovery::kListedMost) {
    result_.framesNotDecodingNumbers.push_back(recovery().framesFound - 1);
  }
}

void ClipChecker::NoteStreamFormat(const ChunkRecord& chunk, riff::RiffFile& file) {
  // The first video stream's header, then its format, tell its codec.
  uint8_t code[4];
  if (chunk.ckid == FourCC("strh") && videoStream_ == VideoStream::kNone &&
      chunk.cksize >= kHandlerOffset + 4 && file.PeekAt(chunk.dataOffset, code, 4) == 4 &&
      FourCC(platform::ReadLE32(code)) == FourCC("vids") &&
      file.PeekAt(chunk.dataOffset + kHandlerOffset, code, 4) == 4) {
    videoStream_ = IsJpegCode(FourCC(platform::ReadLE32(code))) ? VideoStream::kJpeg
                                                                : VideoStream::kFormatNext;
  } else if (chunk.ckid == FourCC("strf") && videoStream_ == VideoStream::kFormatNext) {
    videoStream_ = chunk.cksize >= kCompressionOffset + 4 &&
                           file.PeekAt(chunk.dataOffset + kCompressionOffset, code, 4) == 4 &&
                           IsJpegCode(FourCC(platform::ReadLE32(code)))
                       ? VideoStream::kJpeg
                       : VideoStream::kOther;
  }
}

}  // namespace convert
