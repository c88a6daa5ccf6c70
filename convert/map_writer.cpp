/*
 * Writes a text map of a RIFF file during one walk, driven by RiffWalker's Begin, OnChunk,
 * AfterChunk and End. OnChunk builds each chunk's name and tail text in the MapLineState it shares
 * with the marker lister, then writes the chunk's line. Header and index chunks are read so their
 * values can be added, and Motion-JPEG frames go to the lister, which appends one line per segment
 * to the same tail. AfterChunk closes lists with a ")" line and ends each line, and End writes
 * "End of File". The listJpegMarkers flag, set by each video stream header, decides how the frames
 * after it are shown.
 */
#include "convert/map_writer.h"

#include <algorithm>
#include <cstring>

#include "convert/text_format.h"
#include "platform/byte_order.h"
#include "riff/riff_error.h"

namespace convert {
namespace {

using platform::ReadLE32;
using riff::ChunkRecord;
using riff::FourCC;

// Bytes taken from a main or stream header; CopyHead zeroes what a shorter chunk lacks, so missing
// fields print as 0.
constexpr size_t kMainHeaderSize = 56;
constexpr size_t kStreamHeaderSize = 64;
// An idx1 entry holds id, flags, offset and size, four bytes each.
constexpr size_t kIndexEntrySize = 16;
const std::string kIndentStep = "      ";
// Goes before the indent of the list being closed. A child list of RIFF has indent six once
// closed, so it closes with 16 blanks and ")".
const char kListCloser[] = "          ";  // ten blanks, then the indent and ")"

// The first `size` bytes of the loaded chunk; bytes the chunk lacks are zero.
template <size_t size>
void CopyHead(const riff::ChunkBuffer& buffer, uint8_t (&out)[size]) {
  // Zeroing first makes every field past a short chunk's end read as 0.
  std::memset(out, 0, size);
  if (buffer.Length() != 0) std::memcpy(out, buffer.Data(), std::min(size, buffer.Length()));
}

}  // namespace

MapWriter::MapWriter(riff::WalkProgress* progress, const std::string& outputName)
    : progress_(progress) {
  // Whether creation worked is checked only in Begin, which then ends the walk with
  // kStatusCannotCreateOutput.
  text_.Create(outputName);
}

MapWriter::MapWriter(riff::WalkProgress* progress, std::string* output) : progress_(progress) {
  text_.CreateInMemory(output);
}

void MapWriter::WriteText(std::string_view text) {
  // The thrown error carries the text file's errno.
  if (!text_.Write(text)) throw riff::FileError("cannot write the map", text_.error());
}

int MapWriter::Begin(riff::RiffFile& file) {
  if (!text_.IsOpen()) {
    set_status(kStatusCannotCreateOutput);
    return -1;
  }
  const int result = RiffWalker::Begin(file);
  std::string title = "---------";
  // "?" stands in the title when the walk has no file name, as with in-memory storage.
  AppendFormat(&title, "Map of AVI-File '%s'", fileName() ? fileName()->c_str() : "?");
  title += "---------\n";
  if (!text_.Write(title)) {
    set_status(kStatusFileError);
    return -1;
  }
  // Each walk numbers frames from 1 and streams from 00, with marker listing off until a video
  // stream header turns it on.
  progress_.Reset();
  state_.videoFrameNumber = 0;
  state_.listJpegMarkers = false;
  audioFrameNumber_ = 0;
  streamNumber_ = 0;
  return result;
}

int MapWriter::End(riff::RiffFile& file) {
  if (text_.IsOpen()) {
    // Only a failed close sets kStatusFileError. ended_ keeps outputOpen() true once the file is
    // closed.
    text_.Write("End of File\n");
    if (!text_.Close()) set_status(kStatusFileError);
    ended_ = true;
  }
  return RiffWalker::End(file);
}

void MapWriter::WriteChunkLine(const ChunkRecord& chunk) {
  line_.clear();
  AppendHex(&line_, static_cast<unsigned long long>(chunk.Start()), 8);
  line_ += state_.indent;
  line_ += state_.nameText;
  line_ += state_.tailText;
  // A list's tail ends in "\n", so the size note is put before that newline to keep it on the
  // list's own line.
  if (chunk.sizeRepaired) {
    // The end shown is what the bytes show; the file's own size said otherwise.
    const bool listLine = !line_.empty() && line_.back() == '\n';
    if (listLine) line_.pop_back();
    AppendFormat(&line_, " [size %u in the file, %u by its contents]", chunk.claimedSize,
                 chunk.cksize);
    if (listLine) line_ += '\n';
  }
  WriteText(line_);
}

void MapWriter::DescribeLeaf(const ChunkRecord& chunk) {
  const FourCC id = chunk.ckid;
  const char name[] = {'\'', id.At(0), id.At(1), id.At(2), id.At(3), '\''};
  state_.nameText.clear();
  AppendChars(&state_.nameText, name, sizeof name);
  // The tail shows the padded end, e.g. "'JUNK' ->0x00000024)" for a 4-byte chunk at 0x18.
  state_.tailText.assign(" ->");
  AppendHex(&state_.tailText, static_cast<unsigned long long>(chunk.PaddedEnd()), 8);
  state_.tailText += ')';
}

int MapWriter::OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, riff::RiffFile& file) {
  int result = RiffWalker::OnChunk(chunk, parent, file);
  // Esc does not stop this chunk's line from being written; the -1 only ends the walk afterwards.
  if (progress_.EscapeReleased()) result = -1;

  const FourCC id = chunk.ckid;
  if (chunk.HoldsChildren()) {
    // The progress range comes from the first RIFF form only.
    if (chunk.IsRiff() && formCount() == 1) progress_.SetRangeFrom(WalkedSize(chunk, file));
    const FourCC type = chunk.fccType;
    state_.nameText.clear();
    AppendFormat(&state_.nameText, "%c%c%c%c ", id.At(0), id.At(1), id.At(2), id.At(3));
    state_.tailText.clear();
    AppendFormat(&state_.tailText, "('%c%c%c%c' ->0x%08llx\n", type.At(0), type.At(1), type.At(2),
                 type.At(3), static_cast<unsigned long long>(chunk.PaddedEnd()));
  } else if (id == FourCC("idx1")) {
    DescribeLeaf(chunk);
    WriteChunkLine(chunk);
    DescribeIndex(file, chunk);
    return result;
  } else if (id == FourCC("avih")) {
    DescribeLeaf(chunk);
    DescribeMainHeader(file, chunk);
  } else if (id == FourCC("strh")) {
    DescribeLeaf(chunk);
    // A strh outside a strl gets a plain line with no stream number.
    if (parent != nullptr && parent->IsListOf(FourCC("strl"))) DescribeStreamHeader(file, chunk);
  } else {
    DescribeLeaf(chunk);
    state_.chunkDataOffset = chunk.dataOffset;
    // Payloads are read only where the map shows something of them; for the
    // rest, whether the chunk is whole in the file is what counts.
    const bool whole = file.BytesLeft() >= chunk.cksize;
    // While markers are listed, the frame number comes from the lister's BeginSegments, so a frame
    // whose bytes cannot be viewed gets none. Otherwise only a frame held whole in the file is
    // numbered.
    if (chunk.IsFrame()) {
      if (state_.listJpegMarkers && chunk.cksize > riff::ChunkBuffer::kLargestLoad) {
        AppendFormat(&state_.tailText, " (%u bytes: larger than any real frame, not listed)",
                     chunk.cksize);
      } else if (state_.listJpegMarkers) {
        if (buffer_.ViewChunk(file, chunk.cksize)) {
          if (InMovieList()) NoteFrameBytes(buffer_.Data(), buffer_.Length());
          markerLister_.WalkSegments(buffer_);
        }
      } else if (whole) {
        state_.tailText += " Frame[" + std::to_string(++state_.videoFrameNumber) + "]";
      }
    } else if (id.EndsWith('w', 'b') && whole) {
      state_.tailText += " Frame[" + std::to_string(++audioFrameNumber_) + "]";
    }
  }

  WriteChunkLine(chunk);
  // The indent grows after the list's own line, so its children sit one step deeper.
  if (chunk.HoldsChildren()) state_.indent += kIndentStep;
  progress_.SetPositionAt(chunk.dataOffset);
  return result;
}

