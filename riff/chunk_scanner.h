// ChunkScanner: tells a chunk header that a writer put into a file from bytes
// that only stand where a header should (zeros of a lost disk block, garbage,
// the middle of a frame), and finds the next header a writer put there after
// such damage. The walk asks it only once the structure stops making sense,
// so a healthy file never pays for a search.
//
// The scanner owns a small read buffer for its searches; it borrows the file
// for the length of each call.
#pragma once

#include <cstdint>
#include <vector>

#include "riff/chunk_record.h"
#include "riff/riff_file.h"

namespace riff {

class ChunkScanner {
 public:
  // Streams the headers declare, as their "strl" lists are met; stream chunk
  // numbers at or above it are not trusted once it is known.
  void SetStreamCount(int count) { streamCount_ = count; }
  int streamCount() const { return streamCount_; }

  // A name that movie lists hold: a stream chunk ("00dc", "01wb"; db, dc, pc,
  // wb, tx), an OpenDML index ("ix00"), "LIST", "JUNK" or "idx1".
  bool IsMovieId(FourCC id) const { return IsMovieId(id, streamCount_); }
  // Whether a chunk named `id` in a movie list is a frame that the header
  // counts take in, `streamCount` streams being declared when it is met: a
  // frame chunk ("00dc", "00db") of a declared stream, or of any stream while
  // none is. The walk counts frames by this rule, and the writer patches the
  // frame totals of its output by it.
  static bool CountsAsFrame(FourCC id, int streamCount);
  // A stream chunk's name, whatever its stream number: "00dc", "07wb".
  static bool IsStreamChunk(FourCC id) { return IsMovieId(id, 0) && IsStreamSuffix(id); }
  // Whether a header read where the walk expected one looks like a writer's:
  // in a movie list a movie name (whatever its size says) or four printable
  // characters whose size stays inside the list; elsewhere four printable
  // characters.
  bool LooksReal(const ChunkRecord& chunk, bool inMovieList, int64_t listEnd,
                 int64_t fileSize) const;
  // Whether the 12 bytes at `header` (fewer at the end of the file), found at
  // `offset`, start a chunk a writer put there: a movie name or an "AVIX"
  // form, with a size that fits in the file, and for a frame a JPEG start of
  // image at its data (a frame may run past the end, where a file was cut).
  bool IsSearchHit(RiffFile& file, int64_t offset, const uint8_t* header, size_t count) const;
  // The offset of the first search hit in [from, limit), or -1. Reads the
  // file a block at a time without moving its position.
  int64_t FindNext(RiffFile& file, int64_t from, int64_t limit);
  // The frame chunk name of a declared stream (of any stream while none
  // is) that `id`, no movie or stream chunk name, differs from in one bit
  // ("00dC" for "00dc"), or FourCC() when there is none.
  FourCC FrameIdOneBitFrom(FourCC id) const;
  // The offset of the first header in [from, limit) that a header list
  // holds ("LIST" of a stream, OpenDML or info list; "strh", "strf",
  // "strd", "strn", "indx", "vprp", "dmlh", "JUNK") whose data ends by
  // `limit`, or -1. The header list is searched after damage inside it, so
  // that the stream lists past the damage are kept.
  int64_t FindHeaderListChunk(RiffFile& file, int64_t from, int64_t limit);
  // Forgets the last search (a new file).
  void Reset() { lastFrom_ = lastLimit_ = lastFound_ = -1; }

 private:
  static bool IsMovieId(FourCC id, int streamCount);
  static bool IsStreamSuffix(FourCC id);
  int64_t Search(RiffFile& file, int64_t from, int64_t limit);
  // Reads [from, limit) a block at a time, each overlapping the next by
  // the bytes a hit needs, and hands each to `look` (its offset, the bytes
  // read, the positions a header may start at): the first offset `look`
  // returns, or -1.
  template <typename Look>
  int64_t EachBlock(RiffFile& file, int64_t from, int64_t limit, Look look);

  int streamCount_ = 0;
  std::vector<uint8_t> block_;
  // The last search, which the walk often asks twice: once to repair the
  // size of the chunk before damage, once to go on after it.
  int64_t lastFrom_ = -1;
  int64_t lastLimit_ = -1;
  int64_t lastFound_ = -1;
};

}  // namespace riff
