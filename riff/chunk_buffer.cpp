/*
 * Holds a chunk's bytes either as a view into the file's bytes or in owned storage, with a length,
 * a capacity and one cursor that reads, writes and seeks share. Write first calls Own, which
 * copies a view into storage, so writing never changes the viewed bytes. ViewChunk and LoadChunk
 * fill the buffer from a RiffFile. FindMarker, ReadMarker, BeginSegment and FinishSegment parse
 * and write JPEG segments at the cursor; a segment is opened by ReadMarker or BeginSegment and
 * closed by FinishSegment.
 */
#include "riff/chunk_buffer.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/byte_order.h"
#include "riff/riff_file.h"

namespace riff {
namespace {
constexpr size_t kMinimumAllocation = 256;
// The first piece LoadChunk reads before the storage grows with the data.
constexpr int64_t kFirstLoadPiece = int64_t{1} << 20;
}  // namespace

// Storage that is big enough is reused. The view pointer is saved before view_ is cleared, so the
// copy still reads the viewed bytes.
void ChunkBuffer::Own() {
  if (view_ == nullptr) return;
  const uint8_t* view = view_;
  view_ = nullptr;
  if (!storage_ || capacity_ < length_) {
    storage_ = std::make_unique_for_overwrite<uint8_t[]>(std::max(length_, kMinimumAllocation));
    capacity_ = std::max(length_, kMinimumAllocation);
  }
  if (length_ != 0) std::memcpy(storage_.get(), view, length_);
}

void ChunkBuffer::Grow(size_t count) {
  if (storage_ && capacity_ >= count) return;
  // Example: a capacity of 256 and a need of 300 give 512.
  Reallocate(std::max({count, capacity_ * 2, kMinimumAllocation}));
}

void ChunkBuffer::Reallocate(size_t size) {
  auto fresh = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (storage_ && length_ != 0) std::memcpy(fresh.get(), storage_.get(), length_);
  storage_ = std::move(fresh);
  capacity_ = size;
}

// With `keep`, the bytes are made owned and kept up to the new size; without it, a view is
// dropped. Enough capacity only resets the length and pulls the cursor back inside it. Otherwise
// new storage is made and the cursor goes to 0.
bool ChunkBuffer::Reserve(size_t count, bool keep) {
  if (keep) {
    Own();
  } else {
    view_ = nullptr;
  }
  if (storage_ && capacity_ >= count) {
    length_ = count;
    cursor_ = std::min(cursor_, count);
    return true;
  }
  const size_t size = count == 0 ? kMinimumAllocation : count;
  auto fresh = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (keep && storage_ && length_ != 0)
    std::memcpy(fresh.get(), storage_.get(), std::min(length_, size));
  storage_ = std::move(fresh);
  capacity_ = size;
  length_ = size;
  cursor_ = 0;
  return true;
}

bool ChunkBuffer::SetCapacity(size_t count) {
  view_ = nullptr;
  if (count == 0) {
    storage_.reset();
    capacity_ = length_ = cursor_ = 0;
    return true;
  }
  // The same capacity keeps storage, length and cursor as they are. Any other size frees the
  // storage and reserves fresh, undefined bytes.
  if (storage_ && count == capacity_) return true;
  storage_.reset();
  capacity_ = length_ = cursor_ = 0;
  return Reserve(count, false);
}

int64_t ChunkBuffer::Seek(int64_t offset, int origin) {
  if (!HasStorage()) return 0;
  int64_t base = static_cast<int64_t>(cursor_);
  if (origin == 0) base = 0;
  if (origin == 2) base = static_cast<int64_t>(length_);
  // Origin 0 is the start, 2 the end, and any other the cursor. The target is clamped into the
  // data: with length 10 and cursor 4, an offset of -6 from the cursor gives 0.
  const int64_t target = std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(length_));
  cursor_ = static_cast<size_t>(target);
  return target;
}

size_t ChunkBuffer::Read(void* destination, size_t count) {
  const size_t n = std::min(count, Remaining());
  if (n != 0) std::memcpy(destination, Bytes() + cursor_, n);
  cursor_ += n;
  return n;
}

size_t ChunkBuffer::Write(const void* source, size_t count) {
  Own();
  if (cursor_ + count > length_) {
    Grow(cursor_ + count);
    length_ = cursor_ + count;
  }
  if (count != 0) std::memcpy(storage_.get() + cursor_, source, count);
  cursor_ += count;
  return count;
}

