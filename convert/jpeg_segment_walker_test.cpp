/*
 * Tests how JpegSegmentWalker splits a frame buffer into marker segments, and how SegmentWriter
 * builds them. Each parameterised case fills a ChunkBuffer with hand-made bytes and walks it with
 * a recorder. The recorder logs every segment it is handed and then passes it on to the base
 * class. The test compares the log and the walk's result with the expected list. Runs of plain
 * bytes show up under code FF00, with their byte count as the length, and the restart rule decides
 * whether FFD0 is read with a length field.
 */
#include "convert/jpeg_segment_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/segment_writer.h"

namespace convert {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes* out, std::initializer_list<int> values) {
  for (int v : values) out->push_back(static_cast<uint8_t>(v));
}

void Fill(ChunkBuffer* buffer, const Bytes& bytes) {
  buffer->Reserve(bytes.size(), false);
  if (bytes.empty()) buffer->Reserve(0, false);  // storage, but no content
  std::copy(bytes.begin(), bytes.end(), buffer->Data());
}

// Records each segment as "code/length@position".
class SegmentRecorder : public JpegSegmentWalker {
 public:
  using JpegSegmentWalker::JpegSegmentWalker;
  std::vector<std::string> segments;

 protected:
  int OnSegment(const JpegMarker& marker, ChunkBuffer& buffer) override {
    char text[64];
    std::snprintf(text, sizeof text, "%04X/%lld@%lld", marker.code,
                  static_cast<long long>(marker.length), static_cast<long long>(marker.position));
    segments.push_back(text);
    return JpegSegmentWalker::OnSegment(marker, buffer);
  }
};

// Offsets of the typical image: SOI is at 0 and DQT at 2 with length 67 (two length bytes plus
// 65). So SOS starts at 2+2+67=71, and its length of 12 puts the data run at 71+2+12=85. The run's
// 300 bytes put EOI at 385, for 387 bytes in all.
Bytes TypicalImage() {
  Bytes b;
  Append(&b, {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43});
  b.insert(b.end(), 65, 0x01);
  Append(&b, {0xFF, 0xDA, 0x00, 0x0C});
  b.insert(b.end(), 10, 0x02);
  for (int i = 0; i < 150; ++i) Append(&b, {0xFF, 0x00});  // 300 bytes with stuffing
  Append(&b, {0xFF, 0xD9});
  return b;
}

struct SegmentCase {
  const char* name;
  Bytes bytes;
  std::vector<std::string> segments;
  bool succeeds = true;
  ChunkBuffer::RestartRule rule = ChunkBuffer::RestartRule::kListing;
};

class Segments : public testing::TestWithParam<SegmentCase> {};

TEST_P(Segments, WalkAsListed) {
  const SegmentCase& c = GetParam();
  ChunkBuffer buffer;
  Fill(&buffer, c.bytes);
  SegmentRecorder walker(c.rule);
  EXPECT_EQ(walker.WalkSegments(buffer), c.succeeds);
  EXPECT_EQ(walker.segments, c.segments);
}

