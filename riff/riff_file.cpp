/*
 * Wraps one handle of the platform's buffered mmio layer and forwards each call to the matching
 * platform::mmio function. The errors of writes, seeks, flushes and chunk operations go through
 * Failed into lastError_, while open and close errors have their own fields. Chunks created for
 * writing come back as records marked dirty, and the caller must pass each one to Ascend to fix
 * its size. PadWithJunk combines Position, CreateChunk, Write and Ascend to pad the file to a
 * 512-byte phase.
 */
#include "riff/riff_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace riff {
namespace {
// Must stay a power of two, because roundUp rounds with a bit mask.
constexpr int64_t kJunkPhase = 512;
// Size of the zero buffer that junk payloads are written from, one slice at a time.
constexpr int64_t kJunkWriteSize = 2560;

uint32_t MmioFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return platform::MMIO_DENYWRITE;
    case OpenMode::kReadExclusive:
      return platform::MMIO_EXCLUSIVE;
    case OpenMode::kCreate:
      return platform::MMIO_CREATE | platform::MMIO_READWRITE;
  }
  // Reached only by a value outside the three enumerators.
  return platform::MMIO_DENYWRITE;
}
}  // namespace

RiffFile::~RiffFile() {
  Close();
}

bool RiffFile::Open(const std::string& name, OpenMode mode) {
  return Open(name, mode, 0);
}

bool RiffFile::Open(const std::string& name, OpenMode mode, uint32_t moreFlags) {
  // The earlier handle is released first; a failure there shows only in closeError_.
  Close();
  platform::MMIOINFO info;
  handle_ = platform::mmioOpenA(name.c_str(), &info, MmioFlags(mode) | moreFlags);
  openError_ = handle_ ? 0 : info.wErrorRet;
  return handle_ != nullptr;
}

bool RiffFile::Open(std::unique_ptr<platform::MmioStorage> storage, OpenMode mode) {
  Close();
  platform::MMIOINFO info;
  // The storage moves into the open info, and a null name makes the layer use it.
  info.storage = std::move(storage);
  handle_ = platform::mmioOpenA(nullptr, &info, MmioFlags(mode));
  openError_ = handle_ ? 0 : info.wErrorRet;
  return handle_ != nullptr;
}

bool RiffFile::Close() {
  // With nothing open, closeError_ keeps its earlier value.
  if (handle_ == nullptr) return true;
  int error = 0;
  const bool closed = platform::mmioClose(handle_, 0, &error) == platform::MMSYSERR_NOERROR;
  closeError_ = closed ? 0 : error;
  // The handle is dropped even when closing failed, so the destructor never closes it a second
  // time.
  handle_ = nullptr;
  return closed;
}

bool RiffFile::Descend(ChunkRecord* record) {
  // A false return here does not touch lastError_, since reaching the end of the file is a normal
  // end of a walk.
  return handle_ != nullptr &&
         platform::mmioDescend(handle_, record, nullptr, 0) == platform::MMSYSERR_NOERROR;
}

bool RiffFile::Failed(int error) {
  // Returns false so that callers can write `call succeeded || Failed(error)` and get false on
  // failure.
  lastError_ = error != 0 ? error : EIO;
  return false;
}

bool RiffFile::Ascend(ChunkRecord* record) {
  // The layer fixes a written chunk's size, pads it and clears MMIO_DIRTY,
  // so the size field always counts the data without the pad byte.
  if (handle_ == nullptr) return false;
  int error = 0;
  return platform::mmioAscend(handle_, record, 0, &error) == platform::MMSYSERR_NOERROR ||
         Failed(error);
}

std::optional<ChunkRecord> RiffFile::CreateChunk(const ChunkRecord& shape) {
  if (handle_ == nullptr) return std::nullopt;
  ChunkRecord record = shape;
  // The size is written as 0 and fixed by Ascend, which the dirty flag set below requires.
  record.cksize = 0;
  int error = 0;
  if (platform::mmioCreateChunk(handle_, &record, 0, &error) != platform::MMSYSERR_NOERROR) {
    Failed(error);
    return std::nullopt;
  }
  record.dwFlags |= platform::MMIO_DIRTY;
  return record;
}

std::optional<ChunkRecord> RiffFile::CreateChunk(FourCC id) {
  ChunkRecord shape;
  shape.ckid = id;
  return CreateChunk(shape);
}

