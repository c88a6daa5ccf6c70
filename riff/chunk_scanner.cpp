#include "riff/chunk_scanner.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace riff {
namespace {

constexpr size_t kSearchBlock = size_t{64} << 10;
// A hit needs its header, a list's type and a frame's first two bytes.
constexpr size_t kHitBytes = 12;
// Zeros are passed over this many at a time where they fill the stretch.
constexpr size_t kZeroStretch = 4096;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsPrintable(FourCC id) {
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<uint8_t>(id.At(i));
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// Bytes that can begin a movie name: a stream number, "ix", "LIST", "JUNK",
// "idx1" and "RIFF".
struct HitStarts {
  bool table[256] = {};
  constexpr HitStarts() {
    for (int c = '0'; c <= '9'; ++c) table[c] = true;
    for (const char c : {'i', 'L', 'J', 'R'}) table[static_cast<uint8_t>(c)] = true;
  }
};
constexpr HitStarts kHitStarts;

bool IsHeaderListChunk(FourCC id, FourCC type) {
  if (id == FourCC("LIST")) {
    return type == FourCC("strl") || type == FourCC("odml") || type == FourCC("INFO");
  }
  for (const FourCC known : {FourCC("strh"), FourCC("strf"), FourCC("strd"), FourCC("strn"),
                             FourCC("indx"), FourCC("vprp"), FourCC("dmlh"), FourCC("JUNK")}) {
    if (id == known) return true;
  }
  return false;
}

}  // namespace

bool ChunkScanner::IsStreamSuffix(FourCC id) {
  return id.EndsWith('d', 'c') || id.EndsWith('d', 'b') || id.EndsWith('w', 'b') ||
         id.EndsWith('p', 'c') || id.EndsWith('t', 'x');
}

FourCC ChunkScanner::FrameIdOneBitFrom(FourCC id) const {
  // Another stream's name ("01dc") is that stream's chunk, declared or not.
  if (IsMovieId(id) || IsStreamChunk(id)) return FourCC();
  const int streams = streamCount_ > 0 ? std::min(streamCount_, 100) : 100;
  for (int stream = 0; stream < streams; ++stream) {
    for (const char last : {'c', 'b'}) {
      const char name[5] = {static_cast<char>('0' + stream / 10),
                            static_cast<char>('0' + stream % 10), 'd', last, 0};
      const FourCC frame(name);
      const uint32_t differ = frame.value() ^ id.value();
      // One bit set: a power of two.
      if (differ != 0 && (differ & (differ - 1)) == 0) return frame;
    }
  }
  return FourCC();
}

template <typename Look>
int64_t ChunkScanner::EachBlock(RiffFile& file, int64_t from, int64_t limit, Look look) {
  if (block_.size() < kSearchBlock + kHitBytes) block_.resize(kSearchBlock + kHitBytes);
  for (int64_t start = from; start + static_cast<int64_t>(ChunkRecord::kHeaderSize) <= limit;
       start += static_cast<int64_t>(kSearchBlock)) {
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(block_.size()), limit - start);
    const int64_t got = file.PeekAt(start, block_.data(), static_cast<size_t>(want));
    if (got < static_cast<int64_t>(ChunkRecord::kHeaderSize)) return -1;
    const auto candidates = static_cast<size_t>(
        std::min<int64_t>(got - static_cast<int64_t>(ChunkRecord::kHeaderSize) + 1,
                          static_cast<int64_t>(kSearchBlock)));
    const int64_t hit = look(start, static_cast<size_t>(got), candidates);
    if (hit >= 0) return hit;
  }
  return -1;
}

int64_t ChunkScanner::FindHeaderListChunk(RiffFile& file, int64_t from, int64_t limit) {
  limit = std::min(limit, file.Size());
  return EachBlock(file, from, limit, [&](int64_t start, size_t got, size_t candidates) {
    for (size_t i = 0; i < candidates; ++i) {
      const uint8_t* header = block_.data() + i;
      const FourCC id(platform::ReadLE32(header));
      const FourCC type = i + 12 <= got ? FourCC(platform::ReadLE32(header + 8)) : FourCC();
      if (!IsHeaderListChunk(id, type)) continue;
      const int64_t offset = start + static_cast<int64_t>(i);
      const int64_t end = offset + ChunkRecord::kHeaderSize + platform::ReadLE32(header + 4);
      if (end <= limit) return offset;
    }
    return int64_t{-1};
  });
}

