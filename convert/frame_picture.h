// FramePicture: the first video frame of a Motion-JPEG AVI file as the player
// shows it, decoded with libjpeg. A frame chunk of the capture boards holds
// two JPEG images, one per field; they are woven into one picture of twice
// their height, one image on the even rows and the other on the odd rows.
// In the standard flavour the first image is the upper field (even rows);
// the QX62 board's own flavour stores the lower field first, so there the
// first image goes on the odd rows. A chunk with one image is shown as it is.
//
// The file is read through the RIFF walk the conversion uses, so a damaged
// clip is read as the engine reads it; only its first kFirstFrameReach bytes
// are read, so a search through a huge damaged file stays short.
//
// Plain functions, no toolkit; safe to call from any thread. Sizes are
// checked before anything is allocated: a frame chunk over the chunk
// reader's limit (riff::ChunkBuffer::kLargestLoad), an image over kMaxSide
// pixels a side or kMaxPixels in all, or one of more than kMaxScans
// progressive scans (each scan is a pass over the whole image) is not
// decoded. The desktop program paints the
// picture; nothing here owns anything beyond the values it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace convert {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
  bool IsNull() const { return width == 0 || height == 0; }
};

constexpr int kMaxSide = 8192;
// 4096 x 4096: a field of a 4K frame fits many times over; two fields and
// their woven picture then hold at most 200 MB.
constexpr int64_t kMaxPixels = int64_t{1} << 24;
// Encoders write about ten scans; a few hundred already take seconds.
constexpr int kMaxScans = 100;
// How far into a file its first frame is looked for. A clip's first frame
// starts within a few MiB (headers, padding, a first audio chunk), and a
// frame is at most riff::ChunkBuffer::kLargestLoad bytes.
constexpr int64_t kFirstFrameReach = int64_t{128} << 20;

// Decodes one JPEG image from `data` (`size` bytes, starting at its SOI).
// `used` receives the bytes up to and including its EOI (or what the decoder
// consumed). A null picture when the bytes are not a JPEG image it can read.
Picture DecodeJpeg(const uint8_t* data, size_t size, size_t* used);

// Weaves two field images of the same size into one picture: `upper` on the
// even rows, `lower` on the odd rows. A null picture when the sizes differ.
Picture WeaveFields(const Picture& upper, const Picture& lower);

// The payload of the first video frame chunk ("##dc" or "##db") that holds
// any bytes, in the movie list of the file's first form (an "AVI " form).
// Empty when there is none, or when that chunk is over
// riff::ChunkBuffer::kLargestLoad or cut short by the end of the file (no
// later frame is tried then). Bytes past `reach` are taken for the end of
// the file.
std::vector<uint8_t> ReadFirstFrame(const std::string& fileName, int64_t reach = kFirstFrameReach);

// The picture of a frame chunk's payload: its images decoded and, when there
// are two, woven (the first on the odd rows when `lowerFieldFirst`).
Picture FramePicture(const std::vector<uint8_t>& frame, bool lowerFieldFirst);

// The first frame of `fileName` as the player shows it; null when the file
// has no frame that can be decoded. The flavour is read from the file, no
// further than `reach` either.
Picture FirstFramePicture(const std::string& fileName, int64_t reach = kFirstFrameReach);

}  // namespace convert
