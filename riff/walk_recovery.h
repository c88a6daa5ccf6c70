// WalkRecovery: what a walk had to work around in a damaged file, so that a
// front end can say exactly what was kept and what was not. The walker fills
// it as it goes; walkers that read frames add what they found inside them.
// A plain value owned by the walker; it is reset at the start of every walk.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace riff {

struct WalkRecovery {
  // A stretch of the file that holds no chunk a reader could use: zeros of a
  // lost block, garbage, the remains of a chunk whose header was destroyed.
  struct SkippedRange {
    int64_t begin = 0;
    int64_t end = 0;
  };
  // A size field that was replaced: where its chunk starts, what it said and
  // what the bytes show.
  struct SizeRepair {
    int64_t chunkStart = 0;
    uint32_t claimed = 0;
    uint32_t found = 0;
  };
  // Ranges and frame numbers are listed up to this many; the counts go on.
  static constexpr size_t kListedMost = 100;

  std::vector<SkippedRange> skipped;  // the first kListedMost ranges, in file order
  int64_t skippedRanges = 0;          // all of them
  int64_t skippedBytes = 0;
  // Size fields that could not be true and were replaced by what the bytes
  // show (a form, list or chunk size of 0, stale, or past its end).
  int64_t sizesRepaired = 0;
  std::vector<SizeRepair> repairs;  // the first kListedMost of them
  // Video frame chunks met inside the movie lists, and the frame total the
  // headers claim (the OpenDML total where there is one, else the main
  // header's), -1 when no header said.
  int64_t framesFound = 0;
  int64_t framesClaimed = -1;
  // The main header counts the first form's frames only; an OpenDML header
  // counts every form's.
  int64_t framesInFirstForm = 0;
  bool claimCountsFirstForm = false;
  // Of those, the empty frame chunks (frames a capture dropped): writers
  // count them in the headers or leave them out, and either is sound.
  int64_t emptyFramesFound = 0;
  int64_t emptyFramesInFirstForm = 0;
  int streamsDeclared = 0;  // "strl" lists in the header list
  // Streams whose chunks the movie lists hold but whose header the damage
  // took (numbers at or above streamsDeclared, ascending): no reader plays
  // them, so they are named. Their chunks are counted in lostStreamChunks.
  std::vector<int> streamsLost;
  int64_t lostStreamChunks = 0;
  // Frame chunks whose name had lost a bit ("00dC") and was given back,
  // the stream's number and a JPEG start of image agreeing.
  int64_t idsRestored = 0;
  // Movie lists whose header was destroyed: the chunks found where one
  // belongs were taken into a rebuilt list.
  int64_t movieListsRebuilt = 0;
  // Frames whose JPEG data is damaged (no start of image, a header segment
  // running past the chunk, no end of image): kept as they are, since a
  // decoder still shows most of such a picture. Counted by walkers that read
  // frames; the first kListedMost frame numbers (from 0) are listed.
  int64_t damagedFrames = 0;
  std::vector<int64_t> damagedFrameNumbers;

  // The file ended inside a list (cut off); its counts then claim more than
  // it holds, which is no further damage.
  bool endedEarly = false;
  // Bytes at the start of the file, up to its first movie chunk, in whose
  // place the headers of a healthy clip of the same kind were read (its own
  // were lost); -1 when the file's own headers were read.
  int64_t headersReplaced = -1;

  // The headers' frame total disagrees with the frames found, counted with
  // and without the empty ones.
  bool CountsWrong() const {
    if (framesClaimed < 0) return false;
    const int64_t found = claimCountsFirstForm ? framesInFirstForm : framesFound;
    const int64_t empty = claimCountsFirstForm ? emptyFramesInFirstForm : emptyFramesFound;
    return framesClaimed != found && framesClaimed != found - empty;
  }
  // Stretches were skipped, sizes replaced or names and lists rebuilt: the
  // chunk tree was damaged, and whatever index the file had may be lost
  // with it.
  bool StructureDamaged() const {
    return skippedRanges > 0 || sizesRepaired > 0 || idsRestored > 0 || movieListsRebuilt > 0;
  }
  // Anything was skipped, rebuilt or lost beyond the end of a file cut
  // short: the input is damaged.
  bool Damaged() const {
    return StructureDamaged() || damagedFrames > 0 || !streamsLost.empty() ||
           headersReplaced >= 0 || (CountsWrong() && !endedEarly);
  }
  // The larger of the frames found and the frames claimed.
  int64_t FramesExpected() const {
    return framesClaimed > framesFound ? framesClaimed : framesFound;
  }

  void NoteSkipped(int64_t begin, int64_t end) {
    if (end <= begin) return;
    if (!skipped.empty() && static_cast<int64_t>(skipped.size()) == skippedRanges &&
        skipped.back().end == begin) {
      skipped.back().end = end;
    } else {
      ++skippedRanges;
      if (skipped.size() < kListedMost) skipped.push_back({begin, end});
    }
    skippedBytes += end - begin;
  }
  void NoteSizeRepair(int64_t chunkStart, uint32_t claimed, uint32_t found) {
    for (SizeRepair& repair : repairs) {
      if (repair.chunkStart == chunkStart) {
        repair.found = found;
        return;
      }
    }
    ++sizesRepaired;
    if (repairs.size() < kListedMost) repairs.push_back({chunkStart, claimed, found});
  }
  void NoteLostStreamChunk(int stream) {
    ++lostStreamChunks;
    const auto at = std::lower_bound(streamsLost.begin(), streamsLost.end(), stream);
    if (at == streamsLost.end() || *at != stream) streamsLost.insert(at, stream);
  }
  void NoteDamagedFrame(int64_t number) {
    ++damagedFrames;
    if (damagedFrameNumbers.size() < kListedMost) damagedFrameNumbers.push_back(number);
  }
};

}  // namespace riff
