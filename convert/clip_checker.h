// ClipChecker: reads a clip once, without writing, and judges it: whether
// its chunk tree, sizes and frame counts agree, whether its indexes ("idx1",
// and the OpenDML super and standard indexes) point at the chunks they name
// (movie_index_check.h), and which frames hold damaged pictures. It is the
// walk a conversion makes, with nothing written, so a file is judged by the
// same rules that a conversion or a repair of it would follow. Given a
// picture decoder (DecodePicturesWith), it also names the frames whose
// pictures do not decode cleanly.
//
// The checker owns its frame buffer and the records of the chunks it has
// met; it borrows `progress` (may be none), which must outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "convert/movie_index_check.h"
#include "riff/chunk_buffer.h"
#include "riff/riff_walker.h"
#include "riff/walk_progress.h"

namespace convert {

// What a check found in one file.
struct ClipCheck {
  int openError = 0;    // errno of an input that could not be opened, else 0
  bool isRiff = false;  // an AVI or WAVE file
  bool cancelled = false;
  riff::WalkRecovery recovery;
  int64_t endedAt = 0;  // where a file cut short ends, else 0
  bool hasIndex = false;
  int64_t indexEntries = 0;
  int64_t indexWrong = 0;  // entries that point at no chunk of their name and size
  // Stream chunks of later OpenDML forms that no standard index names.
  int64_t chunksUnindexed = 0;
  // The pictures were decoded; the frames whose pictures did not decode
  // cleanly, counted, and the first kListedMost listed (numbers from 0).
  bool picturesDecoded = false;
  int64_t framesNotDecoding = 0;
  std::vector<int64_t> framesNotDecodingNumbers;

  // Readable, whole, and every part agrees.
  bool Sound() const {
    return openError == 0 && isRiff && !cancelled && !recovery.Damaged() && endedAt == 0 &&
           indexWrong == 0 && chunksUnindexed == 0 && framesNotDecoding == 0;
  }
};

class ClipChecker : public riff::RiffWalker {
 public:
  explicit ClipChecker(riff::WalkProgress* progress) : progress_(progress) {}

  // Whether a frame chunk's payload decodes cleanly.
  using PictureDecode = std::function<bool(const uint8_t* data, size_t size)>;

  // Reads and judges `name`.
  ClipCheck Check(const std::string& name);
  // Decodes every video frame's pictures with `decode` in the checks that
  // follow (none: they are not decoded). A frame of no bytes has none.
  void DecodePicturesWith(PictureDecode decode) { decode_ = std::move(decode); }

 protected:
  int Begin(riff::RiffFile& file) override;
  int OnChunk(riff::ChunkRecord& chunk, const riff::ChunkRecord* parent,
              riff::RiffFile& file) override;

 private:
  // What the headers say of the first video stream's codec.
  enum class VideoStream { kNone, kFormatNext, kJpeg, kOther };
  // Whether the frames hold JPEG pictures to judge.
  enum class Pictures { kUndecided, kJpeg, kOther };

  // Loads a frame chunk that counts as a frame and judges its picture.
  void CheckFrame(const riff::ChunkRecord& chunk, bool counted, riff::RiffFile& file);
  // Notes the codec of the first video stream from a chunk of its "strl".
  void NoteStreamFormat(const riff::ChunkRecord& chunk, riff::RiffFile& file);

  riff::ProgressTracker progress_;
  riff::ChunkBuffer frame_;
  MovieIndexCheck index_;
  PictureDecode decode_;
  int64_t moviBase_ = -1;  // the type field of the form's first movie list
  bool movieChunkMet_ = false;
  bool idx1Checked_ = false;
  bool laterForm_ = false;  // the walk is in an "AVIX" form
  int64_t framesSeen_ = 0;  // frames the walk had counted at the last chunk
  VideoStream videoStream_ = VideoStream::kNone;
  Pictures pictures_ = Pictures::kUndecided;
  ClipCheck result_;
};

}  // namespace convert
