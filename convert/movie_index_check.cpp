/*
 * Checks whether a clip's indexes point at the chunks they name. The walk records each movie chunk
 * in file order through AddMovieChunk. CheckIdx1 and CheckStandardIndex read index payloads in
 * blocks of at most 64 KiB into the shared buffer_ and look each entry up by binary search over
 * those records. ReadSuperIndex keeps super entries sorted by start, so a standard index learns
 * whether one reaches it; this works only if the super index was read first. Entries pointing
 * ahead of their own index wait for Finish, which also judges super entries and counts unnamed
 * later-form chunks.
 */
#include "convert/movie_index_check.h"

#include <algorithm>

#include "platform/byte_order.h"
#include "riff/opendml_index.h"

namespace convert {
namespace {

using riff::ChunkRecord;
using riff::FourCC;

// The code reads the id at byte 0, the offset at 8 and the size at 12.
constexpr size_t kIdx1EntrySize = 16;
constexpr size_t kIndexHeaderSize = 24;  // of "indx" and "ix##"
constexpr size_t kSuperEntrySize = 16;
constexpr size_t kBlock = 64 * 1024;
constexpr uint32_t kIndexOfIndexes = 0;
constexpr uint32_t kIndexOfChunks = 1;
// This high bit of a standard index entry's size is masked off before sizes are compared.
constexpr uint32_t kNotKeyFrame = 0x80000000u;

uint64_t ReadLE64(const uint8_t* bytes) {
  // The high word is widened before the shift so its bits are not lost.
  return platform::ReadLE32(bytes) | uint64_t{platform::ReadLE32(bytes + 4)} << 32;
}

}  // namespace

void MovieIndexCheck::Reset() {
  chunks_.clear();
  standardIndexes_.clear();
  superEntries_.clear();
  ahead_.clear();
  hasIndex_ = false;
  entries_ = wrong_ = unindexed_ = 0;
}

void MovieIndexCheck::AddMovieChunk(const ChunkRecord& chunk, bool laterForm) {
  // The walk goes front to back; a record out of order would only break the search.
  if (!chunks_.empty() && chunk.Start() <= chunks_.back().start) return;
  MovieChunk record;
  record.start = chunk.Start();
  record.size = chunk.cksize;
  record.list = chunk.IsList();
  // A list keeps its type here, so Idx1EntryFits can compare "rec " against it.
  record.id = record.list ? chunk.fccType : chunk.ckid;
  record.laterForm = laterForm;
  chunks_.push_back(record);
}

MovieIndexCheck::MovieChunk* MovieIndexCheck::ChunkAt(int64_t start) {
  const auto at =
      std::lower_bound(chunks_.begin(), chunks_.end(), start,
                       [](const MovieChunk& chunk, int64_t value) { return chunk.start < value; });
  // Only an exact start matches; an offset inside or between chunks gives nullptr.
  return at != chunks_.end() && at->start == start ? &*at : nullptr;
}

bool MovieIndexCheck::ChunkFits(int64_t start, uint32_t size, FourCC id, bool reached) {
  MovieChunk* chunk = ChunkAt(start);
  if (chunk == nullptr || chunk->list || chunk->id != id || chunk->size != size) return false;
  // Only a reached index marks the chunk, and Finish counts unmarked later-form chunks as
  // unindexed.
  if (reached) chunk->named = true;
  return true;
}

bool MovieIndexCheck::Idx1EntryFits(FourCC id, int64_t start, uint32_t size) {
  const MovieChunk* chunk = ChunkAt(start);
  if (chunk == nullptr) return false;
  // A list's entry names its type ("rec "); its size is not always the list's.
  if (chunk->list) return chunk->id == id || id == FourCC("LIST");
  return chunk->id == id && chunk->size == size;
}

bool MovieIndexCheck::ReadPayload(const ChunkRecord& chunk, int64_t offset, size_t count,
                                  riff::RiffFile& file) {
  buffer_.resize(count);
  // buffer_ is overwritten on each call. A short read at the file's end returns false, and callers
  // stop there, so only the complete blocks of a cut index are judged.
  return file.PeekAt(chunk.dataOffset + offset, buffer_.data(), count) ==
         static_cast<int64_t>(count);
}

void MovieIndexCheck::CheckIdx1(const ChunkRecord& index, int64_t moviBase, riff::RiffFile& file) {
  hasIndex_ = true;
  // A negative base still marks the file as indexed, but no entries are judged.
  if (moviBase < 0) return;
  // Entries that fit with offsets from the movie list, and from the file's start.
  int64_t wrongFromList = 0;
  int64_t wrongFromFile = 0;
  // A trailing partial entry is dropped: a cksize of 40 gives 32 bytes, or two entries.
  const int64_t total = index.cksize - index.cksize % kIdx1EntrySize;
  for (int64_t done = 0; done < total;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(total - done, kBlock));
    if (!ReadPayload(index, done, want, file)) break;
    done += static_cast<int64_t>(want);
    for (size_t at = 0; at < want; at += kIdx1EntrySize) {
      const uint8_t* entry = buffer_.data() + at;
      const FourCC id(platform::ReadLE32(entry));
      const int64_t offset = platform::ReadLE32(entry + 8);
      const uint32_t size = platform::ReadLE32(entry + 12);
      ++entries_;
      if (!Idx1EntryFits(id, moviBase + offset, size)) ++wrongFromList;
      if (!Idx1EntryFits(id, offset, size)) ++wrongFromFile;
    }
  }
  // The reading with fewer misses is taken. For 10 entries with 0 misses from the list and 10 from
  // the file, 0 is added.
  wrong_ += std::min(wrongFromList, wrongFromFile);
}