bool ChunkBuffer::ViewChunk(RiffFile& file, uint32_t count) {
  view_ = nullptr;
  length_ = cursor_ = 0;
  if (count > kLargestLoad) return false;
  uint8_t* bytes = nullptr;
  const int64_t there = file.View(count, &bytes);
  // Nothing viewed is a success only for an empty chunk. A short view keeps what it got but
  // returns false.
  if (there <= 0) return there == 0 && count == 0;
  view_ = bytes;
  length_ = static_cast<size_t>(there);
  return length_ == count;
}

bool ChunkBuffer::LoadChunk(RiffFile& file, uint32_t count) {
  view_ = nullptr;
  length_ = cursor_ = 0;
  if (count > kLargestLoad) return false;
  if (!storage_) {
    // The first storage is at most what the file still holds and 1 MiB, so an oversized size field
    // allocates nothing up front; capacity then doubles up to `count`. Example: 3 MiB loads into
    // 1, then 2, then 3 MiB of storage.
    const int64_t there = std::min<int64_t>({count, file.BytesLeft(), kFirstLoadPiece});
    Reallocate(std::max(static_cast<size_t>(there), kMinimumAllocation));
  }
  while (length_ < count) {
    if (length_ == capacity_) Reallocate(std::min<size_t>(count, capacity_ * 2));
    const size_t piece = std::min<size_t>(count, capacity_) - length_;
    const int64_t read = file.Read(storage_.get() + length_, static_cast<int64_t>(piece));
    if (read <= 0) return false;
    length_ += static_cast<size_t>(read);
    if (static_cast<size_t>(read) < piece) return false;
  }
  return true;
}

#if defined(__x86_64__)
namespace {

// The first position in [at, end) where a marker may start (an 0xFF followed
// by a byte of 0xC0 or more), thirty-two positions at a time; `end` when the
// run has none up to its last 32-byte step. Candidates are checked by the
// caller's rule.
__attribute__((target("avx2"))) size_t NextCandidateAvx2(const uint8_t* data, size_t at, size_t end,
                                                         uint32_t* mask) {
  const __m256i allOnes = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i lowestCode = _mm256_set1_epi8(static_cast<char>(0xC0));
  for (; at + 32 <= end; at += 32) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 1));
    const __m256i isFF = _mm256_cmpeq_epi8(first, allOnes);
    // max(next, 0xC0) equals next only when next is 0xC0 or more, unsigned. The second load
    // reaches one byte past the block, which `end`, one short of the length, keeps inside the
    // data.
    const __m256i highNext = _mm256_cmpeq_epi8(_mm256_max_epu8(next, lowestCode), next);
    *mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(isFF, highNext)));
    if (*mask != 0) return at;
  }
  *mask = 0;
  return at;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

int64_t ChunkBuffer::FindMarker(uint8_t second) const {
  if (!HasStorage() || length_ < 2) return -1;
  const uint8_t* data = Bytes();
  const size_t end = length_ - 1;  // the last byte of the data cannot start a marker
  size_t at = cursor_;
  // A `second` of 0 accepts any code IsMarkerCode accepts; any other value must follow the 0xFF
  // exactly.
  if (second == 0) {
#if defined(__x86_64__)
    if (kHaveAvx2) {
      for (;;) {
        uint32_t candidates = 0;
        at = NextCandidateAvx2(data, at, end, &candidates);
        if (candidates == 0) break;
        while (candidates != 0) {
          // The lowest set bit is the earliest position, so the first real marker is returned;
          // clearing it moves to the next candidate.
          const size_t p = at + static_cast<size_t>(__builtin_ctz(candidates));
          if (JpegMarker::IsMarkerCode(platform::ReadBE16(data + p)))
            return static_cast<int64_t>(p);
          candidates &= candidates - 1;
        }
        at += 32;
      }
    }
    // Scan data is long and holds many 0xFF bytes (stuffed as FF 00); a
    // marker is an 0xFF followed by a byte of 0xC0 or more, which sixteen
    // positions at a time rules out for nearly all of them.
    const __m128i allOnes = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i lowestCode = _mm_set1_epi8(static_cast<char>(0xC0));
    for (; at + 16 <= end; at += 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
      const __m128i isFF = _mm_cmpeq_epi8(first, allOnes);
      const __m128i highNext = _mm_cmpeq_epi8(_mm_max_epu8(next, lowestCode), next);
      auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(isFF, highNext)));
      while (candidates != 0) {
        const size_t p = at + static_cast<size_t>(__builtin_ctz(candidates));
        if (JpegMarker::IsMarkerCode(platform::ReadBE16(data + p))) return static_cast<int64_t>(p);
        candidates &= candidates - 1;
      }
    }