void MapWriter::DescribeIndex(riff::RiffFile& file, const ChunkRecord& chunk) {
  // An index is listed only when the file holds all of it; it is read and
  // written a block of entries at a time, whatever its size.
  if (file.BytesLeft() < chunk.cksize) return;
  std::string text;
  std::string entryText;
  const std::string entryIndent = "\n            " + state_.indent;
  const std::string frame = entryIndent + "----------------------";
  text += frame;
  uint8_t block[kIndexEntrySize * 4096];
  // The size is rounded down to whole entries: 40 bytes give 32, two entries, and the last 8 bytes
  // are ignored. Blocks of 4096 entries (65536 bytes) keep memory bounded for any index size.
  for (int64_t left = chunk.cksize - chunk.cksize % kIndexEntrySize; left > 0;) {
    const auto want = static_cast<int64_t>(std::min<int64_t>(left, sizeof block));
    // A short read ends the listing without its closing dashes.
    if (file.Read(block, want) != want) return;
    left -= want;
    for (const uint8_t* entry = block; entry < block + want; entry += kIndexEntrySize) {
      const FourCC entryId(ReadLE32(entry));
      entryText = entryIndent;
      for (int i = 0; i < 4; ++i) entryText += entryId.At(i);
      entryText += "  ";
      // Bytes 8-11 and 12-15 (offset and size) are shown; the flags at 4-7 are not.
      AppendHex(&entryText, ReadLE32(entry + 8), 8);
      entryText += ' ';
      AppendHex(&entryText, ReadLE32(entry + 12), 8);
      AppendChars(&text, entryText.data(), entryText.size());
    }
    WriteText(text);
    text.clear();
  }
  text += frame;
  WriteText(text);
}