void MovieIndexCheck::ReadSuperIndex(const ChunkRecord& index, riff::RiffFile& file) {
  if (index.cksize < kIndexHeaderSize || !ReadPayload(index, 0, kIndexHeaderSize, file)) return;
  const uint32_t longsPerEntry = platform::ReadLE16(buffer_.data());
  const uint32_t type = buffer_[3];
  const uint32_t inUse = platform::ReadLE32(buffer_.data() + 4);
  // An empty super index does not count as an index.
  if (inUse == 0) return;
  hasIndex_ = true;
  // A super index of the wrong shape counts as one entry, and that entry is wrong.
  if (longsPerEntry != kSuperEntrySize / 4 || type != kIndexOfIndexes) {
    ++entries_;
    ++wrong_;
    return;
  }
  const size_t first = superEntries_.size();
  // The count is what the header claims, capped by what the chunk holds. With inUse 1000 and
  // cksize 184, the count is 10 entries, or 160 bytes.
  const int64_t total =
      std::min<int64_t>(int64_t{inUse} * kSuperEntrySize,
                        (index.cksize - kIndexHeaderSize) / kSuperEntrySize * kSuperEntrySize);
  for (int64_t done = 0; done < total;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(total - done, kBlock));
    if (!ReadPayload(index, int64_t{kIndexHeaderSize} + done, want, file)) break;
    done += static_cast<int64_t>(want);
    for (size_t at = 0; at < want; at += kSuperEntrySize) {
      const uint8_t* entry = buffer_.data() + at;
      Pointer pointer;
      const uint64_t start = ReadLE64(entry);
      // A start above INT64_MAX becomes -1, which matches no standard index.
      pointer.start = start > uint64_t{INT64_MAX} ? -1 : static_cast<int64_t>(start);
      pointer.size = platform::ReadLE32(entry + 8);
      superEntries_.push_back(pointer);
    }
  }
  const auto byStart = [](const Pointer& a, const Pointer& b) { return a.start < b.start; };
  // Only the new run is sorted and then merged in, keeping the whole vector sorted for the binary
  // search in CheckStandardIndex.
  std::sort(superEntries_.begin() + static_cast<std::ptrdiff_t>(first), superEntries_.end(),
            byStart);
  std::inplace_merge(superEntries_.begin(),
                     superEntries_.begin() + static_cast<std::ptrdiff_t>(first),
                     superEntries_.end(), byStart);
}