#endif
    // Checks one by one the positions left after the wide steps, and every position off x86-64.
    for (; at < end; ++at) {
      if (data[at] == 0xFF && JpegMarker::IsMarkerCode(platform::ReadBE16(data + at))) {
        return static_cast<int64_t>(at);
      }
    }
    return -1;
  }
  for (; at < end; ++at) {
    const auto* found = static_cast<const uint8_t*>(std::memchr(data + at, 0xFF, end - at));
    if (found == nullptr) return -1;
    at = static_cast<size_t>(found - data);
    // A 0xFF followed by another byte is passed over by the loop's step. The search stops at
    // `end`, so the byte after it is in the data.
    if (data[at + 1] == second) return static_cast<int64_t>(at);
  }
  return -1;
}

int ChunkBuffer::ReadMarker(JpegMarker* marker, RestartRule rule) {
  // Returns 1 at the end of the data, -1 when the code or its length field is cut off, else 0.
  if (cursor_ >= length_) return 1;
  marker->flags = 0;
  marker->position = static_cast<int64_t>(cursor_);
  if (Remaining() < 2) return -1;
  uint16_t code = platform::ReadBE16(AtCursor());
  // Bytes that start no marker become one data run, up to the next marker or the end. The cursor
  // stays at the run's start until FinishSegment seeks.
  if (!JpegMarker::IsMarkerCode(code)) code = JpegMarker::kDataRun;
  marker->code = code;
  if (rule == RestartRule::kScan && JpegMarker::IsRestart(code)) {
    marker->flags |= JpegMarker::kStandalone;
  }
  if (marker->HasLength()) {
    if (Remaining() < 4) return -1;
    marker->length = platform::ReadBE16(AtCursor() + 2);
    cursor_ += 4;
  } else if (code != JpegMarker::kDataRun) {
    marker->length = 0;
    cursor_ += 2;
  } else {
    const int64_t next = FindMarker(0);
    const int64_t end = next < 0 ? static_cast<int64_t>(length_) : next;
    marker->length = end - marker->position;
  }
  return 0;
}

int ChunkBuffer::FinishSegment(const JpegMarker& marker) {
  // A segment that was read is skipped by seeking past its prefix and length. One being written
  // gets its length from how far the cursor got: begun at 100 with a 2-byte prefix and the cursor
  // at 114, the length is 12.
  if (!marker.IsBeingWritten()) {
    // A standalone restart marker has length 0 like SOI and EOI.
    Seek(static_cast<int64_t>(marker.position) + JpegMarker::PrefixLength(marker.code) +
             marker.length,
         0);
    return 0;
  }
  const size_t end = cursor_;
  if (marker.HasLength()) {
    const int64_t length =
        static_cast<int64_t>(end) - marker.position - JpegMarker::PrefixLength(marker.code);
    const size_t field = static_cast<size_t>(marker.position) + 2;
    if (field + 2 > length_) return -1;
    platform::WriteBE16(Bytes() + field, static_cast<uint16_t>(length));
    cursor_ = end;
  }
  return 0;
}

std::unique_ptr<JpegMarker> ChunkBuffer::BeginSegment(uint16_t code, bool standalone) {
  auto marker = std::make_unique<JpegMarker>();
  marker->code = code;
  marker->flags = JpegMarker::kWritten | (standalone ? JpegMarker::kStandalone : 0);
  marker->position = static_cast<int64_t>(cursor_);
  uint8_t bytes[4] = {};
  platform::WriteBE16(bytes, code);
  // The code and a zero length placeholder go at the cursor; FinishSegment patches the length once
  // the payload is written.
  if (JpegMarker::PrefixLength(code) == 2 && Write(bytes, 2) != 2) return nullptr;
  if (marker->HasLength() && Write(bytes + 2, 2) != 2) return nullptr;
  return marker;
}

}  // namespace riff