void MapWriter::DescribeMainHeader(riff::RiffFile& file, const ChunkRecord& chunk) {
  if (!buffer_.LoadChunk(file, chunk.cksize)) return;
  uint8_t header[kMainHeaderSize];
  CopyHead(buffer_, header);
  const char* indent = state_.indent.c_str();
  // Example: 40000 µs per frame shows as 40.00 ms, and 307200 bytes/s >> 10 shows as 300 kB/s.
  AppendFormat(&state_.tailText, "\n            %s%d(%d), %.2lf[ms/F], %d[kB/s]", indent,
               static_cast<int32_t>(ReadLE32(header + 16)),        // dwTotalFrames
               static_cast<int32_t>(ReadLE32(header + 20)),        // dwInitialFrames
               ReadLE32(header + 0) * 0.001,                       // dwMicroSecPerFrame
               static_cast<int32_t>(ReadLE32(header + 4) >> 10));  // dwMaxBytesPerSec
  AppendFormat(&state_.tailText, "\n            %s%d x %d, Buffer %d[kB]", indent,
               static_cast<int32_t>(ReadLE32(header + 32)),         // dwWidth
               static_cast<int32_t>(ReadLE32(header + 36)),         // dwHeight
               static_cast<int32_t>(ReadLE32(header + 28) >> 10));  // dwSuggestedBufferSize
}

void MapWriter::DescribeStreamHeader(riff::RiffFile& file, const ChunkRecord& chunk) {
  if (!buffer_.LoadChunk(file, chunk.cksize)) return;
  uint8_t header[kStreamHeaderSize];
  CopyHead(buffer_, header);
  const FourCC type(ReadLE32(header));
  const FourCC handler(ReadLE32(header + 4));
  const char* typeText = "";
  if (type == FourCC("vids")) {
    typeText = "Video";
    // An audio header leaves the flag as it was, so its frames keep their markers after
    // Motion-JPEG video. Any other type clears it.
    state_.listJpegMarkers =
        handler == FourCC("JPEG") || handler == FourCC("MJPG") || handler == FourCC("mjpg");
  } else if (type == FourCC("auds")) {
    typeText = "Audio";
  } else {
    state_.listJpegMarkers = false;
  }
  // Another type leaves typeText empty, giving two blanks, as in " 01  abcd".
  AppendFormat(&state_.tailText, "\n            %s %02d %s %c%c%c%c", state_.indent.c_str(),
               streamNumber_, typeText, handler.At(0), handler.At(1), handler.At(2), handler.At(3));
  ++streamNumber_;
}

int MapWriter::AfterChunk(const ChunkRecord& chunk, const ChunkRecord* parent,
                          riff::RiffFile& file) {
  if (chunk.HoldsChildren()) {
    // The indent is clamped at zero, so an unbalanced close cannot underflow it.
    state_.indent.resize(
        state_.indent.size() >= kIndentStep.size() ? state_.indent.size() - kIndentStep.size() : 0);
    WriteText(kListCloser + state_.indent + ")");
  }
  // Each chunk's line ends only here. A chunk left without AfterChunk runs straight into "End of
  // File".
  WriteText("\n");
  return RiffWalker::AfterChunk(chunk, parent, file);
}

}  // namespace convert