void MovieIndexCheck::CheckStandardIndex(const ChunkRecord& index, riff::RiffFile& file) {
  hasIndex_ = true;
  standardIndexes_.push_back({index.Start(), index.cksize});
  const bool reached = std::binary_search(
      superEntries_.begin(), superEntries_.end(), Pointer{index.Start(), 0, FourCC(), false},
      [](const Pointer& a, const Pointer& b) { return a.start < b.start; });
  if (index.cksize < kIndexHeaderSize || !ReadPayload(index, 0, kIndexHeaderSize, file)) return;
  const uint32_t longsPerEntry = platform::ReadLE16(buffer_.data());
  const uint32_t type = buffer_[3];
  const uint32_t inUse = platform::ReadLE32(buffer_.data() + 4);
  const FourCC id(platform::ReadLE32(buffer_.data() + 8));
  const uint64_t base = ReadLE64(buffer_.data() + 12);
  // Each entry needs at least an offset and a size, two longs.
  if (longsPerEntry < 2 || type != kIndexOfChunks) {
    // Readers that follow the super index find no entries here.
    if (reached) {
      ++entries_;
      ++wrong_;
    }
    return;
  }
  const size_t stride = size_t{longsPerEntry} * 4;
  const int64_t fit = (index.cksize - kIndexHeaderSize) / stride;
  const int64_t total = std::min<int64_t>(inUse, fit) * static_cast<int64_t>(stride);
  // The block is rounded down to whole entries; 12-byte entries give 65532. An entry larger than
  // 64 KiB makes the block one entry.
  const size_t block = kBlock / stride * stride + (stride > kBlock ? stride : 0);
  for (int64_t done = 0; done < total;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(total - done, block));
    if (!ReadPayload(index, int64_t{kIndexHeaderSize} + done, want, file)) break;
    done += static_cast<int64_t>(want);
    for (size_t at = 0; at < want; at += stride) {
      const uint8_t* entry = buffer_.data() + at;
      // The entry points at the data, past the chunk's header.
      const uint64_t data = base + platform::ReadLE32(entry);
      const int64_t start =
          data > uint64_t{INT64_MAX} ? -1 : static_cast<int64_t>(data) - ChunkRecord::kHeaderSize;
      const uint32_t size = platform::ReadLE32(entry + 4) & ~kNotKeyFrame;
      ++entries_;
      // The walk has not yet recorded chunks at or past this index, so these entries wait in
      // ahead_ for Finish.
      if (start >= index.Start()) {
        ahead_.push_back({start, size, id, reached});
      } else if (!ChunkFits(start, size, id, reached)) {
        ++wrong_;
      }
    }
  }
}

bool MovieIndexCheck::SuperEntryFits(const Pointer& entry) const {
  const auto at =
      std::lower_bound(standardIndexes_.begin(), standardIndexes_.end(), entry.start,
                       [](const IndexChunk& chunk, int64_t value) { return chunk.start < value; });
  // Its size counts the chunk's header; some writers leave the header out.
  return at != standardIndexes_.end() && at->start == entry.start &&
         (entry.size == at->size + ChunkRecord::kHeaderSize || entry.size == at->size);
}

void MovieIndexCheck::Finish() {
  // Every movie chunk is recorded by now, so the deferred entries can be judged.
  for (const Pointer& entry : ahead_) {
    if (!ChunkFits(entry.start, entry.size, entry.id, entry.reached)) ++wrong_;
  }
  // Super entries are counted here, against every standard index met in the file.
  for (const Pointer& entry : superEntries_) {
    ++entries_;
    if (!SuperEntryFits(entry)) ++wrong_;
  }
  for (const MovieChunk& chunk : chunks_) {
    // Only ids for which StreamOf gives a non-negative value count.
    if (chunk.laterForm && !chunk.list && !chunk.named &&
        riff::OpenDmlIndex::StreamOf(chunk.id) >= 0) {
      ++unindexed_;
    }
  }
}

}  // namespace convert
