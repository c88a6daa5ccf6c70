#include "convert/picture_decode_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/clip_checker.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"

namespace convert {
namespace {

using fixture::Bytes;

ClipCheck CheckDecoding(const std::string& path) {
  PictureDecodeCheck pictures;
  ClipChecker checker(nullptr);
  checker.DecodePicturesWith(
      [&pictures](const uint8_t* data, size_t size) { return pictures.Decodes(data, size); });
  return checker.Check(path);
}

// Zeroes 64 bytes of the scan data of image `image` (0 or 1) in a frame's payload.
void DamageScan(Bytes* frame, int image) {
  auto at = frame->begin();
  for (int seen = -1; seen < image; ++seen) {
    const uint8_t sos[] = {0xFF, 0xDA};
    at = std::search(at + (seen < 0 ? 0 : 2), frame->end(), sos, sos + 2);
    ASSERT_NE(at, frame->end());
  }
  ASSERT_GT(frame->end() - at, 200);
  std::fill_n(at + 40, 64, 0);
}

// Damage inside the scan data of chosen frames, in either field, is named
// frame by frame; the headers and sizes stay whole, so nothing else tells.
TEST(PictureDecodeCheck, NamesExactlyTheFramesWhosePicturesDoNotDecode) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> damaged;  // frame, image
    std::vector<int64_t> named;
  } cases[] = {
      {"healthy", {}, {}},
      {"first and second fields", {{1, 0}, {4, 1}, {9, 0}}, {1, 4, 9}},
      {"both fields of one frame", {{6, 0}, {6, 1}}, {6}},
  };
  const auto dir = fixture::FreshTestFolder("picture-decode-check");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::ClipSpec spec = fixture::SmallClipSpec(12);
    spec.audio = true;
    fixture::Node clip = fixture::MotionJpegClip(spec);
    std::vector<fixture::Node*> frames;
    for (fixture::Node& item : clip.children[1].children) {
      if (item.id == "00dc") frames.push_back(&item);
    }
    ASSERT_EQ(frames.size(), 12u);
    for (const auto& [frame, image] : c.damaged) {
      DamageScan(&frames[static_cast<size_t>(frame)]->payload, image);
    }
    const std::string path = (dir / "clip.avi").string();
    fixture::WriteFile(path, fixture::Serialize(clip));

    const ClipCheck check = CheckDecoding(path);
    EXPECT_TRUE(check.picturesDecoded);
    EXPECT_EQ(check.framesNotDecodingNumbers, c.named);
    EXPECT_EQ(check.framesNotDecoding, static_cast<int64_t>(c.named.size()));
    EXPECT_EQ(check.Sound(), c.named.empty());
    EXPECT_FALSE(check.recovery.Damaged()) << "the damage is inside the pictures only";
    EXPECT_TRUE(ClipChecker(nullptr).Check(path).Sound()) << "seen only when decoding";
  }
}

// A frame that is no picture, or whose header claims a picture its bytes
// cannot hold (nothing is allocated for it), does not decode.
TEST(PictureDecodeCheck, RefusesWhatIsNoWholePicture) {
  fixture::ClipSpec spec = fixture::SmallClipSpec(1);
  const Bytes frame = fixture::ClipFrame(spec, 0);
  Bytes huge = frame;
  // The first SOF0's height and width: 65535 x 65535.
  const uint8_t sof[] = {0xFF, 0xC0};
  const auto at = std::search(huge.begin(), huge.end(), sof, sof + 2);
  ASSERT_NE(at, huge.end());
  std::fill_n(at + 5, 4, 0xFF);
  // 4096 x 4096: within the size limits, but far more blocks than the
  // field's bytes hold bits.
  Bytes large = frame;
  const auto largeAt = std::search(large.begin(), large.end(), sof, sof + 2);
  const uint8_t side[] = {0x10, 0x00, 0x10, 0x00};
  std::copy(side, side + 4, largeAt + 5);
  const struct {
    const char* name;
    Bytes bytes;
    bool decodes;
  } cases[] = {
      {"whole frame", frame, true},
      {"empty", {}, false},
      {"no image", Bytes(64, 0x55), false},
      {"cut in the first field", fixture::Cut(frame, frame.size() / 4), false},
      {"cut in the second field", fixture::Cut(frame, frame.size() - 40), false},
      {"65535 x 65535 claimed", huge, false},
      {"4096 x 4096 claimed", large, false},
  };
  PictureDecodeCheck pictures;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pictures.Decodes(c.bytes.data(), c.bytes.size()), c.decodes);
  }
  EXPECT_TRUE(pictures.Decodes(frame.data(), frame.size())) << "usable after failures";
}

// Pictures of another writer (one image a frame) decode cleanly.
TEST(PictureDecodeCheck, FfmpegClipDecodesCleanly) {
  if (!fixture::HasProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const std::string path = (fixture::FreshTestFolder("picture-decode-ffmpeg") / "a.avi").string();
  int exitCode = -1;
  fixture::Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=96x64:rate=25 -t 1 -c:v mjpeg " +
                     fixture::ShellQuoted(path) + " 2>&1",
                 &exitCode);
  ASSERT_EQ(exitCode, 0);
  const ClipCheck check = CheckDecoding(path);
  EXPECT_TRUE(check.Sound());
  EXPECT_EQ(check.recovery.framesFound, 25);
  EXPECT_EQ(check.framesNotDecoding, 0);
}

}  // namespace
}  // namespace convert
