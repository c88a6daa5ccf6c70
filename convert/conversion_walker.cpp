#include "convert/conversion_walker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_order.h"
#include "riff/riff_error.h"

namespace convert {
namespace {

using riff::ChunkRecord;
using riff::FourCC;

// Chunks too large to load are copied in pieces of this size.
constexpr int64_t kCopyPiece = int64_t{1} << 20;
constexpr uint32_t kExtraBufferSize = 8192;  // added to the main header's buffer size
constexpr size_t kFrameSlack = 2048;
// The most a rebuilt frame can grow: filler to a 512-byte boundary, the
// inserted comment, the board fill and two pads.
constexpr int64_t kGrowthPerFrame = 512 + 8 + 14 + 2 + 16;
constexpr size_t kSuggestedBufferOffset = 28;  // in "avih"
constexpr size_t kFieldNumberOffset = 4;       // in an "AVI1" APP0 payload
constexpr size_t kFlavourNameSize = 4;
const uint8_t kPad[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kBoardFill[2] = {0xFF, 0xFF};

}  // namespace

ConversionWalker::ConversionWalker(riff::WalkProgress* progress)
    : JpegSegmentWalker(ChunkBuffer::RestartRule::kScan), progress_(progress) {}

bool ConversionWalker::Run(const std::string& input, FieldMode fieldMode,
                           const std::string& flavourName, const std::string& output) {
  fieldMode_ = fieldMode;
  flavourName_ = flavourName;
  flavourName_.resize(kFlavourNameSize, ' ');
  outputName_ = output;
  {
    riff::RiffFile file;
    layout_ =
        file.Open(input, riff::OpenMode::kRead) ? PlanLayout(file) : riff::RiffWriter::FormLayout{};
  }
  writer_.SetLayout(layout_);
  return Finish(RiffWalker::Run(input, riff::OpenMode::kReadExclusive));
}

bool ConversionWalker::Run(std::unique_ptr<platform::MmioStorage> input, FieldMode fieldMode,
                           const std::string& flavourName, const std::string& output) {
  fieldMode_ = fieldMode;
  flavourName_ = flavourName;
  flavourName_.resize(kFlavourNameSize, ' ');
  outputName_ = output;
  riff::RiffFile file;
  if (!file.Open(std::move(input), riff::OpenMode::kRead)) {
    set_status(kStatusFileError);
    return false;
  }
  layout_ = PlanLayout(file);
  writer_.SetLayout(layout_);
  return Finish(Walk(file));
}

bool ConversionWalker::Finish(int walked) {
  int result = walked;
  if (result && !cancelled() && (inputEndedEarly() || layout_.joinForms || recovery().Damaged())) {
    // What was copied is finished into a valid file: every open list gets
    // its true size, the movie list its index, the headers their counts.
    writer_.FinishOpenLists();
  }
  if (!writer_.Close() || writer_.failed()) {
    if (status() == kStatusOk) set_status(kStatusFileError);
    result = 0;
  }
  return result != 0;
}

riff::RiffWriter::FormLayout ConversionWalker::PlanLayout(riff::RiffFile& file) const {
  // A look at the top of the input: how many forms it has and how many
  // frames it claims, without reading the movie data.
  riff::RiffWriter::FormLayout layout;
  file.Seek(0, platform::SEEK_FROM_START);
  int forms = 0;
  int64_t frames = 0;
  // A first form whose size was never written (0) may hide later forms that
  // the walk meets inside it: they are joined as if they had been seen.
  bool unknownEnd = false;
  ChunkRecord top;
  while (file.Descend(&top) && top.IsRiff()) {
    if (++forms == 1) {
      unknownEnd = top.cksize < 4;
      ChunkRecord child;
      while (file.Position() + ChunkRecord::kHeaderSize <= top.PaddedEnd() &&
             file.Descend(&child)) {
        // Zeros are no chunk: a form whose claimed end lies beyond a lost or
        // never written stretch is not looked at eight bytes at a time.
        if (child.ckid == FourCC()) break;
        if (child.IsListOf(FourCC("hdrl"))) {
          ChunkRecord header;
          while (file.Position() + ChunkRecord::kHeaderSize <= child.PaddedEnd() &&
                 file.Descend(&header)) {
            uint8_t bytes[4 * 5];
            if (header.ckid == FourCC("avih") && file.Read(bytes, sizeof bytes) == sizeof bytes) {
              frames = std::max<int64_t>(frames, platform::ReadLE32(bytes + 16));
            }
            if (header.IsListOf(FourCC("odml")) && file.Descend(&header) &&
                header.ckid == FourCC("dmlh") && file.Read(bytes, 4) == 4) {
              frames = std::max<int64_t>(frames, platform::ReadLE32(bytes));
            }
            if (file.Seek(header.PaddedEnd(), platform::SEEK_FROM_START) < 0) break;
          }
        } else if (child.ckid == FourCC("idx1")) {
          frames = std::max<int64_t>(frames, child.cksize / 16);
        }
        if (file.Seek(child.PaddedEnd(), platform::SEEK_FROM_START) < 0) break;
      }
    }
    if (file.Seek(top.PaddedEnd(), platform::SEEK_FROM_START) < 0) break;
  }
  // What the output can grow by: each frame may gain a 512-byte filler, its
  // pads and a comment, and the indexes are rebuilt.
  const int64_t estimate = file.Size() + frames * (kGrowthPerFrame + 16) + (int64_t{1} << 20);
  layout.joinForms = forms > 1 || unknownEnd || estimate > largestSingleForm_;
  if (estimate > largestSingleForm_) layout.formSize = formSize_;
  return layout;
}

void ConversionWalker::CheckOutput() {
  if (writer_.failed()) throw riff::FileError("cannot write the output", writer_.error());
}

int ConversionWalker::Begin(riff::RiffFile& file) {
  const bool opened = outputStorage_ ? writer_.Open(std::move(outputStorage_))
                                     : writer_.Open(outputName_, outputHints_);
  if (!opened) {
    set_status(kStatusCannotCreateOutput);
    return -1;
  }
  // Frames go out from where they lie in the input's buffer: whatever
  // refers to them is written before the input reads over them.
  file.SetReadOverHook([this] { writer_.Settle(); });
  imageCount_ = 0;
  firstFormData_ = firstMovieData_ = -1;
  leadSpan_ = firstSpan_ = secondSpan_ = ImageSpan{};
  progress_.Reset();
  return RiffWalker::Begin(file);
}

bool ConversionWalker::IsInputIndex(const ChunkRecord& chunk) {
  const FourCC id = chunk.ckid;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return chunk.IsListOf(FourCC("odml")) || id == FourCC("indx") ||
         (id.At(0) == 'i' && id.At(1) == 'x' && digit(id.At(2)) && digit(id.At(3)));
}

bool ConversionWalker::IsFormMovie(const ChunkRecord& chunk, const ChunkRecord* parent) {
  return chunk.IsListOf(FourCC("movi")) && parent != nullptr && parent->IsRiff();
}

bool ConversionWalker::IsJoined(const ChunkRecord& chunk, const ChunkRecord* parent) const {
  if (!layout_.joinForms) return false;
  if (chunk.IsRiff()) return formCount() > 1 || chunk.dataOffset != firstFormData_;
  if (IsFormMovie(chunk, parent)) return chunk.dataOffset != firstMovieData_;
  return chunk.ckid == FourCC("idx1");
}

int ConversionWalker::OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, riff::RiffFile& file) {
  // The input's OpenDML indexes name offsets of the input: they are left
  // out, and the writer builds what the output needs.
  if (IsInputIndex(chunk)) return 0;
  int result = RiffWalker::OnChunk(chunk, parent, file);
  if (result < 0) return result;
  if (progress_.EscapeReleased()) result = -1;

  const FourCC id = chunk.ckid;
  if (layout_.joinForms && chunk.IsRiff() && formCount() == 1) firstFormData_ = chunk.dataOffset;
  if (layout_.joinForms && IsFormMovie(chunk, parent) && firstMovieData_ < 0) {
    firstMovieData_ = chunk.dataOffset;
  }
  if (IsJoined(chunk, parent)) {
    // The input's later forms, their movie lists and its "idx1" melt into
    // the output's own forms.
  } else if (chunk.HoldsChildren()) {
    if (chunk.IsRiff() && formCount() == 1) progress_.SetRangeFrom(WalkedSize(chunk, file));
    writer_.WriteChunk(chunk, nullptr, 0);
    if (IsFormMovie(chunk, parent)) writer_.MarkMovi();
  } else if (id == FourCC("avih")) {
    const bool loaded = chunkBuffer_.LoadChunk(file, chunk.cksize);
    if (loaded && fieldMode_ != FieldMode::kKeep && parent != nullptr &&
        parent->IsListOf(FourCC("hdrl")) && chunkBuffer_.Length() >= kSuggestedBufferOffset + 4) {
      uint8_t* field = chunkBuffer_.Data() + kSuggestedBufferOffset;
      platform::WriteLE32(field, platform::ReadLE32(field) + kExtraBufferSize);
    }
    writer_.WriteChunk(chunk, chunkBuffer_.Data(), chunkBuffer_.Length());
  } else if (id == FourCC("idx1") || id == FourCC("JUNK")) {
    // Neither is copied: the writer drops filler and writes its own index.
    writer_.WriteChunk(chunk, nullptr, 0);
  } else if (chunk.cksize > ChunkBuffer::kLargestLoad) {
    if (chunk.IsFrame()) {
      throw riff::InputError("the frame at byte " + std::to_string(chunk.Start()) + " claims " +
                             std::to_string(chunk.cksize) + " bytes, more than the " +
                             std::to_string(ChunkBuffer::kLargestLoad >> 20) +
                             " MiB that any real frame holds");
    }
    CopyInPieces(chunk, file);
  } else if (chunk.IsFrame()) {
    // The frame's images are rebuilt by reference to these bytes, so the
    // buffer belongs to the image writer that the frame will use, and the
    // previous frame's bytes stay in the other one for its second image.
    ChunkBuffer& frame = frameBuffers_[NextWriterSlot()];
    // A frame that the end of the file cuts off is kept with what is there:
    // a decoder still shows its upper part. The frame is looked at where it
    // lies in the input's buffer.
    if (frame.ViewChunk(file, chunk.cksize) || frame.Length() != 0) {
      if (InMovieList()) NoteFrameBytes(frame.Data(), frame.Length());
      if (fieldMode_ == FieldMode::kKeep) {
        writer_.WriteChunk(chunk, frame.Data(), frame.Length(), riff::RiffWriter::Bytes::kLasting);
      } else {
        RebuildFrame(chunk, frame);
      }
    }
  } else if (chunkBuffer_.LoadChunk(file, chunk.cksize)) {
    writer_.WriteChunk(chunk, chunkBuffer_.Data(), chunkBuffer_.Length());
  }
  CheckOutput();
  progress_.SetPositionAt(chunk.dataOffset);
  return result;
}

int ConversionWalker::AfterChunk(const ChunkRecord& chunk, const ChunkRecord* parent,
                                 riff::RiffFile& file) {
  // The output's form and its movie list stay open for the later forms.
  const bool joined = IsJoined(chunk, parent) ||
                      (layout_.joinForms && (chunk.IsRiff() || IsFormMovie(chunk, parent)));
  if (!IsInputIndex(chunk) && !joined) {
    // A damaged input may have lost its index (or never had one, when the
    // capture died): the form still gets one, so that players can seek.
    if (chunk.IsRiff() && recovery().StructureDamaged() && !writer_.indexEntries().empty()) {
      writer_.WriteIndex();
    }
    writer_.EndChunk(chunk);
    if (IsFormMovie(chunk, parent)) writer_.StopIndexing();
    CheckOutput();
  }
  return RiffWalker::AfterChunk(chunk, parent, file);
}

void ConversionWalker::CopyInPieces(const ChunkRecord& chunk, riff::RiffFile& file) {
  // Only the bytes that are there are copied; a chunk the file cuts short is
  // ended where the file ends, with its true size.
  writer_.BeginChunk(chunk, false);
  for (int64_t left = chunk.cksize; left > 0;) {
    const auto piece = static_cast<size_t>(std::min<int64_t>(left, kCopyPiece));
    chunkBuffer_.Reserve(piece, false);
    const int64_t read = file.Read(chunkBuffer_.Data(), static_cast<int64_t>(piece));
    if (read <= 0) break;
    writer_.WriteBytes(chunkBuffer_.Data(), static_cast<size_t>(read));
    CheckOutput();
    left -= read;
  }
}

size_t ConversionWalker::NextWriterSlot() const {
  return fieldMode_ == FieldMode::kStill ? 0 : static_cast<size_t>((imageCount_ + 1) % 2);
}

void ConversionWalker::RebuildFrame(const ChunkRecord& chunk, ChunkBuffer& frame) {
  WalkSegments(frame);
  if (leadSpan_.length + firstSpan_.length <= 0) {
    writer_.WriteChunk(chunk, nullptr, 0);
    return;
  }
  writer_.BeginChunk(chunk, true);
  WriteImage(leadSpan_, flavourName_ == "QX62");
  WriteImage(firstSpan_, false);
  writer_.EndChunk(chunk);
}

void ConversionWalker::WriteImage(const ImageSpan& span, bool withBoardFill) {
  if (span.length <= 0 || span.writer == nullptr) return;
  // The payloads referred to lie in the frames' views of the input's blocks,
  // which the input keeps until the writer has written them (the hook set in
  // Begin): they go out from there; the rest is copied.
  span.writer->CopyOut(static_cast<size_t>(span.offset), static_cast<size_t>(span.length),
                       [this](const uint8_t* bytes, size_t count, bool referred) {
                         if (referred) {
                           writer_.WriteLastingBytes(bytes, count);
                         } else {
                           writer_.WriteBytes(bytes, count);
                         }
                       });
  int64_t written = span.length;
  if (withBoardFill) {
    writer_.WriteBytes(kBoardFill, sizeof kBoardFill);
    written += sizeof kBoardFill;
  }
  // Never 0: an image that ends on a multiple of 8 gets 8 pad bytes.
  writer_.WriteBytes(kPad, static_cast<size_t>(8 - written % 8));
}

SegmentWriter& ConversionWalker::ImageWriter() {
  return fieldMode_ == FieldMode::kStill ? imageWriters_[0] : imageWriters_[imageCount_ % 2];
}

int ConversionWalker::BeginSegments(ChunkBuffer& buffer) {
  ++imageCount_;
  // Room for the codes, lengths and comments the rebuild stores; payloads
  // are referred to where they lie in the frame (in the input's block).
  ImageWriter().Prepare(kFrameSlack);
  inFirstImage_ = true;
  commentDone_ = false;
  secondImageSeen_ = false;
  leadSpan_ = secondSpan_;
  firstSpan_ = ImageSpan{};
  return JpegSegmentWalker::BeginSegments(buffer);
}

int ConversionWalker::OnSegment(const JpegMarker& marker, ChunkBuffer& buffer) {
  SegmentWriter& writer = ImageWriter();
  uint8_t* payload = buffer.AtCursor();
  // Only what the frame holds is copied; a damaged length copies nothing.
  const auto count = static_cast<size_t>(
      std::clamp<int64_t>(marker.PayloadLength(), 0, static_cast<int64_t>(buffer.Remaining())));
  const auto outPos = static_cast<int64_t>(writer.Offset());

  if (marker.code == JpegMarker::kDqt && !commentDone_) {
    uint8_t comment[12] = {0, 0, 0, 0, 0x04, 0x00, 0x00, 0x00, 'C', 'O', 'N', 'V'};
    std::memcpy(comment, flavourName_.data(), kFlavourNameSize);
    writer.WriteSegment(JpegMarker::kCom, comment, sizeof comment);
    commentDone_ = true;
  }
  if (marker.code == JpegMarker::kApp0 && count > kFieldNumberOffset) {
    uint8_t& field = payload[kFieldNumberOffset];
    if (field == 1 && inFirstImage_) {
      field = 2;
    } else if (field == 2 && !inFirstImage_) {
      field = 1;
    }
  }
  if (marker.code == JpegMarker::kCom && !commentDone_ && count >= 2 &&
      payload[0] == static_cast<uint8_t>(flavourName_[0]) &&
      payload[1] == static_cast<uint8_t>(flavourName_[1])) {
    if (count >= kFlavourNameSize) std::memcpy(payload, flavourName_.data(), kFlavourNameSize);
    commentDone_ = true;
  }
  writer.WriteSegment(marker, payload, count);

  if (marker.code == JpegMarker::kSoi) {
    commentDone_ = false;
    (inFirstImage_ ? firstSpan_ : secondSpan_) = ImageSpan{outPos, 0, &writer};
    if (!inFirstImage_) secondImageSeen_ = true;
  } else if (marker.code == JpegMarker::kEoi) {
    ImageSpan& span = inFirstImage_ ? firstSpan_ : secondSpan_;
    if (span.offset >= 0) span.length = static_cast<int64_t>(writer.Offset()) - span.offset;
    inFirstImage_ = false;
  }
  return 0;
}

int ConversionWalker::EndSegments(ChunkBuffer& buffer) {
  SegmentWriter& writer = ImageWriter();
  const auto end = static_cast<int64_t>(writer.Offset());
  if (firstSpan_.offset >= 0) {
    if (firstSpan_.length == 0) firstSpan_.length = end - firstSpan_.offset;
    if (secondSpan_.offset >= 0 && secondSpan_.length == 0) {
      secondSpan_.length = end - secondSpan_.offset;
    }
  }
  const bool twoImages = firstSpan_.offset >= 0 && secondImageSeen_;
  if (!twoImages) {
    // A single image (or none) is written alone.
    leadSpan_ = firstSpan_;
    firstSpan_ = ImageSpan{};
    --imageCount_;
  } else {
    switch (fieldMode_) {
      case FieldMode::kToStandard:
      case FieldMode::kToBoard:
        if (imageCount_ == 1) leadSpan_ = secondSpan_;
        break;
      case FieldMode::kStill:
        leadSpan_ = secondSpan_;
        break;
      case FieldMode::kFirstTwice:
        leadSpan_ = firstSpan_;
        break;
      case FieldMode::kKeep:  // frames are copied, never walked
        break;
    }
  }
  writer.Finish();
  return JpegSegmentWalker::EndSegments(buffer);
}

}  // namespace convert
