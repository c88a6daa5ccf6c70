// MovieIndexCheck: whether a clip's indexes name the chunks they point at.
// The checker's walk hands it every chunk of the movie lists, of every form,
// in file order, and each index it meets: "idx1", the "indx" super index of
// each stream and the "ix##" standard indexes of the movie lists.
//
// An "idx1" entry fits when a chunk of its name and size starts where it
// points; an entry of a list ("rec ", the list flag) when a list of that type
// does. Its offsets count from the movie list's type field or, as some
// writers have them, from the start of the file: the reading that fits more
// entries is the file's. Entries may come in any order.
//
// A standard index entry fits when a chunk of the index's stream and size
// holds the data it points at; a super index entry when a standard index
// starts where it points. Every stream chunk of an "AVIX" form must be named
// by a standard index that a super index points at: readers find those forms'
// chunks through the super index alone, so what it does not reach is lost to
// them.
//
// A plain value: it holds one record per movie chunk (24 bytes), the super
// index entries and the standard index entries that point ahead of where
// they stand, all as many as the file holds, never what a header claims.
#pragma once

#include <cstdint>
#include <vector>

#include "riff/chunk_record.h"
#include "riff/riff_file.h"

namespace convert {

class MovieIndexCheck {
 public:
  // Forgets everything, for the next file.
  void Reset();

  // A chunk of a form's movie data (at any depth, lists too); `laterForm`
  // when it lies in an "AVIX" form.
  void AddMovieChunk(const riff::ChunkRecord& chunk, bool laterForm);
  // Reads and judges an "idx1" whose offsets count from `moviBase` (the type
  // field of its form's first movie list) or from the start of the file.
  void CheckIdx1(const riff::ChunkRecord& index, int64_t moviBase, riff::RiffFile& file);
  // Reads a stream's "indx": the standard indexes it points at.
  void ReadSuperIndex(const riff::ChunkRecord& index, riff::RiffFile& file);
  // Reads and judges an "ix##" met anywhere in the file.
  void CheckStandardIndex(const riff::ChunkRecord& index, riff::RiffFile& file);
  // Judges what pointed ahead of where it stood; call once, at the end.
  void Finish();

  bool hasIndex() const { return hasIndex_; }
  int64_t entries() const { return entries_; }
  // Entries that point at no chunk of their name and size.
  int64_t wrong() const { return wrong_; }
  // Stream chunks of later forms that no standard index reached by a super
  // index names.
  int64_t unindexed() const { return unindexed_; }

 private:
  struct MovieChunk {
    int64_t start = 0;  // of its header
    uint32_t size = 0;
    riff::FourCC id;  // a list's type
    bool list = false;
    bool laterForm = false;
    bool named = false;  // by a standard index that a super index points at
  };
  // A standard index met.
  struct IndexChunk {
    int64_t start = 0;
    uint32_t size = 0;
  };
  // A super index entry, or a standard index entry pointing ahead.
  struct Pointer {
    int64_t start = 0;
    uint32_t size = 0;
    riff::FourCC id;
    bool reached = false;  // its standard index is pointed at by a super index
  };

  MovieChunk* ChunkAt(int64_t start);
  // Whether a chunk of `id` and `size` starts at `start` (marks it named
  // when `reached`).
  bool ChunkFits(int64_t start, uint32_t size, riff::FourCC id, bool reached);
  bool Idx1EntryFits(riff::FourCC id, int64_t start, uint32_t size);
  bool SuperEntryFits(const Pointer& entry) const;
  // Reads `count` bytes of `chunk`'s payload from `offset` into buffer_.
  bool ReadPayload(const riff::ChunkRecord& chunk, int64_t offset, size_t count,
                   riff::RiffFile& file);

  std::vector<MovieChunk> chunks_;  // in file order
  std::vector<IndexChunk> standardIndexes_;
  std::vector<Pointer> superEntries_;
  std::vector<Pointer> ahead_;
  std::vector<uint8_t> buffer_;
  bool hasIndex_ = false;
  int64_t entries_ = 0;
  int64_t wrong_ = 0;
  int64_t unindexed_ = 0;
};

}  // namespace convert
