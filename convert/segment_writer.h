// SegmentWriter: where a JPEG image is rebuilt segment by segment. What the
// rebuild makes itself (codes, length fields, inserted or changed segments)
// is stored in the writer, and so are small payloads (tables, markers'
// texts); larger payloads handed over with WriteSegment are only referred to,
// so the bulk of an image (its scan data) is never copied here, only once
// more when the image goes out (CopyOut).
//
// The writer owns its stored bytes and the list of pieces. It borrows the
// payloads given to WriteSegment: they must stay unchanged until the next
// Prepare. Prepare readies the writer for one frame; the bytes written stay
// readable through CopyOut after Finish, until the next Prepare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "riff/chunk_buffer.h"
#include "riff/jpeg_marker.h"

namespace convert {

using riff::ChunkBuffer;
using riff::JpegMarker;

class SegmentWriter {
 public:
  // Payloads up to this size are stored rather than referred to.
  static constexpr size_t kLargestStoredPayload = 1024;

  SegmentWriter() = default;
  SegmentWriter(const SegmentWriter&) = delete;
  SegmentWriter& operator=(const SegmentWriter&) = delete;

  // Forgets everything written and holds room for `capacity` stored bytes.
  bool Prepare(size_t capacity);
  // Closes the open segment and begins one with `code` (a `standalone` one
  // has no length field); what WriteBytes adds belongs to it.
  bool OpenSegment(uint16_t code, bool standalone = false);
  // Stores `count` bytes.
  bool WriteBytes(const void* bytes, size_t count);
  // Writes a whole segment shaped like `marker`: its code, a length field if
  // it has one, and `count` payload bytes (the run itself for a data run),
  // which are referred to, not copied, unless they are few.
  bool WriteSegment(const JpegMarker& marker, const void* payload, size_t count);
  // The same for a segment the rebuild makes: its payload is stored.
  bool WriteSegment(uint16_t code, const void* payload, size_t count);
  // Closes the open segment; Offset gives 0 from now on, and the bytes
  // written stay readable through CopyOut until the next Prepare.
  bool Finish();

  // Offset at which the next byte goes, counted from Prepare (0 after Finish).
  size_t Offset() const { return size_ - finished_; }
  // Hands the bytes [offset, offset + length) of what was written since
  // Prepare to `sink`, piece by piece, each with whether it is a payload
  // referred to (true) or bytes the writer stored (false).
  void CopyOut(size_t offset, size_t length,
               const std::function<void(const uint8_t*, size_t, bool)>& sink) const;

 private:
  struct Piece {
    size_t start;  // offset among all bytes written since Prepare
    size_t size;
    const uint8_t* borrowed;  // the payload referred to, or none
    size_t storedOffset;      // else where the bytes lie in stored_
  };

  void Store(const void* bytes, size_t count);
  bool CloseSegment();

  std::vector<uint8_t> stored_;
  std::vector<Piece> pieces_;
  size_t size_ = 0;      // bytes written since Prepare
  size_t finished_ = 0;  // size_ at Finish
  // The open segment's length field in stored_, and where the segment began.
  bool open_ = false;
  size_t openLengthField_ = 0;
  size_t openStart_ = 0;
  size_t openPrefix_ = 0;
};

}  // namespace convert
