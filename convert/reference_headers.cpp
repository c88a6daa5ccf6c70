#include "convert/reference_headers.h"

#include <algorithm>

#include "platform/byte_order.h"
#include "platform/storage/mmio.h"
#include "platform/storage/prefixed_storage.h"
#include "riff/avi_header_reader.h"
#include "riff/avi_headers.h"
#include "riff/chunk_buffer.h"
#include "riff/chunk_scanner.h"
#include "riff/riff_file.h"

namespace convert {
namespace {

using riff::FourCC;

constexpr int64_t kHeaderSize = riff::ChunkRecord::kHeaderSize;
constexpr int64_t kListHeaderSize = 12;  // "LIST", size, type
// How much of the damaged file's movie data is compared with the reference.
constexpr int kChunksCompared = 32;
constexpr int64_t kBytesCompared = int64_t{16} << 20;
// A frame's pictures are looked at in its first bytes only: a second field
// starts within them in any frame a board writes.
constexpr size_t kFrameBytesRead = size_t{4} << 20;
constexpr size_t kMaxImages = 4;

// The stream number of a stream chunk ("01wb": 1), or -1.
int StreamNumber(FourCC id) {
  if (!riff::ChunkScanner::IsStreamChunk(id)) return -1;
  return (id.At(0) - '0') * 10 + (id.At(1) - '0');
}

struct Header {
  FourCC id;
  uint32_t size = 0;
  FourCC type;
};

bool PeekHeader(riff::RiffFile& file, int64_t offset, Header* header) {
  uint8_t bytes[kListHeaderSize] = {};
  if (file.PeekAt(offset, bytes, sizeof bytes) < kHeaderSize) return false;
  header->id = FourCC(platform::ReadLE32(bytes));
  header->size = platform::ReadLE32(bytes + 4);
  header->type = FourCC(platform::ReadLE32(bytes + 8));
  return true;
}

int64_t PaddedSize(uint32_t size) {
  return (static_cast<int64_t>(size) + 1) & ~int64_t{1};
}

// Whether what follows the chunk at `offset` is what a movie list holds (or
// the end of the file): a stream number and size inside other headers (an
// OpenDML super index names its stream's chunks) are followed by neither.
bool FollowedByMovieData(riff::RiffFile& file, int64_t offset, const Header& chunk) {
  const int64_t next = offset + kHeaderSize + PaddedSize(chunk.size);
  Header header;
  if (next >= file.Size() || !PeekHeader(file, next, &header)) return true;
  // Any stream's chunk, a list, filler, an index, or a later form.
  return riff::ChunkScanner().IsMovieId(header.id) || header.id == FourCC("RIFF");
}

bool IsStartOfFrame(uint8_t code) {
  // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

}  // namespace

PictureShape ShapeOf(const uint8_t* data, size_t count) {
  PictureShape shape;
  size_t at = 0;
  while (shape.images < static_cast<int>(kMaxImages)) {
    // Fill between images, then a start of image.
    while (at < count &&
           (data[at] == 0x00 || (data[at] == 0xFF && at + 1 < count && data[at + 1] == 0xFF))) {
      ++at;
    }
    if (at + 4 > count || data[at] != 0xFF || data[at + 1] != 0xD8) break;
    at += 2;
    // The header segments up to the start of scan; the first image's frame
    // header gives the size.
    bool scan = false;
    while (at + 4 <= count && data[at] == 0xFF) {
      const uint8_t code = data[at + 1];
      if (code == 0xFF) {
        ++at;
        continue;
      }
      const size_t length = platform::ReadBE16(data + at + 2);
      if (length < 2 || at + 2 + length > count) break;
      if (IsStartOfFrame(code) && length >= 7) {
        const int height = platform::ReadBE16(data + at + 5);
        const int width = platform::ReadBE16(data + at + 7);
        if (shape.images == 0) {
          shape.height = height;
          shape.width = width;
        }
      }
      at += 2 + length;
      if (code == 0xDA) {
        scan = true;
        break;
      }
    }
    if (!scan || shape.width == 0) return shape.images > 0 ? shape : PictureShape{};
    ++shape.images;
    // The scan's data holds no 0xFF 0xD8: the next one starts an image.
    const uint8_t* next = nullptr;
    for (size_t i = at; i + 1 < count; ++i) {
      if (data[i] == 0xFF && data[i + 1] == 0xD8) {
        next = data + i;
        break;
      }
    }
    if (next == nullptr) break;
    at = static_cast<size_t>(next - data);
  }
  return shape;
}

bool ReferenceHeaders::Load(const std::string& reference) {
  *this = ReferenceHeaders{};
  riff::RiffFile file;
  if (!file.Open(reference, riff::OpenMode::kRead)) {
    openError_ = file.openError();
    return false;
  }
  Header form;
  if (!PeekHeader(file, 0, &form) || form.id != FourCC("RIFF") || form.type != FourCC("AVI ")) {
    return false;
  }
  // The form's children up to its movie list.
  int64_t movie = -1;
  for (int64_t at = kListHeaderSize;
       at + kListHeaderSize <= std::min(file.Size(), kLargestHeaders);) {
    Header child;
    if (!PeekHeader(file, at, &child)) break;
    if (child.id == FourCC("LIST") && child.type == FourCC("movi")) {
      movie = at;
      break;
    }
    at += kHeaderSize + PaddedSize(child.size);
  }
  if (movie < 0) return false;
  headers_.resize(static_cast<size_t>(movie + kListHeaderSize));
  if (file.PeekAt(0, headers_.data(), headers_.size()) != static_cast<int64_t>(headers_.size())) {
    return false;
  }
  // The sizes of the form and its movie list are the damaged file's to show:
  // 0, as a capture that never wrote them leaves them.
  platform::WriteLE32(headers_.data() + 4, 0);
  platform::WriteLE32(headers_.data() + movie + 4, 0);
  // The first frame chunk with bytes, in the movie list or its "rec " lists.
  for (int64_t at = movie + kListHeaderSize, chunks = 0;
       chunks < kChunksCompared && !picture_.IsKnown(); ++chunks) {
    Header chunk;
    if (!PeekHeader(file, at, &chunk)) break;
    if (chunk.id == FourCC("LIST")) {
      at += kListHeaderSize;
      continue;
    }
    if ((chunk.id.EndsWith('d', 'c') || chunk.id.EndsWith('d', 'b')) && chunk.size > 0) {
      std::vector<uint8_t> bytes(std::min<size_t>(chunk.size, kFrameBytesRead));
      const int64_t got = file.PeekAt(at + kHeaderSize, bytes.data(), bytes.size());
      picture_ = ShapeOf(bytes.data(), got > 0 ? static_cast<size_t>(got) : 0);
      break;
    }
    at += kHeaderSize + PaddedSize(chunk.size);
  }
  file.Close();
  if (!picture_.IsKnown()) return false;

  riff::AviHeaderReader reader;
  reader.Read(reference);
  if (!reader.IsUsableAvi()) return false;
  for (size_t i = 0; i < reader.StreamCount(); ++i) {
    const riff::StreamRecord& record = reader.Stream(i);
    Stream stream;
    const FourCC type = record.Header().fccType;
    stream.video = type == FourCC("vids");
    stream.audio = type == FourCC("auds");
    if (stream.audio && record.Format() != nullptr) {
      stream.blockAlign =
          riff::WaveFormat::Decode(record.Format(), record.FormatSize()).nBlockAlign;
    }
    streams_.push_back(stream);
  }
  return std::any_of(streams_.begin(), streams_.end(), [](const Stream& s) { return s.video; });
}

SplicedInput ReferenceHeaders::Splice(const std::string& damaged) const {
  SplicedInput input;
  input.headersSize = static_cast<int64_t>(headers_.size());
  {
    riff::RiffFile file;
    if (!file.Open(damaged, riff::OpenMode::kRead)) {
      input.openError = file.openError();
      return input;
    }
    input.dataStart = FindMovieData(file, &input);
    if (input.dataStart < 0) return input;
  }
  auto disk =
      platform::OpenDiskStorage(damaged.c_str(), platform::MMIO_EXCLUSIVE, &input.openError);
  if (disk) {
    input.storage =
        std::make_unique<platform::PrefixedStorage>(headers_, std::move(disk), input.dataStart);
  }
  return input;
}

int64_t ReferenceHeaders::FindMovieData(riff::RiffFile& file, SplicedInput* input) const {
  const int64_t size = file.Size();
  // The first chunk a movie list holds: a stream chunk, a "rec " list, or
  // the movie list itself (whose contents follow its header).
  riff::ChunkScanner scanner;
  int64_t start = -1;
  for (int64_t from = 0; start < 0;) {
    const int64_t hit = scanner.FindNext(file, from, size);
    Header header;
    if (hit < 0 || !PeekHeader(file, hit, &header)) break;
    if ((StreamNumber(header.id) >= 0 && FollowedByMovieData(file, hit, header)) ||
        (header.id == FourCC("LIST") && header.type == FourCC("rec "))) {
      start = hit;
    } else if (header.id == FourCC("LIST") && header.type == FourCC("movi")) {
      start = hit + kListHeaderSize;
    }
    from = hit + 1;
  }
  if (start < 0) {
    input->difference.kind = ReferenceDifference::kNoMovieData;
    return -1;
  }
  // The first chunks, entering "rec " lists: every stream they name, the
  // first picture that shows its shape and the first sound chunk.
  bool pictureSeen = false;
  bool soundSeen = false;
  int64_t at = start;
  for (int chunks = 0; chunks < kChunksCompared && at < start + kBytesCompared; ++chunks) {
    Header header;
    if (!PeekHeader(file, at, &header)) break;
    if (header.id == FourCC("LIST")) {
      at += kListHeaderSize;
      continue;
    }
    if (StreamNumber(header.id) < 0 && header.id != FourCC("JUNK")) {
      // Damage after the start: go on at the next real chunk.
      const int64_t next = scanner.FindNext(file, at + 1, size);
      if (next < 0) break;
      at = next;
      continue;
    }
    if (!Fits(header.id, header.size, at, file, &pictureSeen, &soundSeen, &input->difference)) {
      return -1;
    }
    at += kHeaderSize + PaddedSize(header.size);
  }
  return start;
}

bool ReferenceHeaders::Fits(FourCC id, uint32_t size, int64_t offset, riff::RiffFile& file,
                            bool* pictureSeen, bool* soundSeen,
                            ReferenceDifference* difference) const {
  const int number = StreamNumber(id);
  if (number < 0) return true;
  const auto declared = static_cast<int64_t>(streams_.size());
  if (number >= declared) {
    *difference = {ReferenceDifference::kUndeclaredStream, number, 0, declared, 0};
    return false;
  }
  const Stream& stream = streams_[static_cast<size_t>(number)];
  const bool picture = id.EndsWith('d', 'c') || id.EndsWith('d', 'b');
  const bool sound = id.EndsWith('w', 'b');
  if ((picture && !stream.video) || (sound && !stream.audio)) {
    *difference = {ReferenceDifference::kStreamKind, number, 0, 0, 0};
    return false;
  }
  if (picture && !*pictureSeen && size > 0) {
    std::vector<uint8_t> bytes(std::min<size_t>(size, kFrameBytesRead));
    const int64_t got = file.PeekAt(offset + kHeaderSize, bytes.data(), bytes.size());
    const PictureShape shape = ShapeOf(bytes.data(), got > 0 ? static_cast<size_t>(got) : 0);
    if (!shape.IsKnown()) return true;  // a damaged picture shows nothing; the next may
    *pictureSeen = true;
    if (shape.width != picture_.width || shape.height != picture_.height) {
      *difference = {ReferenceDifference::kPictureSize, shape.width, shape.height, picture_.width,
                     picture_.height};
      return false;
    }
    if (shape.images != picture_.images) {
      *difference = {ReferenceDifference::kPicturesPerFrame, shape.images, 0, picture_.images, 0};
      return false;
    }
  }
  if (sound && !*soundSeen) {
    *soundSeen = true;
    if (stream.blockAlign > 0 && size % stream.blockAlign != 0) {
      *difference = {ReferenceDifference::kSoundBlocks, size, 0, stream.blockAlign, 0};
      return false;
    }
  }
  return true;
}

void ReferenceHeaders::ToDamagedFile(const SplicedInput& input, riff::WalkRecovery* recovery) {
  const int64_t lent = input.headersSize;
  const auto moved = [&](int64_t offset) {
    return offset < lent ? input.dataStart : offset - lent + input.dataStart;
  };
  for (riff::WalkRecovery::SkippedRange& range : recovery->skipped) {
    range.begin = moved(range.begin);
    range.end = moved(range.end);
  }
  std::vector<riff::WalkRecovery::SizeRepair> repairs;
  for (const riff::WalkRecovery::SizeRepair& repair : recovery->repairs) {
    if (repair.chunkStart < lent) {
      --recovery->sizesRepaired;
    } else {
      repairs.push_back({moved(repair.chunkStart), repair.claimed, repair.found});
    }
  }
  recovery->repairs = repairs;
  // The counts came with the lent headers: what this file claimed is lost.
  recovery->framesClaimed = -1;
  recovery->headersReplaced = input.dataStart;
}

}  // namespace convert
