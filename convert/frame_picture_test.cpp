#include "convert/frame_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fixture/clip.h"
#include "fixture/jpeg_field.h"
#include "fixture/riff_builder.h"
#include "fixture/test_support.h"
#include "riff/chunk_buffer.h"

namespace convert {
namespace {

Picture Decode(const fixture::Bytes& jpeg) {
  size_t used = 0;
  Picture picture = DecodeJpeg(jpeg.data(), jpeg.size(), &used);
  EXPECT_EQ(used, jpeg.size());
  return picture;
}

// Row `y` of a picture as bytes.
std::vector<uint8_t> Row(const Picture& p, int y) {
  const auto* at = p.rgb.data() + size_t(y) * size_t(p.width) * 3;
  return std::vector<uint8_t>(at, at + size_t(p.width) * 3);
}

class FramePictureTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = fixture::FreshTestFolder("picture").string(); }
  std::string dir_;
};

// The fields of frame 0 as the fixture builds them, decoded one by one.
struct Fields {
  Picture first;
  Picture second;
};
Fields FieldsOf(const fixture::ClipSpec& spec) {
  const fixture::Bytes frame = fixture::ClipFrame(spec, 0);
  const std::vector<uint8_t> bytes(frame.begin(), frame.end());
  size_t used = 0;
  Fields fields;
  fields.first = DecodeJpeg(bytes.data(), bytes.size(), &used);
  size_t next = used;
  while (next + 1 < bytes.size() && !(bytes[next] == 0xFF && bytes[next + 1] == 0xD8)) ++next;
  fields.second = DecodeJpeg(bytes.data() + next, bytes.size() - next, &used);
  return fields;
}

TEST_F(FramePictureTest, FirstFrameIsWovenByTheFlavoursFieldOrder) {
  const struct {
    const char* comment;
    bool firstOnOddRows;
  } flavours[] = {{"QX63", false}, {"QX62", true}, {"", false}};
  for (const auto& flavour : flavours) {
    fixture::ClipSpec spec;
    spec.width = 64;
    spec.frameHeight = 48;
    spec.frames = 3;
    spec.audio = true;
    spec.recLists = true;
    spec.junkBeforeMovi = 100;
    spec.comment = flavour.comment;
    const std::string clip = dir_ + "/clip.avi";
    fixture::WriteMotionJpegClip(clip, spec);
    const Fields fields = FieldsOf(spec);
    ASSERT_FALSE(fields.first.IsNull());
    ASSERT_FALSE(fields.second.IsNull());
    ASSERT_NE(fields.first.rgb, fields.second.rgb);  // the fields differ, so the order shows

    const Picture picture = FirstFramePicture(clip);
    ASSERT_EQ(picture.width, 64) << flavour.comment;
    ASSERT_EQ(picture.height, 48) << flavour.comment;
    const Picture& even = flavour.firstOnOddRows ? fields.second : fields.first;
    const Picture& odd = flavour.firstOnOddRows ? fields.first : fields.second;
    for (int y = 0; y < 24; ++y) {
      ASSERT_EQ(Row(picture, 2 * y), Row(even, y)) << flavour.comment << " row " << 2 * y;
      ASSERT_EQ(Row(picture, 2 * y + 1), Row(odd, y)) << flavour.comment << " row " << 2 * y + 1;
    }
  }
}

TEST_F(FramePictureTest, WhatHoldsNoDecodableFrameGivesNoPicture) {
  fixture::ClipSpec spec;
  spec.frames = 0;
  const std::string empty = dir_ + "/empty.avi";
  fixture::WriteMotionJpegClip(empty, spec);
  EXPECT_TRUE(FirstFramePicture(empty).IsNull());
  EXPECT_TRUE(FirstFramePicture(dir_ + "/missing.avi").IsNull());
  fixture::WriteFile(dir_ + "/wave.wav", fixture::Serialize(fixture::WaveFile(1, 8000, 8, 0.1)));
  EXPECT_TRUE(FirstFramePicture(dir_ + "/wave.wav").IsNull());

  // A frame cut anywhere in its images, or flipped, never reads outside it.
  spec.frames = 1;
  spec.width = 32;
  spec.frameHeight = 32;
  const fixture::Bytes frame = fixture::ClipFrame(spec, 0);
  for (size_t cut = 0; cut < frame.size(); cut += 37) {
    std::vector<uint8_t> part(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut));
    const Picture picture = FramePicture(part, false);
    EXPECT_TRUE(picture.IsNull() ||
                picture.rgb.size() == size_t(picture.width) * size_t(picture.height) * 3);
  }
  std::vector<uint8_t> flipped(frame.begin(), frame.end());
  for (size_t i = 2; i < flipped.size(); i += 11) flipped[i] ^= 0x5A;
  (void)FramePicture(flipped, false);
}

