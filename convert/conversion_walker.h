// ConversionWalker: converts a Motion-JPEG AVI file between the boards' two
// flavours (and into still-frame versions) in one pass. It copies the input's
// chunk tree to the output through a RiffWriter, chunk by chunk and in order,
// and rebuilds every video frame on the way: the images of each frame are cut
// into JPEG segments, rebuilt in one of two SegmentWriters (flavour comment,
// APP0 field number), paired into output frames as the field mode says, and
// padded with 0xFF to multiples of 8.
//
// The walker owns its writer, image writers and chunk buffer; it borrows
// `progress`, which must outlive it. One walker serves one Run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "convert/jpeg_segment_walker.h"
#include "convert/segment_writer.h"
#include "platform/storage/mmio.h"
#include "riff/chunk_buffer.h"
#include "riff/riff_walker.h"
#include "riff/riff_writer.h"
#include "riff/walk_progress.h"

namespace convert {

// How the images of input frames (a_k, b_k) pair into output frames.
enum class FieldMode : uint16_t {
  kStill = 0,       // (b_k, a_k)
  kToStandard = 1,  // (b_1, a_1), then (b_k-1, a_k)
  kToBoard = 2,     // as kToStandard
  kFirstTwice = 3,  // (a_k, a_k)
  kKeep = 4,        // every frame as it is: a repair, which rebuilds only the chunk tree
};

class ConversionWalker : public riff::RiffWalker, public JpegSegmentWalker {
 public:
  explicit ConversionWalker(riff::WalkProgress* progress);

  // Converts `input` into `output` with `fieldMode` and the target flavour
  // `flavourName` ("QX62" or "QX63"). True when the walk ended without an
  // error and the output was stored whole: check cancelled() for a walk that
  // Esc cut short, and inputEndedEarly() for an input that was cut off (its
  // output is then finished as a valid, shorter file).
  bool Run(const std::string& input, FieldMode fieldMode, const std::string& flavourName,
           const std::string& output);
  // The same with the input in `input` in place of a file (a damaged clip
  // behind borrowed headers; tests, fuzzing); the output goes to `output`, or
  // where SetOutputStorage says when that is empty.
  bool Run(std::unique_ptr<platform::MmioStorage> input, FieldMode fieldMode,
           const std::string& flavourName, const std::string& output = "");
  // How the output file is written (see RiffWriter::Hints).
  void SetOutputHints(riff::RiffWriter::Hints hints) { outputHints_ = hints; }
  // Writes the output to `storage` in place of a file (tests).
  void SetOutputStorage(std::unique_ptr<platform::MmioStorage> storage) {
    outputStorage_ = std::move(storage);
  }
  // An output that may pass `largestSingleForm` bytes is written in forms of
  // `formSize` bytes (OpenDML); one RIFF form holds at most 4 GiB, and other
  // writers start a new form every 1 GiB. Tests lower both.
  void SetFormLimits(int64_t largestSingleForm, int64_t formSize) {
    largestSingleForm_ = largestSingleForm;
    formSize_ = formSize;
  }
  // The form layout of the last Run.
  const riff::RiffWriter::FormLayout& layout() const { return layout_; }

  bool cancelled() const { return progress_.cancelled(); }
  // errno of the output's failure to open, write or close, else 0.
  int outputError() const { return writer_.error(); }

 protected:
  int Begin(riff::RiffFile& file) override;
  int OnChunk(riff::ChunkRecord& chunk, const riff::ChunkRecord* parent,
              riff::RiffFile& file) override;
  int AfterChunk(const riff::ChunkRecord& chunk, const riff::ChunkRecord* parent,
                 riff::RiffFile& file) override;

  int BeginSegments(ChunkBuffer& buffer) override;
  int EndSegments(ChunkBuffer& buffer) override;
  int OnSegment(const JpegMarker& marker, ChunkBuffer& buffer) override;

 private:
  // An image inside one of the image writers.
  struct ImageSpan {
    int64_t offset = -1;
    int64_t length = 0;
    SegmentWriter* writer = nullptr;
  };

  SegmentWriter& ImageWriter();
  void RebuildFrame(const riff::ChunkRecord& chunk, ChunkBuffer& frame);
  // The image writer (and frame buffer) the next frame will use.
  size_t NextWriterSlot() const;
  // Copies a chunk too large to load, one piece at a time.
  void CopyInPieces(const riff::ChunkRecord& chunk, riff::RiffFile& file);
  void WriteImage(const ImageSpan& span, bool withBoardFill);
  // Raises riff::FileError once the output has lost data, so the walk ends.
  void CheckOutput();
  // How the output's forms are laid out, from a look at the input's top:
  // one form as the input has it; the input's forms joined into one when it
  // has several; OpenDML forms when the output may not fit in one.
  riff::RiffWriter::FormLayout PlanLayout(riff::RiffFile& file) const;
  // Ends a run whose walk gave `walked`: finishes and closes the output.
  bool Finish(int walked);
  // The input's own OpenDML index chunks ("odml", "indx", "ix##").
  static bool IsInputIndex(const riff::ChunkRecord& chunk);
  // A form's own movie list (one inside another list is no writer's, and
  // is copied as any list).
  static bool IsFormMovie(const riff::ChunkRecord& chunk, const riff::ChunkRecord* parent);
  // The input's later forms, their own movie lists and its "idx1", which
  // have no chunk of their own in a joined output.
  bool IsJoined(const riff::ChunkRecord& chunk, const riff::ChunkRecord* parent) const;

  riff::ProgressTracker progress_;
  FieldMode fieldMode_ = FieldMode::kToStandard;
  std::string flavourName_;
  std::string outputName_;
  riff::RiffWriter::Hints outputHints_;
  std::unique_ptr<platform::MmioStorage> outputStorage_;
  riff::RiffWriter writer_;
  riff::RiffWriter::FormLayout layout_;
  int64_t largestSingleForm_ = int64_t{0xFFFFFFFF} - 8;
  int64_t formSize_ = int64_t{1} << 30;
  int64_t firstFormData_ = -1;
  int64_t firstMovieData_ = -1;
  SegmentWriter imageWriters_[2];
  ChunkBuffer frameBuffers_[2];  // the frames (views of the input) the image writers refer to
  ChunkBuffer chunkBuffer_;
  ImageSpan leadSpan_;
  ImageSpan firstSpan_;
  ImageSpan secondSpan_;
  bool inFirstImage_ = false;
  bool commentDone_ = false;
  bool secondImageSeen_ = false;  // this frame chunk holds a second image
  int imageCount_ = 0;
};

}  // namespace convert
