// The chunk operations of the buffered multimedia file layer (mmio.h):
// reading a chunk header, leaving a chunk (fixing the size of a written one),
// writing a chunk header. They work through the layer's own transfers.
#include <cerrno>
#include <limits>

#include "platform/byte_order.h"
#include "platform/error_text.h"
#include "platform/storage/mmio.h"

namespace platform {
namespace {

// Puts `code` where the caller wants the reason of a failure, if anywhere.
void Report(int* error, int code) {
  if (error != nullptr) *error = code;
}

int64_t Position(HMMIO handle) {
  return mmioSeek(handle, 0, SEEK_FROM_CURRENT);
}

}  // namespace

uint32_t mmioDescend(HMMIO handle, MMCKINFO* chunk, const MMCKINFO* /*parent*/,
                     uint32_t /*flags*/) {
  if (handle == nullptr || chunk == nullptr) return MMIOERR_CHUNKNOTFOUND;
  const int64_t start = Position(handle);
  uint8_t header[12];
  // A header that cannot be read is no chunk, whatever the cause.
  if (mmioRead(handle, header, 8) != 8) {
    mmioSeek(handle, start, SEEK_FROM_START);
    return MMIOERR_CHUNKNOTFOUND;
  }
  FourCC id(ReadLE32(header));
  FourCC type;
  if (id == FourCC("RIFF") || id == FourCC("LIST")) {
    if (mmioRead(handle, header + 8, 4) != 4) {
      mmioSeek(handle, start, SEEK_FROM_START);
      return MMIOERR_CHUNKNOTFOUND;
    }
    type = FourCC(ReadLE32(header + 8));
  }
  chunk->ckid = id;
  chunk->cksize = ReadLE32(header + 4);
  chunk->fccType = type;
  chunk->dataOffset = start + 8;
  chunk->dwFlags = 0;
  return MMSYSERR_NOERROR;
}

uint32_t mmioAscend(HMMIO handle, MMCKINFO* chunk, uint32_t /*flags*/, int* error) {
  if (handle == nullptr || chunk == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTSEEK;
  }
  if (chunk->dwFlags & MMIO_DIRTY) {
    const int64_t dataSize = Position(handle) - chunk->dataOffset;
    if (dataSize < 0 || dataSize > std::numeric_limits<uint32_t>::max()) {
      Report(error, kErrorRiffTooLarge);
      return MMIOERR_CANNOTWRITE;
    }
    const auto size = static_cast<uint32_t>(dataSize);
    if (size & 1) {
      const uint8_t pad = 0;
      if (mmioWrite(handle, &pad, 1, error) != 1) return MMIOERR_CANNOTWRITE;
    }
    if (size != chunk->cksize) {
      uint8_t field[4];
      WriteLE32(field, size);
      mmioSeek(handle, chunk->dataOffset - 4, SEEK_FROM_START);
      if (mmioWrite(handle, field, 4, error) != 4) return MMIOERR_CANNOTWRITE;
      chunk->cksize = size;
    }
    chunk->dwFlags &= ~MMIO_DIRTY;
  }
  mmioSeek(handle, PaddedEnd(*chunk), SEEK_FROM_START);
  return MMSYSERR_NOERROR;
}

uint32_t mmioCreateChunk(HMMIO handle, MMCKINFO* chunk, uint32_t flags, int* error) {
  if (handle == nullptr || chunk == nullptr) {
    Report(error, EINVAL);
    return MMIOERR_CANNOTWRITE;
  }
  const int64_t start = Position(handle);
  if (flags & MMIO_CREATERIFF) chunk->ckid = FourCC("RIFF");
  if (flags & MMIO_CREATELIST) chunk->ckid = FourCC("LIST");
  const bool hasType = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  uint8_t header[12];
  WriteLE32(header, chunk->ckid.value());
  WriteLE32(header + 4, chunk->cksize);
  WriteLE32(header + 8, chunk->fccType.value());
  const int64_t length = hasType ? 12 : 8;
  if (mmioWrite(handle, header, length, error) != length) return MMIOERR_CANNOTWRITE;
  chunk->dataOffset = start + 8;
  chunk->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}

}  // namespace platform
