// Buffered multimedia file access with RIFF chunk handling.
//
// An HMMIO is one open file with a large buffer. Chunk headers are read and
// written through the buffer, so walking a file costs no system call per
// header. A file opened for reading is read in blocks that grow to a few
// megabytes as the reads go on, and payloads can be looked at where they lie
// in them (mmioView); other large transfers bypass the buffer. The handle
// owns its storage and buffers; mmioClose releases them. Positions and chunk offsets are 64-bit,
// so a file of several RIFF forms can be walked and written past 4 GiB; a
// chunk's own size stays 32-bit, as the format has it.
//
// The bytes live in an MmioStorage (mmio_storage.h): a disk file by default,
// or any storage a caller hands over in MMIOINFO (tests use one in memory
// that can fail).
//
// The calls that can fail for a reason the system gives put that reason into
// their optional `error` parameter when they fail: an errno value or one of
// platform's own (error_text.h), taken where the failure happened. A call
// that succeeds leaves it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/four_cc.h"
#include "platform/storage/mmio_storage.h"

namespace platform {

// Open modes. Sharing modes are accepted for compatibility; this platform
// has no mandatory file locks, so they do not keep other processes out.
constexpr uint32_t MMIO_READ = 0x0000;
constexpr uint32_t MMIO_WRITE = 0x0001;
constexpr uint32_t MMIO_READWRITE = 0x0002;
constexpr uint32_t MMIO_EXCLUSIVE = 0x0010;
constexpr uint32_t MMIO_DENYWRITE = 0x0020;
constexpr uint32_t MMIO_DENYREAD = 0x0030;
constexpr uint32_t MMIO_DENYNONE = 0x0040;
constexpr uint32_t MMIO_CREATE = 0x1000;
// Our own: a file that will replace another hands its bytes to the disk
// while it is written (the file system would write it all out when it is
// renamed over the other), so that the end of a run does not wait for it.
constexpr uint32_t MMIO_WRITEBACK_EARLY = 0x00200000;

// Chunk flags: in MMCKINFO::dwFlags, and as mmioCreateChunk's flags.
constexpr uint32_t MMIO_DIRTY = 0x10000000;
constexpr uint32_t MMIO_CREATERIFF = 0x0020;
constexpr uint32_t MMIO_CREATELIST = 0x0040;

// Results of the chunk operations and mmioClose: 0 is success.
constexpr uint32_t MMSYSERR_NOERROR = 0;
constexpr uint32_t MMIOERR_CANNOTCLOSE = 1;
constexpr uint32_t MMIOERR_CANNOTREAD = 2;
constexpr uint32_t MMIOERR_CANNOTWRITE = 3;
constexpr uint32_t MMIOERR_CANNOTSEEK = 4;
constexpr uint32_t MMIOERR_CHUNKNOTFOUND = 5;

constexpr int SEEK_FROM_START = 0;
constexpr int SEEK_FROM_CURRENT = 1;
constexpr int SEEK_FROM_END = 2;

// One chunk header, as read by mmioDescend or written by mmioCreateChunk.
struct MMCKINFO {
  FourCC ckid;             // chunk identifier
  uint32_t cksize = 0;     // data size; for RIFF and LIST it counts the type field
  FourCC fccType;          // form or list type of RIFF and LIST, else 0
  int64_t dataOffset = 0;  // offset of the data (of the type field for RIFF/LIST)
  uint32_t dwFlags = 0;    // MMIO_DIRTY while a written chunk's size is unfixed
};

// Opens `name` on disk for the given open mode. Returns none on failure, with
// the reason in *error: a folder is refused with EISDIR, a FIFO, device or
// socket with kErrorNotRegularFile (platform/error_text.h), without waiting
// for a peer.
std::unique_ptr<MmioStorage> OpenDiskStorage(const char* name, uint32_t mode, int* error);

// Optional extra information for mmioOpenA.
struct MMIOINFO {
  std::unique_ptr<MmioStorage> storage;  // taken over when set; the name is then unused
  int wErrorRet = 0;                     // the reason a failed open gives
};

struct MmioHandle;
using HMMIO = MmioHandle*;

// Opens a file; returns none on failure (with the reason in info->wErrorRet
// when info is given).
HMMIO mmioOpenA(const char* name, MMIOINFO* info, uint32_t mode);
// Writes out buffered data and releases the handle in every case; returns
// MMSYSERR_NOERROR, or MMIOERR_CANNOTCLOSE when buffered data could not be
// written or the storage failed to close (with the reason in *error: that
// of the first failure).
uint32_t mmioClose(HMMIO handle, uint32_t flags, int* error = nullptr);
// Transfers at the current position and advances it; the count transferred,
// or -1 on an I/O error (with the reason in *error).
int64_t mmioRead(HMMIO handle, void* destination, int64_t count, int* error = nullptr);
int64_t mmioWrite(HMMIO handle, const void* source, int64_t count, int* error = nullptr);
// Writes like mmioWrite bytes that the caller keeps unchanged and readable
// until the next mmioFlush or mmioClose of the handle (a view of an input,
// say). Where they go on from everything written so far, the handle gathers
// them with the bytes written around them and writes them from where they
// lie in one call a few megabytes at a time, instead of copying them into
// its buffer.
int64_t mmioWriteLasting(HMMIO handle, const void* source, int64_t count, int* error = nullptr);
// Moves the position; returns the new position, or -1 (position unchanged)
// when it would be negative. Seeking past the end is allowed.
int64_t mmioSeek(HMMIO handle, int64_t offset, int origin);
// Size of the file, counting bytes still in the buffer. For a file opened
// for reading this is its size when it was opened.
int64_t mmioSize(HMMIO handle);
// Size of the file as the storage has it now (a file that another program
// shortened or extended since it was opened), counting buffered bytes.
int64_t mmioStoredSize(HMMIO handle);
// Writes buffered data out now; MMSYSERR_NOERROR, or MMIOERR_CANNOTWRITE
// with the reason in *error.
uint32_t mmioFlush(HMMIO handle, int* error = nullptr);
// Copies up to `count` bytes at `offset` without moving the position or the
// buffer's window: from the buffer where it holds them, else from storage.
// Returns the bytes copied (fewer at the end of the file), or -1 with the
// reason in *error.
int64_t mmioPeek(HMMIO handle, int64_t offset, void* destination, size_t count,
                 int* error = nullptr);

// Hands out up to `count` bytes at the current position where they lie in
// the handle's buffer, without a copy, and moves the position past them:
// *bytes points at them. Returns how many there are (fewer only where the
// file ends, never more than it had when opened), or -1 with the reason in
// *error; a handle with bytes still to write refuses with EINVAL. A view
// lies in one block, which grows to hold it: the caller bounds `count`.
//
// The caller may read and change the bytes of a view. The handle reads on
// into a second block once its block shows a view, and reads over a block
// only after calling the hook set with mmioSetReadOverHook: a view stays
// whole through the first call of the hook after it and is gone after the
// second. So a view taken before the one just taken is still whole, until
// the handle reads on. The hook is called at the close too (a writer that
// was handed views as lasting bytes writes them out there).
int64_t mmioView(HMMIO handle, int64_t count, uint8_t** bytes, int* error = nullptr);
void mmioSetReadOverHook(HMMIO handle, std::function<void()> hook);

// Reads the chunk header at the current position (never searches). For RIFF
// and LIST the type is read too. Sets dataOffset to the byte after the
// 8-byte header, clears dwFlags and leaves the position after the header (and
// type). MMIOERR_CHUNKNOTFOUND at the end of the file or on a short header.
uint32_t mmioDescend(HMMIO handle, MMCKINFO* chunk, const MMCKINFO* parent, uint32_t flags);
// Moves to the chunk's padded end. For a chunk marked MMIO_DIRTY it first
// writes the true data size (current position - dataOffset) into the header
// and the record, pads an odd size with one zero byte (outside the size), and
// clears MMIO_DIRTY. A size past 32 bits fails with kErrorRiffTooLarge in
// *error, a failed write with its reason.
uint32_t mmioAscend(HMMIO handle, MMCKINFO* chunk, uint32_t flags, int* error = nullptr);
// Writes a chunk header with the record's cksize at the current position
// ("RIFF" or "LIST" as identifier with MMIO_CREATERIFF or MMIO_CREATELIST,
// followed by the type). Sets dataOffset as mmioDescend does and marks the
// record MMIO_DIRTY. A failed write gives its reason in *error.
uint32_t mmioCreateChunk(HMMIO handle, MMCKINFO* chunk, uint32_t flags, int* error = nullptr);

// The padded end of a chunk: the offset after its data and pad byte.
inline int64_t PaddedEnd(const MMCKINFO& chunk) {
  return chunk.dataOffset + ((static_cast<int64_t>(chunk.cksize) + 1) & ~int64_t{1});
}

}  // namespace platform