std::optional<ChunkRecord> RiffFile::CreateRiff(FourCC formType) {
  if (handle_ == nullptr) return std::nullopt;
  ChunkRecord record;
  record.fccType = formType;
  int error = 0;
  if (platform::mmioCreateChunk(handle_, &record, platform::MMIO_CREATERIFF, &error) !=
      platform::MMSYSERR_NOERROR) {
    Failed(error);
    return std::nullopt;
  }
  return record;
}

std::optional<ChunkRecord> RiffFile::CreateList(FourCC listType) {
  if (handle_ == nullptr) return std::nullopt;
  ChunkRecord record;
  record.fccType = listType;
  int error = 0;
  if (platform::mmioCreateChunk(handle_, &record, platform::MMIO_CREATELIST, &error) !=
      platform::MMSYSERR_NOERROR) {
    Failed(error);
    return std::nullopt;
  }
  return record;
}

bool RiffFile::PadWithJunk(int64_t phase) {
  // Worked examples: with phase 0 and position 100, the target is 512 and a 412-byte chunk is
  // written. With phase 100 and position 20, the chunk is 80 bytes and ends at 100. With phase 100
  // and position 612, the total is 0 and nothing is written. With phase 100 and position 700, the
  // total is -88, so only a header is written.
  const int64_t p = Position();
  if (p < 0 || phase < 0) return false;
  const auto roundUp = [](int64_t offset) {
    return (offset + (kJunkPhase - 1)) & ~(kJunkPhase - 1);
  };
  const int64_t gap = phase - roundUp(phase);  // 0 or a negative distance
  const int64_t target = roundUp(std::max(p, phase));
  // Negative when the position already lies past the last offset of the
  // phase below the target.
  int64_t total = gap + target - p;
  // The position is already at the target, so no chunk is created.
  if (total == 0) return true;
  // A distance below a header's size (or a negative one) still costs a whole
  // header, with no payload.
  total = std::max<int64_t>(total, ChunkRecord::kHeaderSize);
  std::optional<ChunkRecord> junk = CreateChunk(FourCC("JUNK"));
  if (!junk) return false;
  static const uint8_t kZeros[kJunkWriteSize] = {};
  // The payload is the total less the 8-byte header; a total of 412 writes 404 zero bytes in one
  // slice.
  int64_t left = total - ChunkRecord::kHeaderSize;
  while (left > 0) {
    const int64_t n = std::min(left, kJunkWriteSize);
    if (Write(kZeros, n) != n) return false;
    left -= n;
  }
  // Ascend writes the chunk's true size over the 0 written by CreateChunk.
  return Ascend(&*junk);
}

int64_t RiffFile::Read(void* destination, int64_t count) {
  // A short read does not set lastError_; callers compare the count themselves.
  return platform::mmioRead(handle_, destination, count);
}

int64_t RiffFile::Write(const void* source, int64_t count) {
  int error = 0;
  const int64_t written = platform::mmioWrite(handle_, source, count, &error);
  // Any short write is noted, even if some bytes went out.
  if (written != count) Failed(error);
  return written;
}

int64_t RiffFile::WriteLasting(const void* source, int64_t count) {
  int error = 0;
  const int64_t written = platform::mmioWriteLasting(handle_, source, count, &error);
  if (written != count) Failed(error);
  return written;
}

bool RiffFile::Flush() {
  int error = 0;
  return platform::mmioFlush(handle_, &error) == platform::MMSYSERR_NOERROR || Failed(error);
}

int64_t RiffFile::View(int64_t count, uint8_t** bytes) {
  return platform::mmioView(handle_, count, bytes);
}

void RiffFile::SetReadOverHook(std::function<void()> hook) {
  platform::mmioSetReadOverHook(handle_, std::move(hook));
}

int64_t RiffFile::Seek(int64_t offset, int origin) {
  // A seek fails only for a position before the start of the file, for
  // which no system call gives a reason.
  const int64_t position = platform::mmioSeek(handle_, offset, origin);
  // Only a negative position counts as failure, and it is recorded as EIO.
  if (position < 0) Failed(EIO);
  return position;
}

int64_t RiffFile::Size() const {
  return platform::mmioSize(handle_);
}

int64_t RiffFile::StoredSize() const {
  return platform::mmioStoredSize(handle_);
}

int64_t RiffFile::PeekAt(int64_t offset, void* destination, size_t count) {
  return platform::mmioPeek(handle_, offset, destination, count);
}

int64_t RiffFile::BytesLeft() {
  const int64_t position = Position();
  const int64_t size = Size();
  // A failed position or size query gives 0, and so does a position past the end.
  if (position < 0 || size < 0) return 0;
  return std::max<int64_t>(0, size - position);
}

}  // namespace riff
