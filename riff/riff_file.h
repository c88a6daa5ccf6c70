// RiffFile: one open RIFF file on the buffered multimedia file layer. It reads
// chunk headers where they stand, creates chunk headers for writing, leaves
// chunks (fixing the sizes of written ones) and pads with "JUNK" chunks to a
// 512-byte phase. The object owns its handle and closes it when destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/storage/mmio.h"
#include "riff/chunk_record.h"

namespace riff {

// How RiffFile opens a file.
enum class OpenMode {
  kRead,           // read; others may read but not write
  kReadExclusive,  // read; no one else may open the file
  kCreate,         // create or truncate, then read and write
};

class RiffFile {
 public:
  RiffFile() = default;
  ~RiffFile();
  RiffFile(const RiffFile&) = delete;
  RiffFile& operator=(const RiffFile&) = delete;

  // Opens `name` in `mode`. A file still open is closed first. On failure
  // openError() tells why.
  bool Open(const std::string& name, OpenMode mode);
  // The same with more of the layer's open flags
  // (platform::MMIO_WRITEBACK_EARLY).
  bool Open(const std::string& name, OpenMode mode, uint32_t moreFlags);
  // The same on storage the caller supplies (tests).
  bool Open(std::unique_ptr<platform::MmioStorage> storage, OpenMode mode);
  // True when no file was open or it closed with every byte written. The
  // handle is released in either case (closeError() tells why it failed).
  bool Close();
  bool IsOpen() const { return handle_ != nullptr; }
  int openError() const { return openError_; }
  int closeError() const { return closeError_; }
  // Error code (an errno value or platform's own) of the last write, seek or
  // chunk operation that failed, else 0.
  int lastError() const { return lastError_; }

  // Reads the chunk header at the current position into `record`; false at
  // the end of the file or on a short header.
  bool Descend(ChunkRecord* record);
  // Leaves the chunk `record` describes: moves to its padded end; a written
  // chunk (marked dirty) first gets its true size and, if odd, a pad byte.
  bool Ascend(ChunkRecord* record);
  // Start writing a plain chunk shaped like `shape` (or named `id`), a RIFF
  // form or a LIST at the current position; the header is written with size 0
  // and the returned record is marked dirty until it is ascended.
  std::optional<ChunkRecord> CreateChunk(const ChunkRecord& shape);
  std::optional<ChunkRecord> CreateChunk(FourCC id);
  std::optional<ChunkRecord> CreateRiff(FourCC formType);
  std::optional<ChunkRecord> CreateList(FourCC listType);
  // Writes a "JUNK" chunk that moves the position to an offset with the same
  // remainder modulo 512 as `phase`, and not below `phase`. A distance of 1
  // to 7 bytes (or a position past the target) still costs a whole 8-byte
  // header. Nothing is written when the position is already there.
  bool PadWithJunk(int64_t phase);

  // Transfers at the current position: bytes transferred, or -1 on error.
  int64_t Read(void* destination, int64_t count);
  int64_t Write(const void* source, int64_t count);
  // Write of bytes that stay unchanged and readable until the next Flush or
  // Close: they may be written from where they lie instead of copied.
  int64_t WriteLasting(const void* source, int64_t count);
  // Writes out everything written so far; false (lastError() telling why)
  // when that fails.
  bool Flush();
  // Up to `count` bytes at the position where they lie in the file's buffer,
  // without a copy (platform::mmioView tells how long they stay valid), and
  // the position past them: how many there are (fewer where the file ends),
  // or -1.
  int64_t View(int64_t count, uint8_t** bytes);
  // Runs `hook` before the file reads over bytes that views may show, and
  // before it closes.
  void SetReadOverHook(std::function<void()> hook);
  // Origin 0 from the start, 1 from the current position, 2 from the end.
  // Returns the new position, or -1.
  int64_t Seek(int64_t offset, int origin);
  int64_t Position() { return Seek(0, platform::SEEK_FROM_CURRENT); }
  // Size of the file in bytes when it was opened (plus what was written
  // since), -1 when no file is open.
  int64_t Size() const;
  // Size of the file as it is on disk now, which another program may have
  // changed since the file was opened; -1 when no file is open.
  int64_t StoredSize() const;
  // Bytes between the current position and the end of the file (0 past it).
  int64_t BytesLeft();
  // Copies up to `count` bytes at `offset` without moving the position;
  // returns the bytes copied (fewer at the end of the file), or -1.
  int64_t PeekAt(int64_t offset, void* destination, size_t count);

 private:
  platform::HMMIO handle_ = nullptr;
  // Notes the failure of the call just made (`error`, else EIO); false.
  bool Failed(int error);

  int openError_ = 0;
  int closeError_ = 0;
  int lastError_ = 0;
};

}  // namespace riff
