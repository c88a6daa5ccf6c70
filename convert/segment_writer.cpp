/*
 * Builds one JPEG image as an ordered list of pieces, each either a span of the writer's own
 * stored_ buffer or a pointer into a caller's payload. Store appends bytes and lengthens the last
 * piece when it is a stored one ending exactly where the new bytes go. OpenSegment reserves a
 * two-byte length field that CloseSegment fills once the segment's end is known, and every new
 * segment closes the open one first. CopyOut walks the pieces by offset, so the image goes out
 * with its scan data never copied here.
 */
#include "convert/segment_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"

namespace convert {

bool SegmentWriter::Prepare(size_t capacity) {
  stored_.clear();
  stored_.reserve(capacity);
  pieces_.clear();
  // Clearing finished_ makes Offset count again from 0.
  size_ = finished_ = 0;
  open_ = false;
  return true;
}

void SegmentWriter::Store(const void* bytes, size_t count) {
  if (count == 0) return;
  const size_t at = stored_.size();
  const auto* in = static_cast<const uint8_t*>(bytes);
  stored_.insert(stored_.end(), in, in + count);
  // A borrowed piece in between breaks the run: stored_ is contiguous but the image is not. E.g.
  // 10 stored bytes, a 2000-byte borrowed payload, then 4 stored bytes give three pieces starting
  // at 0, 10 and 2010.
  if (!pieces_.empty() && pieces_.back().borrowed == nullptr &&
      pieces_.back().storedOffset + pieces_.back().size == at) {
    pieces_.back().size += count;
  } else {
    pieces_.push_back({size_, count, nullptr, at});
  }
  size_ += count;
}

bool SegmentWriter::CloseSegment() {
  if (!open_) return true;
  open_ = false;
  if (openLengthField_ == SIZE_MAX) return true;
  // The length counts its own two bytes and the payload, not the marker prefix: a 2-byte prefix,
  // the field and 10 payload bytes give 14 - 2 = 12.
  const size_t length = size_ - openStart_ - openPrefix_;
  if (length > 0xFFFF) return false;
  // openLengthField_ is an offset, not a pointer, so growth of stored_ since OpenSegment does not
  // move it.
  platform::WriteBE16(stored_.data() + openLengthField_, static_cast<uint16_t>(length));
  return true;
}

bool SegmentWriter::OpenSegment(uint16_t code, bool standalone) {
  if (!CloseSegment()) return false;
  uint8_t bytes[4];
  platform::WriteBE16(bytes, code);
  openStart_ = size_;
  openPrefix_ = static_cast<size_t>(JpegMarker::PrefixLength(code));
  Store(bytes, openPrefix_);
  openLengthField_ = SIZE_MAX;
  if (JpegMarker::HasLengthField(code) && !standalone) {
    // Taken before Store, this is exactly where the field's two bytes land.
    openLengthField_ = stored_.size();
    Store(bytes + 2, 2);
  }
  open_ = true;
  return true;
}

bool SegmentWriter::WriteBytes(const void* bytes, size_t count) {
  Store(bytes, count);
  return true;
}

bool SegmentWriter::WriteSegment(const JpegMarker& marker, const void* payload, size_t count) {
  if (!CloseSegment()) return false;
  const bool standalone = (marker.flags & JpegMarker::kStandalone) != 0;
  const bool withLength = JpegMarker::HasLengthField(marker.code) && !standalone;
  uint8_t header[4];
  platform::WriteBE16(header, marker.code);
  const auto prefix = static_cast<size_t>(JpegMarker::PrefixLength(marker.code));
  if (withLength) {
    // The written length includes the field itself, so a payload may be at most 0xFFFD bytes.
    if (count + 2 > 0xFFFF) return false;
    platform::WriteBE16(header + 2, static_cast<uint16_t>(count + 2));
  }
  Store(header, prefix + (withLength ? 2 : 0));
  // A 1024-byte payload is copied; one of 1025 is only referred to and must stay unchanged until
  // the next Prepare.
  if (count <= kLargestStoredPayload) {
    // Tables and other small payloads join the stored bytes around them,
    // so that an image goes out in a few pieces.
    Store(payload, count);
  } else {
    pieces_.push_back({size_, count, static_cast<const uint8_t*>(payload), 0});
    // size_ grows while stored_ does not: the borrowed bytes take offsets without taking room.
    size_ += count;
  }
  return true;
}

bool SegmentWriter::WriteSegment(uint16_t code, const void* payload, size_t count) {
  // Not standalone, so a code with a length field gets one, filled by the CloseSegment below.
  if (!OpenSegment(code)) return false;
  Store(payload, count);
  return CloseSegment();
}

bool SegmentWriter::Finish() {
  const bool closed = CloseSegment();
  // Set even when the last length did not fit, so Offset reads 0 either way.
  finished_ = size_;
  return closed;
}

void SegmentWriter::CopyOut(size_t offset, size_t length,
                            const std::function<void(const uint8_t*, size_t, bool)>& sink) const {
  size_t begin = offset;
  // A range past the end is cut at size_, so the sink may get fewer bytes than asked for.
  const size_t end = std::min(begin + length, size_);
  // upper_bound finds the first piece starting after `begin`; stepping back one gives the piece
  // that holds it. With pieces at 0, 10 and 2010, CopyOut(5, 10) hands 5 stored bytes from offset
  // 5, then 5 borrowed bytes flagged true.
  auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), begin,
                                [](size_t at, const Piece& p) { return at < p.start; });
  if (piece != pieces_.begin()) --piece;
  for (; piece != pieces_.end() && begin < end; ++piece) {
    const size_t pieceEnd = piece->start + piece->size;
    if (pieceEnd <= begin) continue;
    const size_t skip = begin - piece->start;
    const size_t take = std::min(pieceEnd, end) - begin;
    const uint8_t* data =
        piece->borrowed != nullptr ? piece->borrowed : stored_.data() + piece->storedOffset;
    sink(data + skip, take, piece->borrowed != nullptr);
    begin += take;
  }
}

}  // namespace convert
