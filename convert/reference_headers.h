// ReferenceHeaders: the headers of a healthy clip, lent to a damaged clip of
// the same board and settings whose own headers are lost (zeroed or
// overwritten at the start of the file). The damaged clip is read as the
// reference's headers followed by its own bytes from its first movie chunk
// on, and repaired from there like a capture that died before its sizes were
// written: every chunk found is kept, counts and indexes are rebuilt. Nothing
// is copied to do so; the damaged file is read where it lies.
//
// Before it lends its headers, the reference is compared with the chunks at
// the start of the damaged clip's movie data: their stream numbers must be
// streams the reference declares, with pictures where it has video and sound
// where it has audio; the pictures must have the reference's size and number
// per frame chunk, and sound chunks must hold whole blocks of its sound
// format. The first difference found is told.
//
// Plain values; a ReferenceHeaders serves any number of damaged files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/mmio_storage.h"
#include "riff/chunk_record.h"
#include "riff/walk_recovery.h"

namespace riff {
class RiffFile;
}

namespace convert {

// Why a reference cannot lend its headers to a file, with the figures that
// show it.
struct ReferenceDifference {
  enum Kind {
    kNone,
    kNotAClip,          // the reference has no movie list or no readable first frame
    kNoMovieData,       // the damaged file holds no movie chunk
    kUndeclaredStream,  // chunks of stream `theirs`; the reference declares `ours` streams
    kStreamKind,        // stream `theirs` holds pictures in one file and sound in the other
    kPictureSize,       // pictures of theirs x theirs2; the reference's ours x ours2
    kPicturesPerFrame,  // `theirs` pictures in a frame chunk; the reference's `ours`
    kSoundBlocks,       // a sound chunk of `theirs` bytes; the reference's blocks of `ours`
  };
  Kind kind = kNone;
  int64_t theirs = 0;  // what the damaged file shows
  int64_t theirs2 = 0;
  int64_t ours = 0;  // what the reference says
  int64_t ours2 = 0;
};

// The pictures of one frame chunk as their JPEG headers describe them.
struct PictureShape {
  int width = 0;
  int height = 0;
  int images = 0;  // images in the chunk (two fields, or one picture)
  bool IsKnown() const { return images > 0; }
};

// The shape of the frame chunk payload `data`: the size of its first image
// and how many images it holds; unknown where its headers are damaged. The
// entropy-coded data is never decoded.
PictureShape ShapeOf(const uint8_t* data, size_t count);

// A damaged file opened behind lent headers, or what kept it from that.
struct SplicedInput {
  std::unique_ptr<platform::MmioStorage> storage;  // none when it could not be done
  ReferenceDifference difference;                  // what did not fit
  int openError = 0;                               // why the file could not be read
  int64_t dataStart = 0;                           // its first movie chunk
  int64_t headersSize = 0;                         // the lent headers' bytes before it
};

class ReferenceHeaders {
 public:
  // The most of the reference read as headers: what precedes its movie data.
  static constexpr int64_t kLargestHeaders = int64_t{4} << 20;

  // Reads the headers and the first frame of `reference`; false when it
  // cannot lend them: openError() is the errno value of a file that could
  // not be read, else 0 for one that is no clip with a movie list and a
  // picture in its first frame.
  bool Load(const std::string& reference);
  int openError() const { return openError_; }

  // `damaged` read behind the loaded headers. Safe to call from several
  // threads at once.
  SplicedInput Splice(const std::string& damaged) const;
  // Moves what a walk of `input` found to the damaged file's own offsets,
  // drops the repairs of the lent headers' own sizes (left 0 on purpose),
  // and notes the bytes the headers stood in for.
  static void ToDamagedFile(const SplicedInput& input, riff::WalkRecovery* recovery);

 private:
  struct Stream {
    bool video = false;
    bool audio = false;
    uint16_t blockAlign = 0;
  };
  // Where the damaged file's movie data begins, -1 when it holds none or
  // its first chunks do not fit (`input` says which).
  int64_t FindMovieData(riff::RiffFile& file, SplicedInput* input) const;
  // Compares the chunk whose header is `id` and `size` at `offset`.
  bool Fits(riff::FourCC id, uint32_t size, int64_t offset, riff::RiffFile& file, bool* pictureSeen,
            bool* soundSeen, ReferenceDifference* difference) const;

  std::vector<uint8_t> headers_;  // up to the movie list's type field; sizes 0
  std::vector<Stream> streams_;
  PictureShape picture_;
  int openError_ = 0;
};

}  // namespace convert