// The first frame is read up to the chunk reader's limit and no further. The
// file holds the clip's first frame at the start of a chunk grown to `size`
// bytes (zeros, not stored on disk); it ends `missing` bytes early.
TEST_F(FramePictureTest, AFrameOverTheReadersLimitIsNotDecoded) {
  constexpr uint32_t kLimit = riff::ChunkBuffer::kLargestLoad;
  const struct {
    uint32_t size;
    uint32_t missing;
    bool shown;
  } cases[] = {
      {kLimit, 0, true},
      {kLimit + 2, 0, false},
      {kLimit, 1000, false},  // claims more than the file holds
  };
  fixture::ClipSpec spec;
  spec.width = 32;
  spec.frameHeight = 32;
  spec.frames = 1;
  const fixture::Node clip = fixture::MotionJpegClip(spec);
  const fixture::Node& headers = clip.children.front();
  ASSERT_EQ(headers.type, "hdrl");
  const fixture::Bytes frame = fixture::ClipFrame(spec, 0);
  const Picture whole = FramePicture(std::vector<uint8_t>(frame.begin(), frame.end()), false);
  ASSERT_FALSE(whole.IsNull());
  const std::string name = dir_ + "/large.avi";
  for (const auto& c : cases) {
    const uint32_t moviSize = 4 + 8 + c.size;
    const uint32_t formSize =
        4 + static_cast<uint32_t>(fixture::Serialize(headers).size()) + 8 + moviSize;
    const fixture::Node movi =
        fixture::List("movi", {fixture::Claiming(fixture::Chunk("00dc", frame), c.size)});
    const fixture::Node form = fixture::Riff("AVI ", {headers, fixture::Claiming(movi, moviSize)});
    fixture::WriteFile(name, fixture::Serialize(fixture::Claiming(form, formSize)));
    std::filesystem::resize_file(name, 8 + uintmax_t{formSize} - c.missing);
    const Picture picture = FirstFramePicture(name);
    EXPECT_EQ(picture.rgb, c.shown ? whole.rgb : std::vector<uint8_t>())
        << c.size << " " << c.missing;
  }
}

// Garbage between the movie list's start and the first frame is searched
// through, but only as far as the reach: a huge damaged file costs no more
// than its first kFirstFrameReach bytes.
TEST_F(FramePictureTest, TheFirstFrameIsLookedForOnlyWithinTheReach) {
  fixture::ClipSpec spec;
  spec.width = 32;
  spec.frameHeight = 32;
  spec.frames = 1;
  fixture::Bytes clip = fixture::Serialize(fixture::MotionJpegClip(spec));
  const std::string movi = "movi";
  const auto moviAt = std::search(clip.begin(), clip.end(), movi.begin(), movi.end());
  ASSERT_NE(moviAt, clip.end());
  const size_t garbageAt = static_cast<size_t>(moviAt - clip.begin()) + 4;
  constexpr uint32_t kGarbage = 100000;
  fixture::Bytes garbage(kGarbage);
  uint32_t state = 12345;
  for (uint8_t& byte : garbage) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  garbage[0] = 0x01;  // no chunk name
  clip.insert(clip.begin() + static_cast<std::ptrdiff_t>(garbageAt), garbage.begin(),
              garbage.end());
  for (const size_t sizeAt : {size_t{4}, garbageAt - 8}) {
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | clip[sizeAt + size_t(i)];
    size += kGarbage;
    for (size_t i = 0; i < 4; ++i) clip[sizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
  }
  const std::string name = dir_ + "/garbage.avi";
  fixture::WriteFile(name, clip);
  EXPECT_FALSE(FirstFramePicture(name).IsNull());
  EXPECT_FALSE(ReadFirstFrame(name).empty());
  EXPECT_TRUE(FirstFramePicture(name, kGarbage).IsNull());
  EXPECT_TRUE(ReadFirstFrame(name, kGarbage).empty());
}

TEST(FramePicture, OneImageIsShownAsItIs) {
  fixture::FieldImage field;
  field.width = 40;
  field.height = 30;
  const fixture::Bytes jpeg = fixture::EncodeField(field);
  const std::vector<uint8_t> frame(jpeg.begin(), jpeg.end());
  const Picture picture = FramePicture(frame, true);
  EXPECT_EQ(picture.width, 40);
  EXPECT_EQ(picture.height, 30);
  EXPECT_EQ(picture.rgb, Decode(jpeg).rgb);
}

// What a hostile image claims is checked before its cost is paid: a picture
// of 8000 x 8000 pixels (192 MB) in a few hundred bytes, and a progressive
// image whose last scan repeats until it is hundreds of passes over the
// picture.
TEST(FramePicture, AnImageThatWouldCostTooMuchIsNotDecoded) {
  fixture::FieldImage field;
  field.width = 16;
  field.height = 16;
  field.progressive = true;
  const fixture::Bytes jpeg = fixture::EncodeField(field);
  ASSERT_FALSE(Decode(jpeg).IsNull());

  fixture::Bytes huge = jpeg;
  const uint8_t sof2[] = {0xFF, 0xC2};
  const auto sof = std::search(huge.begin(), huge.end(), sof2, sof2 + 2);
  ASSERT_NE(sof, huge.end());
  for (int i : {5, 7}) {  // height, then width, after the length and precision
    sof[i] = 8000 >> 8;
    sof[i + 1] = 8000 & 0xFF;
  }
  size_t used = 0;
  EXPECT_TRUE(DecodeJpeg(huge.data(), huge.size(), &used).IsNull());

  // The last scan runs from its SOS marker to the EOI.
  const uint8_t sos[] = {0xFF, 0xDA};
  auto last = jpeg.end();
  for (auto at = jpeg.begin(); (at = std::search(at, jpeg.end(), sos, sos + 2)) != jpeg.end();
       ++at) {
    last = at;
  }
  ASSERT_NE(last, jpeg.end());
  fixture::Bytes scans(jpeg.begin(), jpeg.end() - 2);
  for (int i = 0; i < kMaxScans; ++i) scans.insert(scans.end(), last, jpeg.end() - 2);
  scans.push_back(0xFF);
  scans.push_back(0xD9);
  EXPECT_TRUE(DecodeJpeg(scans.data(), scans.size(), &used).IsNull());
}

}  // namespace
}  // namespace convert
