#include "convert/clip_checker.h"

#include <algorithm>

#include "platform/byte_order.h"

namespace convert {
namespace {

using riff::ChunkRecord;
using riff::FourCC;

constexpr size_t kIndexEntrySize = 16;
constexpr size_t kEntriesPerRead = 4096;

}  // namespace

ClipCheck ClipChecker::Check(const std::string& name) {
  result_ = ClipCheck{};
  movieChunks_.clear();
  moviBase_ = -1;
  Run(name, riff::OpenMode::kRead);
  result_.openError = inputOpenError();
  result_.cancelled = progress_.cancelled();
  result_.recovery = recovery();
  result_.endedAt = inputEndedEarly() ? inputEnd() : 0;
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
  int result = RiffWalker::OnChunk(chunk, parent, file);
  if (progress_.EscapeReleased()) result = -1;
  progress_.SetPositionAt(chunk.dataOffset);

  // An index counts the movie chunks from the first movie list that holds
  // any: one that held none before a later form does not count.
  if (parent == nullptr && chunk.IsRiff() && movieChunks_.empty()) moviBase_ = -1;
  if (chunk.IsListOf(FourCC("movi")) && parent != nullptr && parent->IsRiff() && moviBase_ < 0) {
    moviBase_ = chunk.dataOffset;
    return result;
  }
  if (chunk.ckid == FourCC("idx1")) {
    if (!result_.hasIndex) CheckIndex(chunk, file);
    return result;
  }
  // Whatever the form's movie lists hold, at any depth, may have an entry,
  // its offset counted from the first list.
  if (moviBase_ >= 0 && !result_.hasIndex && InMovieList() && !chunk.IsRiff() &&
      !chunk.IsListOf(FourCC("movi"))) {
    movieChunks_.push_back({chunk.Start() - moviBase_, chunk.cksize, chunk.ckid});
  }
  if (!InMovieList() || chunk.IsRiff()) return result;
  if (chunk.IsFrame() && chunk.cksize <= riff::ChunkBuffer::kLargestLoad &&
      (frame_.ViewChunk(file, chunk.cksize) || frame_.Length() != 0)) {
    NoteFrameBytes(frame_.Data(), frame_.Length());
  }
  return result;
}

bool ClipChecker::EntryFits(FourCC id, int64_t offset, uint32_t size, int64_t base) const {
  const int64_t relative = offset - base;
  const auto at =
      std::lower_bound(movieChunks_.begin(), movieChunks_.end(), relative,
                       [](const MovieChunk& chunk, int64_t value) { return chunk.offset < value; });
  return at != movieChunks_.end() && at->offset == relative && at->id == id &&
         (at->size == size || id == FourCC("LIST"));
}

void ClipChecker::CheckIndex(const ChunkRecord& index, riff::RiffFile& file) {
  result_.hasIndex = true;
  // Offsets count from the movie list's type field, or (some writers) from
  // the start of the file: the first entry tells which.
  int64_t base = -1;
  if (moviBase_ < 0) return;
  uint8_t block[kIndexEntrySize * kEntriesPerRead];
  for (int64_t left = index.cksize - index.cksize % kIndexEntrySize; left > 0;) {
    const auto want = std::min<int64_t>(left, sizeof block);
    if (file.Read(block, want) != want) return;
    left -= want;
    for (const uint8_t* entry = block; entry < block + want; entry += kIndexEntrySize) {
      const FourCC id(platform::ReadLE32(entry));
      const int64_t offset = platform::ReadLE32(entry + 8);
      const uint32_t size = platform::ReadLE32(entry + 12);
      if (base < 0)
        base = !EntryFits(id, offset, size, 0) && EntryFits(id, offset, size, moviBase_) ? moviBase_
                                                                                         : 0;
      ++result_.indexEntries;
      if (!EntryFits(id, offset, size, base)) ++result_.indexWrong;
    }
  }
}

}  // namespace convert
