#include "convert/frame_picture.h"

// libjpeg's header needs these declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "convert/jpeg_decode_errors.h"
#include "platform/storage/mmio.h"
#include "platform/storage/mmio_storage.h"
#include "riff/chunk_buffer.h"
#include "riff/flavour_classifier.h"
#include "riff/riff_walker.h"

namespace convert {
namespace {

using riff::ChunkRecord;
using riff::FourCC;

// Only plain data lives in this frame between setjmp and a jump back to it;
// the picture is owned by the caller.
bool DecodeInto(const uint8_t* data, size_t size, Picture* picture, size_t* used) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnJpegError;
  errors.base.output_message = OnJpegMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = OnJpegProgress;
  jpeg_create_decompress(&info);
  info.progress = &progress;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 ||
      info.image_height == 0 || info.image_width > static_cast<unsigned>(kMaxSide) ||
      info.image_height > static_cast<unsigned>(kMaxSide) ||
      int64_t{info.image_width} * info.image_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  picture->width = static_cast<int>(info.output_width);
  picture->height = static_cast<int>(info.output_height);
  picture->rgb.assign(size_t{info.output_width} * info.output_height * 3, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture->rgb.data() + size_t{info.output_scanline} * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  *used = size - info.src->bytes_in_buffer;
  jpeg_destroy_decompress(&info);
  return true;
}

// Offset of the next SOI (FF D8) at or after `from`, or `size`.
size_t NextImage(const uint8_t* data, size_t size, size_t from) {
  for (size_t i = from; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] == 0xD8) return i;
  }
  return size;
}

// A read-only view of the first `reach` bytes of a file: what lies past
// them reads as the end of the file. The view owns the file's storage.
class LeadingBytes : public platform::MmioStorage {
 public:
  LeadingBytes(std::unique_ptr<platform::MmioStorage> file, int64_t reach)
      : file_(std::move(file)), reach_(std::max<int64_t>(reach, 0)) {}

  int64_t ReadAt(int64_t offset, void* destination, size_t count) override {
    return file_->ReadAt(offset, destination, Within(offset, count));
  }
  int64_t WriteAt(int64_t /*offset*/, const void* /*source*/, size_t /*count*/) override {
    return -EBADF;
  }
  int64_t Size() override {
    const int64_t size = file_->Size();
    return size < 0 ? size : std::min(size, reach_);
  }
  int Close() override { return file_->Close(); }

 private:
  // How many of `count` bytes at `offset` lie inside the view.
  size_t Within(int64_t offset, size_t count) const {
    if (offset < 0 || offset >= reach_) return 0;
    return static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), reach_ - offset));
  }

  std::unique_ptr<platform::MmioStorage> file_;
  int64_t reach_;
};

// Opens the first `reach` bytes of `fileName` for reading; `file` stays
// closed when the name cannot be opened.
void OpenLeadingBytes(const std::string& fileName, int64_t reach, riff::RiffFile* file) {
  int error = 0;
  std::unique_ptr<platform::MmioStorage> storage =
      platform::OpenDiskStorage(fileName.c_str(), platform::MMIO_DENYWRITE, &error);
  if (storage == nullptr) return;
  file->Open(std::make_unique<LeadingBytes>(std::move(storage), reach), riff::OpenMode::kRead);
}

// Walks the first form of a file up to the first frame chunk of its movie
// list that holds any bytes, and loads that chunk; the walk stops there.
// The reader owns the loaded bytes until Read hands them over.
class FirstFrameReader : public riff::RiffWalker {
 public:
  // The frame's payload, or empty. The file is borrowed for the call.
  std::vector<uint8_t> Read(riff::RiffFile& file) {
    frame_.clear();
    Walk(file);
    return std::move(frame_);
  }

 protected:
  int OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, riff::RiffFile& file) override {
    if (parent == nullptr &&
        (formCount() > 0 || !chunk.IsRiff() || chunk.fccType != FourCC("AVI "))) {
      return -1;
    }
    if (!InMovieList() || !chunk.IsFrame() || chunk.cksize == 0) {
      return RiffWalker::OnChunk(chunk, parent, file);
    }
    // LoadChunk refuses a chunk over its limit and allocates only what the
    // file yields, whatever the size field claims.
    riff::ChunkBuffer buffer;
    if (buffer.LoadChunk(file, chunk.cksize)) {
      frame_.assign(buffer.Data(), buffer.Data() + buffer.Length());
    }
    return -1;
  }

 private:
  std::vector<uint8_t> frame_;
};

}  // namespace

Picture DecodeJpeg(const uint8_t* data, size_t size, size_t* used) {
  Picture picture;
  *used = 0;
  if (data == nullptr || size < 4 || !DecodeInto(data, size, &picture, used)) return Picture();
  return picture;
}

Picture WeaveFields(const Picture& upper, const Picture& lower) {
  if (upper.IsNull() || upper.width != lower.width || upper.height != lower.height) {
    return Picture();
  }
  Picture woven;
  woven.width = upper.width;
  woven.height = upper.height * 2;
  const size_t row = size_t(upper.width) * 3;
  woven.rgb.resize(row * size_t(woven.height));
  for (int y = 0; y < upper.height; ++y) {
    std::memcpy(woven.rgb.data() + row * size_t(2 * y), upper.rgb.data() + row * size_t(y), row);
    std::memcpy(woven.rgb.data() + row * size_t(2 * y + 1), lower.rgb.data() + row * size_t(y),
                row);
  }
  return woven;
}

std::vector<uint8_t> ReadFirstFrame(const std::string& fileName, int64_t reach) {
  riff::RiffFile file;
  OpenLeadingBytes(fileName, reach, &file);
  FirstFrameReader reader;
  return reader.Read(file);
}

Picture FramePicture(const std::vector<uint8_t>& frame, bool lowerFieldFirst) {
  const uint8_t* data = frame.data();
  const size_t size = frame.size();
  const size_t firstAt = NextImage(data, size, 0);
  size_t used = 0;
  Picture first = DecodeJpeg(data + firstAt, size - firstAt, &used);
  if (first.IsNull()) return first;
  const size_t secondAt = NextImage(data, size, firstAt + used);
  if (secondAt >= size) return first;
  Picture second = DecodeJpeg(data + secondAt, size - secondAt, &used);
  if (second.IsNull()) return first;
  Picture woven = lowerFieldFirst ? WeaveFields(second, first) : WeaveFields(first, second);
  return woven.IsNull() ? first : woven;
}

Picture FirstFramePicture(const std::string& fileName, int64_t reach) {
  riff::RiffFile file;
  OpenLeadingBytes(fileName, reach, &file);
  FirstFrameReader reader;
  const std::vector<uint8_t> frame = reader.Read(file);
  if (frame.empty()) return Picture();
  riff::FlavourClassifier classifier;
  const bool board = (classifier.Classify(file) & riff::FlavourClassifier::kFlavourMask) ==
                     riff::FlavourClassifier::kFlavourQx62;
  return FramePicture(frame, board);
}

}  // namespace convert
