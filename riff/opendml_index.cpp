/*
 * Builds the byte payloads of OpenDML standard indexes, super indexes and the "dmlh" header.
 * Per-stream state in streams_ grows on demand. Per form, calls go in this order: BeginForm sets
 * the base, Add notes chunk offsets relative to it, StandardIndex gives each stream's "ix##"
 * payload for the streams in StreamsInForm, and AddToSuperIndex records where that payload was
 * written. SuperIndex then fills the reserved "indx" payload from the records kept across forms.
 */
#include "riff/opendml_index.h"

#include "platform/byte_order.h"

namespace riff {
namespace {

using platform::WriteLE16;
using platform::WriteLE32;

// Values of the bIndexType byte at offset 3.
constexpr uint8_t kIndexOfIndexes = 0x00;
constexpr uint8_t kIndexOfChunks = 0x01;
// The fields before the first entry: longs per entry, subtype and type (4 bytes), entry count,
// chunk id, 64-bit base offset and 4 reserved bytes.
constexpr size_t kStandardIndexHeader = 24;

// The value goes through uint64_t so the shift is defined; the low word is written first.
void WriteLE64(uint8_t* at, int64_t value) {
  WriteLE32(at, static_cast<uint32_t>(value));
  WriteLE32(at + 4, static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32));
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The id a stream's chunks carry when none was seen: "00dc" for video,
// "01wb" for audio.
FourCC DefaultChunkId(int stream, FourCC type) {
  // Only the last two decimal digits of the stream number are used: stream 12 gives "12dc", and
  // stream 103 gives "03dc".
  char id[5] = {static_cast<char>('0' + stream / 10 % 10), static_cast<char>('0' + stream % 10),
                'd', 'c', 0};
  if (type == FourCC("auds")) {
    id[2] = 'w';
    id[3] = 'b';
  }
  return FourCC(id);
}

}  // namespace

int OpenDmlIndex::StreamOf(FourCC id) {
  // "01wb" gives 1; "ix00" gives -1.
  if (!IsDigit(id.At(0)) || !IsDigit(id.At(1))) return -1;
  return (id.At(0) - '0') * 10 + (id.At(1) - '0');
}

FourCC OpenDmlIndex::StandardIndexId(int stream) {
  // Stream 3 gives "ix03"; the digits come out as in DefaultChunkId.
  const char id[5] = {'i', 'x', static_cast<char>('0' + stream / 10 % 10),
                      static_cast<char>('0' + stream % 10), 0};
  return FourCC(id);
}

std::vector<uint8_t> OpenDmlIndex::EmptySuperIndex(int stream, FourCC type) {
  // 24 + 16 * 256 = 4120 zero bytes: an entry count of 0, and every entry empty.
  std::vector<uint8_t> bytes(kSuperIndexSize, 0);
  WriteLE16(bytes.data(), 4);  // wLongsPerEntry
  bytes[2] = 0;                // bIndexSubType
  bytes[3] = kIndexOfIndexes;
  WriteLE32(bytes.data() + 8, DefaultChunkId(stream, type).value());
  return bytes;
}

std::vector<uint8_t> OpenDmlIndex::OdmlHeader(uint32_t totalFrames) {
  std::vector<uint8_t> bytes(kOdmlHeaderSize, 0);
  WriteLE32(bytes.data(), totalFrames);
  return bytes;
}

OpenDmlIndex::Stream& OpenDmlIndex::At(int stream) {
  // Growing to `stream` + 1 also creates empty records for any lower streams not yet seen.
  if (static_cast<size_t>(stream) >= streams_.size())
    streams_.resize(static_cast<size_t>(stream) + 1);
  return streams_[static_cast<size_t>(stream)];
}

void OpenDmlIndex::BeginForm(int64_t moviBase) {
  moviBase_ = moviBase;
  // Super index entries stay, since one is kept per form for the whole file.
  for (Stream& stream : streams_) stream.form.clear();
}

void OpenDmlIndex::Add(int stream, FourCC id, int64_t dataOffset, uint32_t size) {
  if (stream < 0) return;
  Stream& s = At(stream);
  // The id is taken only from the first chunk the stream ever gets; later ids do not change it.
  if (s.form.empty() && s.super.empty()) s.chunkId = id;
  // The offset is kept relative to the base in 32 bits: data at 0x100020 with a base of 0x100000
  // is stored as 0x20.
  s.form.push_back({static_cast<uint32_t>(dataOffset - moviBase_), size});
}

std::vector<int> OpenDmlIndex::StreamsInForm() const {
  std::vector<int> found;
  for (size_t i = 0; i < streams_.size(); ++i) {
    if (!streams_[i].form.empty()) found.push_back(static_cast<int>(i));
  }
  return found;
}

uint32_t OpenDmlIndex::EntriesInForm(int stream) const {
  if (stream < 0 || static_cast<size_t>(stream) >= streams_.size()) return 0;
  return static_cast<uint32_t>(streams_[static_cast<size_t>(stream)].form.size());
}

uint64_t OpenDmlIndex::BytesInForm(int stream) const {
  if (stream < 0 || static_cast<size_t>(stream) >= streams_.size()) return 0;
  uint64_t bytes = 0;
  for (const Entry& entry : streams_[static_cast<size_t>(stream)].form) bytes += entry.size;
  return bytes;
}

std::vector<uint8_t> OpenDmlIndex::StandardIndex(int stream) const {
  // at() throws std::out_of_range for a stream that has no record.
  const Stream& s = streams_.at(static_cast<size_t>(stream));
  // 24 header bytes plus 8 per entry: three chunks give 48 bytes.
  std::vector<uint8_t> bytes(kStandardIndexHeader + 8 * s.form.size(), 0);
  WriteLE16(bytes.data(), 2);  // wLongsPerEntry
  bytes[2] = 0;                // bIndexSubType
  bytes[3] = kIndexOfChunks;
  WriteLE32(bytes.data() + 4, static_cast<uint32_t>(s.form.size()));
  WriteLE32(bytes.data() + 8, s.chunkId.value());
  WriteLE64(bytes.data() + 12, moviBase_);
  uint8_t* at = bytes.data() + kStandardIndexHeader;
  for (const Entry& entry : s.form) {
    // Every chunk we write is a key frame: bit 31 of the size stays clear.
    WriteLE32(at, entry.offset);
    WriteLE32(at + 4, entry.size & 0x7FFFFFFFu);
    at += 8;
  }
  return bytes;
}

bool OpenDmlIndex::AddToSuperIndex(int stream, int64_t chunkStart, uint32_t chunkSize,
                                   uint32_t duration) {
  Stream& s = At(stream);
  // At 256 entries nothing is appended, and the caller learns from false that the form has no
  // place in the super index.
  if (s.super.size() >= kSuperIndexEntries) return false;
  s.super.push_back({chunkStart, chunkSize, duration});
  return true;
}

std::vector<uint8_t> OpenDmlIndex::SuperIndex(int stream, FourCC type) const {
  // Starting from the empty payload gives a stream without entries the default chunk id and a
  // count of 0.
  std::vector<uint8_t> bytes = EmptySuperIndex(stream, type);
  if (static_cast<size_t>(stream) >= streams_.size()) return bytes;
  const Stream& s = streams_[static_cast<size_t>(stream)];
  WriteLE32(bytes.data() + 4, static_cast<uint32_t>(s.super.size()));
  // The id of the chunks actually seen replaces the default only once there are entries.
  if (!s.super.empty()) WriteLE32(bytes.data() + 8, s.chunkId.value());
  // Each entry takes 16 bytes after the 24-byte header: an 8-byte offset, the size and the
  // duration.
  uint8_t* at = bytes.data() + 24;
  for (const SuperEntry& entry : s.super) {
    WriteLE64(at, entry.offset);
    WriteLE32(at + 8, entry.size);
    WriteLE32(at + 12, entry.duration);
    at += 16;
  }
  return bytes;
}

}  // namespace riff
