/*
 * Lists the JPEG marker segments of one video frame into the map writer's shared MapLineState.
 * BeginSegments numbers the frame and stops the walk when marker listing is off. For every
 * segment, OnSegment appends one line to the tail text. The line holds the segment's file offset,
 * its padded name and its payload length, plus, for APP0 and COM, a look at their first bytes.
 */
#include "convert/marker_lister.h"

#include "convert/text_format.h"

namespace convert {
namespace {

// Names of the codes 0xFFC0 to 0xFFFE, by code - 0xFFC0.
constexpr const char* kMarkerNames[] = {
    "JIFMK_SOF0 ", "JIFMK_SOF1 ", "JIFMK_SOF2 ", "JIFMK_SOF3 ", "JIFMK_DHT  ", "JIFMK_SOF5 ",
    "JIFMK_SOF6 ", "JIFMK_SOF7 ", "JIFMK_JPG  ", "JIFMK_SOF9 ", "JIFMK_SOF10", "JIFMK_SOF11",
    "JIFMK_DAC  ", "JIFMK_SOF13", "JIFMK_SOF14", "JIFMK_SOF15", "JIFMK_RST0 ", "JIFMK_RST1 ",
    "JIFMK_RST2 ", "JIFMK_RST3 ", "JIFMK_RST4 ", "JIFMK_RST5 ", "JIFMK_RST6 ", "JIFMK_RST7 ",
    "JIFMK_SOI  ", "JIFMK_EOI  ", "JIFMK_SOS  ", "JIFMK_DQT  ", "JIFMK_DNL  ", "JIFMK_DRI  ",
    "JIFMK_DHP  ", "JIFMK_EXP  ", "JIFMK_APP0 ", "JIFMK_APP1 ", "JIFMK_APP2 ", "JIFMK_APP3 ",
    "JIFMK_APP4 ", "JIFMK_APP5 ", "JIFMK_APP6 ", "JIFMK_APP7 ", "JIFMK_APP8 ", "JIFMK_APP9 ",
    "JIFMK_APP10", "JIFMK_APP11", "JIFMK_APP12", "JIFMK_APP13", "JIFMK_APP14", "JIFMK_APP15",
    "JIFMK_JPG0 ", "JIFMK_JPG1 ", "JIFMK_JPG2 ", "JIFMK_JPG3 ", "JIFMK_JPG4 ", "JIFMK_JPG5 ",
    "JIFMK_JPG6 ", "JIFMK_JPG7 ", "JIFMK_JPG8 ", "JIFMK_JPG9 ", "JIFMK_JPG10", "JIFMK_JPG11",
    "JIFMK_JPG12", "JIFMK_JPG13", "JIFMK_COM  ",
};
// Names are padded to eleven characters so the columns after them line up. The 63 names cover
// 0xFFC0 to 0xFFFE.
static_assert(sizeof kMarkerNames / sizeof kMarkerNames[0] == 0xFFFE - 0xFFC0 + 1);

constexpr size_t kShownPayloadBytes = 6;

}  // namespace

const char* MarkerLister::MarkerName(uint16_t code) {
  // Codes outside that range get an empty name.
  if (code == JpegMarker::kDataRun) return "JIFMK_00   ";
  if (code >= 0xFFC0 && code <= 0xFFFE) return kMarkerNames[code - 0xFFC0];
  return "";
}

int MarkerLister::BeginSegments(ChunkBuffer& buffer) {
  // The frame is numbered before the flag is checked, so it shows Frame[n] even when its markers
  // are not listed.
  state_->videoFrameNumber++;
  state_->tailText += " Frame[" + std::to_string(state_->videoFrameNumber) + "]";
  if (!state_->listJpegMarkers) return -1;
  return JpegSegmentWalker::BeginSegments(buffer);
}

int MarkerLister::OnSegment(const JpegMarker& marker, ChunkBuffer& buffer) {
  std::string& tail = state_->tailText;
  // The offset is the cursor's, past the marker code. A frame whose data starts at 0xe8 lists its
  // EOI, coded at 0xfd, at 0xff.
  const auto offset = static_cast<unsigned long long>(state_->chunkDataOffset +
                                                      static_cast<int64_t>(buffer.Cursor()));
  tail += '\n';
  AppendHex(&tail, offset, 8);
  tail += "    ";
  tail += state_->indent;
  tail += MarkerName(marker.code);
  if (marker.HasLength()) {
    tail += " L(";
    // The length counts its own two bytes, so 6 shows as 0x0004, and a length of 0 wraps to
    // 0xfffffffe.
    AppendHex(&tail, static_cast<unsigned>(marker.length - 2), 4);
    tail += ')';
  }
  if (marker.code == JpegMarker::kApp0 || marker.code == JpegMarker::kCom) {
    // The first six bytes at the cursor; bytes past the end of the frame
    // count as zero, which ends the text as a zero character does.
    uint8_t shown[kShownPayloadBytes] = {};
    const size_t available = std::min(kShownPayloadBytes, buffer.Remaining());
    for (size_t i = 0; i < available; ++i) shown[i] = buffer.AtCursor()[i];
    std::string piece = " ";
    // Four characters, then two bytes in hex: "QX63" followed by FF D9 gives " QX63 0xff 0xd9".
    piece.append(reinterpret_cast<const char*>(shown), 4);
    piece += ' ';
    AppendHex(&piece, shown[4], 2);
    piece += ' ';
    AppendHex(&piece, shown[5], 2);
    AppendChars(&tail, piece.data(), piece.size());
  }
  // Returning 0 lets the walk go on to the next segment.
  return 0;
}

}  // namespace convert
