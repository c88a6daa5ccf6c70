// ClipChecker: reads a clip once, without writing, and judges it: whether
// its chunk tree, sizes and frame counts agree, whether its index points at
// the chunks it names, and which frames hold damaged pictures. It is the
// walk a conversion makes, with nothing written, so a file is judged by the
// same rules that a conversion or a repair of it would follow.
//
// The checker owns its frame buffer and the offsets of the chunks it has
// met; it borrows `progress` (may be none), which must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

  // Readable, whole, and every part agrees.
  bool Sound() const {
    return openError == 0 && isRiff && !cancelled && !recovery.Damaged() && endedAt == 0 &&
           indexWrong == 0;
  }
};

class ClipChecker : public riff::RiffWalker {
 public:
  explicit ClipChecker(riff::WalkProgress* progress) : progress_(progress) {}

  // Reads and judges `name`.
  ClipCheck Check(const std::string& name);

 protected:
  int Begin(riff::RiffFile& file) override;
  int OnChunk(riff::ChunkRecord& chunk, const riff::ChunkRecord* parent,
              riff::RiffFile& file) override;

 private:
  // One chunk of a form's movie data (at any depth), where its form's
  // "idx1" entry would name it.
  struct MovieChunk {
    int64_t offset = 0;  // of its header, from the movie list's type field
    uint32_t size = 0;
    riff::FourCC id;
  };
  void CheckIndex(const riff::ChunkRecord& index, riff::RiffFile& file);
  // Whether an entry names a chunk of the indexed form's movie data, its offsets
  // counted from `base`.
  bool EntryFits(riff::FourCC id, int64_t offset, uint32_t size, int64_t base) const;

  riff::ProgressTracker progress_;
  riff::ChunkBuffer frame_;
  std::vector<MovieChunk> movieChunks_;
  int64_t moviBase_ = -1;  // the type field of the form's first movie list
  ClipCheck result_;
};

}  // namespace convert
