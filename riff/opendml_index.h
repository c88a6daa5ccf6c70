// OpenDmlIndex: the index of an output written in several RIFF forms, the
// OpenDML way (files past the 4 GiB that one form can hold). For each stream
// it collects the chunks of the form being written, gives the bytes of the
// form's standard index ("ix00", one per stream and form) when the form
// closes, and keeps one super index entry per form, whose bytes go into the
// "indx" chunk that the stream's header list reserved. It also gives the
// bytes of the "dmlh" header with the total frame count.
//
// Only the entries of the current form are held; the super index holds one
// entry per form. Byte layouts: riff/FORMAT.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/four_cc.h"

namespace riff {

using platform::FourCC;

class OpenDmlIndex {
 public:
  // Forms one super index can name (as other writers reserve).
  static constexpr uint32_t kSuperIndexEntries = 256;
  // Payload of the reserved "indx" chunk and of "dmlh".
  static constexpr uint32_t kSuperIndexSize = 24 + 16 * kSuperIndexEntries;
  static constexpr uint32_t kOdmlHeaderSize = 248;

  // The stream number of a movie chunk ("01wb" is 1), or -1 when the id does
  // not start with two digits.
  static int StreamOf(FourCC id);
  // The id of stream `stream`'s standard index: "ix00", "ix01", ...
  static FourCC StandardIndexId(int stream);

  // The payload of a reserved "indx" chunk for a stream of `type` ("vids",
  // "auds"): no entries yet.
  static std::vector<uint8_t> EmptySuperIndex(int stream, FourCC type);
  // The payload of "dmlh" with `totalFrames`.
  static std::vector<uint8_t> OdmlHeader(uint32_t totalFrames);

  // Begins a new form whose movie list's type field lies at `moviBase`.
  void BeginForm(int64_t moviBase);
  // Notes a chunk of stream `stream` whose data starts at `dataOffset`.
  void Add(int stream, FourCC id, int64_t dataOffset, uint32_t size);
  // Streams that have chunks in the current form, in order.
  std::vector<int> StreamsInForm() const;
  // The payload of stream `stream`'s standard index for the current form.
  std::vector<uint8_t> StandardIndex(int stream) const;
  // Notes that stream `stream`'s standard index for the current form was
  // written as a chunk starting at `chunkStart`, `chunkSize` bytes with its
  // header; its chunks count `duration` (frames, or samples of audio).
  // False when the super index is full.
  bool AddToSuperIndex(int stream, int64_t chunkStart, uint32_t chunkSize, uint32_t duration);
  // The payload of stream `stream`'s "indx" chunk as it stands.
  std::vector<uint8_t> SuperIndex(int stream, FourCC type) const;
  // Chunks of stream `stream` in the current form, and their bytes.
  uint32_t EntriesInForm(int stream) const;
  uint64_t BytesInForm(int stream) const;

 private:
  struct Entry {
    uint32_t offset;  // of the data, from the form's base
    uint32_t size;
  };
  struct SuperEntry {
    int64_t offset;
    uint32_t size;
    uint32_t duration;
  };
  struct Stream {
    FourCC chunkId;
    std::vector<Entry> form;
    std::vector<SuperEntry> super;
  };
  Stream& At(int stream);

  std::vector<Stream> streams_;
  int64_t moviBase_ = 0;
};

}  // namespace riff