bool ChunkScanner::IsMovieId(FourCC id, int streamCount) {
  if (id == FourCC("LIST") || id == FourCC("JUNK") || id == FourCC("idx1")) return true;
  if (id.At(0) == 'i' && id.At(1) == 'x') return IsDigit(id.At(2)) && IsDigit(id.At(3));
  if (!IsDigit(id.At(0)) || !IsDigit(id.At(1)) || !IsStreamSuffix(id)) return false;
  const int stream = (id.At(0) - '0') * 10 + (id.At(1) - '0');
  return streamCount == 0 || stream < streamCount;
}

bool ChunkScanner::CountsAsFrame(FourCC id, int streamCount) {
  return (id.EndsWith('d', 'b') || id.EndsWith('d', 'c')) && IsMovieId(id, streamCount);
}

bool ChunkScanner::LooksReal(const ChunkRecord& chunk, bool inMovieList, int64_t listEnd,
                             int64_t fileSize) const {
  if (!inMovieList) return IsPrintable(chunk.ckid);
  if (chunk.IsRiff()) return true;
  // A movie name where a header belongs is taken; a size that runs past its
  // list is the walk's to repair.
  if (IsMovieId(chunk.ckid)) return true;
  return IsPrintable(chunk.ckid) && chunk.PaddedEnd() <= std::min(listEnd, fileSize);
}

bool ChunkScanner::IsSearchHit(RiffFile& file, int64_t offset, const uint8_t* header,
                               size_t count) const {
  if (count < ChunkRecord::kHeaderSize) return false;
  const FourCC id(platform::ReadLE32(header));
  const uint32_t size = platform::ReadLE32(header + 4);
  const int64_t dataEnd = offset + ChunkRecord::kHeaderSize + size;
  const bool fits = dataEnd <= file.Size();
  if (id == FourCC("RIFF")) {
    // A later form, whose size the writer may never have fixed.
    return count >= 12 && FourCC(platform::ReadLE32(header + 8)) == FourCC("AVIX");
  }
  if (!IsMovieId(id)) return false;
  if (id == FourCC("LIST")) {
    if (count < 12 || size < 4 || !fits) return false;
    const FourCC type(platform::ReadLE32(header + 8));
    return type == FourCC("rec ") || type == FourCC("movi");
  }
  if (id == FourCC("idx1")) return fits && size % 16 == 0;
  if (id.EndsWith('d', 'c') || id.EndsWith('d', 'b')) {
    if (size == 0) return true;
    // A frame starts with a JPEG start of image; the last may be cut off.
    uint8_t start[2];
    const bool imageStart = count >= 10 ? (header[8] == 0xFF && header[9] == 0xD8)
                                        : file.PeekAt(offset + 8, start, 2) == 2 &&
                                              start[0] == 0xFF && start[1] == 0xD8;
    return imageStart && (fits || size <= ChunkRecord::kHeaderSize + (64u << 20));
  }
  return fits;
}

int64_t ChunkScanner::FindNext(RiffFile& file, int64_t from, int64_t limit) {
  limit = std::min(limit, file.Size());
  if (from == lastFrom_ && limit == lastLimit_) return lastFound_;
  lastFrom_ = from;
  lastLimit_ = limit;
  lastFound_ = Search(file, from, limit);
  return lastFound_;
}

int64_t ChunkScanner::Search(RiffFile& file, int64_t from, int64_t limit) {
  return EachBlock(file, from, limit, [&](int64_t start, size_t got, size_t candidates) {
    for (size_t i = 0; i < candidates;) {
      // Zeros of a lost block or of space a capture reserved (gigabytes, in
      // a sparse file) pass a page at a time where they fill it (a stretch
      // is all zeros when it starts with one and equals itself moved on by
      // a byte), else eight at a time.
      if (i % kZeroStretch == 0 && i + kZeroStretch <= candidates && block_[i] == 0 &&
          std::memcmp(block_.data() + i, block_.data() + i + 1, kZeroStretch - 1) == 0) {
        i += kZeroStretch;
        continue;
      }
      if (i + 8 <= candidates) {
        uint64_t word;
        std::memcpy(&word, block_.data() + i, sizeof word);
        if (word == 0) {
          i += 8;
          continue;
        }
      }
      if (kHitStarts.table[block_[i]]) {
        const size_t count = std::min(kHitBytes, got - i);
        const int64_t offset = start + static_cast<int64_t>(i);
        if (IsSearchHit(file, offset, block_.data() + i, count)) return offset;
      }
      ++i;
    }
    return int64_t{-1};
  });
}

}  // namespace riff