std::vector<SegmentCase> SegmentCases() {
  Bytes twoImages = TypicalImage();
  // The three fill bytes at 387 come back as a 3-byte data run, so each offset in the second image
  // is the matching offset in the first plus 390.
  Append(&twoImages, {0xFF, 0xFF, 0xFF});  // fill between the images
  const Bytes second = TypicalImage();
  twoImages.insert(twoImages.end(), second.begin(), second.end());
  Bytes app8;
  // APP8 is not taken as a marker: its six bytes from 0xFF on form one data run at 2, and EOI
  // follows at 8.
  Append(&app8, {0xFF, 0xD8, 0xFF, 0xE8, 0x00, 0x04, 0x11, 0x22, 0xFF, 0xD9});
  Bytes restart;
  // SOS of length 3 ends at 2+2+3=7, leaving 0x10 0x20 as a 2-byte run before FFD0 at 9. Under the
  // listing rule the next two bytes, 0x30 0x40, are read as its length, 12352. The scan rule gives
  // it no length and goes on with a 3-byte run at 11.
  Append(&restart, {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x03, 0x00, 0x10, 0x20, 0xFF, 0xD0, 0x30, 0x40,
                    0x50, 0xFF, 0xD9});
  Bytes cutHeader;
  // The DQT length field is cut after one byte, so the walk fails after reporting only SOI.
  Append(&cutHeader, {0xFF, 0xD8, 0xFF, 0xDB, 0x00});
  Bytes longLength;
  // A comment that claims 32767 bytes with only two left is still reported whole, and the walk
  // succeeds.
  Append(&longLength, {0xFF, 0xD8, 0xFF, 0xFE, 0x7F, 0xFF, 'a', 'b'});
  return {
      {"TypicalImage",
       TypicalImage(),
       {"FFD8/0@0", "FFDB/67@2", "FFDA/12@71", "FF00/300@85", "FFD9/0@385"}},
      {"TwoImagesWithFillBetween",
       twoImages,
       {"FFD8/0@0", "FFDB/67@2", "FFDA/12@71", "FF00/300@85", "FFD9/0@385", "FF00/3@387",
        "FFD8/0@390", "FFDB/67@392", "FFDA/12@461", "FF00/300@475", "FFD9/0@775"}},
      {"App8IsNoMarker", app8, {"FFD8/0@0", "FF00/6@2", "FFD9/0@8"}},
      // Listing reads a restart marker with a length field (here 0x3040).
      {"RestartMarkerAsListed", restart, {"FFD8/0@0", "FFDA/3@2", "FF00/2@7", "FFD0/12352@9"}},
      {"RestartMarkerInScanData",
       restart,
       {"FFD8/0@0", "FFDA/3@2", "FF00/2@7", "FFD0/0@9", "FF00/3@11", "FFD9/0@14"},
       true,
       ChunkBuffer::RestartRule::kScan},
      {"EmptyBuffer", {}, {}},
      {"CutSegmentHeader", cutHeader, {"FFD8/0@0"}, false},
      {"LengthPastTheEnd", longLength, {"FFD8/0@0", "FFFE/32767@2"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Frames, Segments, testing::ValuesIn(SegmentCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A ChunkBuffer that was never reserved has no storage, unlike the empty case, which reserves zero
// bytes; the walk fails with segment status -1.
TEST(JpegSegmentWalker, BufferWithoutStorageFails) {
  ChunkBuffer buffer;
  SegmentRecorder walker;
  EXPECT_FALSE(walker.WalkSegments(buffer));
  EXPECT_EQ(walker.segmentStatus(), -1);
}

TEST(SegmentWriter, WritesCodesLengthsAndPayloads) {
  SegmentWriter writer;
  ASSERT_TRUE(writer.Prepare(64));
  ASSERT_TRUE(writer.WriteSegment(JpegMarker::kSoi, nullptr, 0));
  // WriteSegment puts FF FE and a length of 14 before the 12-byte payload: the payload plus its
  // own two length bytes. The data-run code writes its bytes bare, with no marker and no length.
  ASSERT_TRUE(writer.WriteSegment(JpegMarker::kCom, "QX63\x04\0\0\0CONV", 12));
  ASSERT_TRUE(writer.WriteSegment(JpegMarker::kDataRun, "\x12\x34", 2));
  // An opened segment gets its length filled in by Finish: the 3 bytes written here give 0x0005.
  ASSERT_TRUE(writer.OpenSegment(JpegMarker::kDqt));
  ASSERT_TRUE(writer.WriteBytes("\x01\x02\x03", 3));
  const size_t end = writer.Offset();
  ASSERT_TRUE(writer.Finish());
  const Bytes expected = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x0E, 'Q',  'X',  '6',  '3',  4, 0, 0, 0,
                          'C',  'O',  'N',  'V',  0x12, 0x34, 0xFF, 0xDB, 0x00, 0x05, 1, 2, 3};
  ASSERT_EQ(end, expected.size());
  Bytes out;
  writer.CopyOut(0, end, [&](const uint8_t* bytes, size_t count, bool) {
    out.insert(out.end(), bytes, bytes + count);
  });
  EXPECT_EQ(out, expected);
  // Copying out leaves the writer's offset back at 0.
  EXPECT_EQ(writer.Offset(), 0u);
}

}  // namespace
}  // namespace convert
