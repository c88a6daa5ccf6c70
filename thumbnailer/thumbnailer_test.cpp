#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"
#include "thumbnailer/thumbnail.h"

namespace thumbnailer {
namespace {

namespace fs = std::filesystem;
using convert::Picture;

// The PNG at `path` read back with libpng as 8-bit RGB; null when it does not
// decode.
Picture ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return Picture();
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return Picture();
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  return picture;
}

const uint8_t* PixelAt(const Picture& picture, int x, int y) {
  return picture.rgb.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
}

TEST(FitWithin, ScalesTheLargerSideDownToSizeKeepingTheAspect) {
  const struct {
    int width, height, size;
    Dimensions fitted;
  } cases[] = {
      {720, 480, 256, {256, 171}}, {480, 720, 256, {171, 256}}, {720, 576, 128, {128, 102}},
      {256, 256, 256, {256, 256}}, {200, 100, 256, {200, 100}},  // never up
      {4000, 3, 256, {256, 1}},                                  // at least a pixel
      {720, 480, 1, {1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitWithin(c.width, c.height, c.size), c.fitted)
        << c.width << "x" << c.height << " in " << c.size;
  }
}

// Each target pixel is the mean of the area it covers, parts of source
// pixels included: three pixels into two weigh the middle one half each way.
TEST(ScaleDown, AveragesTheAreaEachPixelCovers) {
  Picture source;
  source.width = 3;
  source.height = 2;
  source.rgb = {0, 30, 255, 90, 60, 255, 180, 90, 255,  // row 0
                0, 30, 255, 90, 60, 255, 180, 90, 255};
  const Picture scaled = ScaleDown(source, {2, 1});
  ASSERT_EQ(scaled.width, 2);
  ASSERT_EQ(scaled.height, 1);
  EXPECT_EQ(scaled.rgb, (std::vector<uint8_t>{30, 40, 255, 150, 80, 255}));
}

class ThumbnailerTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fixture::FreshTestFolder("thumbnailer");
    clip_ = (dir_ / "clip.avi").string();
    fixture::ClipSpec spec;
    spec.width = 64;
    spec.frameHeight = 48;
    spec.frames = 2;
    spec.comment = "QX62";  // the lower field first: the weave shows in the pixels
    fixture::WriteMotionJpegClip(clip_, spec);
    frame_ = convert::FirstFramePicture(clip_);
    ASSERT_EQ(frame_.width, 64);
    ASSERT_EQ(frame_.height, 48);
  }

  // Runs clipmill-thumbnailer with `args` in the test's folder.
  fixture::Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), CLIPMILL_THUMBNAILER);
    return fixture::RunInFolder(dir_, args);
  }

  // Every file of the test's folder but the ones a run leaves (its output
  // streams).
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name != "stdout.txt" && name != "stderr.txt") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  std::string clip_;
  Picture frame_;
};

// A frame that fits is written pixel for pixel as the desktop program shows
// it; a larger one is scaled by the area filter (2 x 2 blocks here).
TEST_F(ThumbnailerTest, WritesTheWovenFirstFrameScaledDown) {
  const std::string whole = (dir_ / "whole.png").string();
  ASSERT_EQ(WriteThumbnail(clip_, whole, 256), "");
  const Picture same = ReadPng(whole);
  EXPECT_EQ(same.width, 64);
  EXPECT_EQ(same.height, 48);
  EXPECT_EQ(same.rgb, frame_.rgb);

  const fixture::Outcome outcome = Run({"-s", "32", "clip.avi", "half.png"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const Picture half = ReadPng((dir_ / "half.png").string());
  ASSERT_EQ(half.width, 32);
  ASSERT_EQ(half.height, 24);
  for (const auto& [x, y] : {std::pair{0, 0}, {5, 3}, {17, 11}, {31, 23}}) {
    for (int c = 0; c < 3; ++c) {
      const int sum = PixelAt(frame_, 2 * x, 2 * y)[c] + PixelAt(frame_, 2 * x + 1, 2 * y)[c] +
                      PixelAt(frame_, 2 * x, 2 * y + 1)[c] +
                      PixelAt(frame_, 2 * x + 1, 2 * y + 1)[c];
      EXPECT_NEAR(PixelAt(half, x, y)[c], sum / 4.0, 0.51) << x << "," << y << " channel " << c;
    }
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"clip.avi", "half.png", "whole.png"}));
}

// What holds no picture fails with one line naming the file, and nothing is
// written: not an existing output either.
TEST_F(ThumbnailerTest, NoPictureWritesNothing) {
  const fixture::Bytes clip = fixture::Serialize(fixture::MotionJpegClip([] {
    fixture::ClipSpec spec;
    spec.width = 64;
    spec.frameHeight = 48;
    spec.frames = 1;
    return spec;
  }()));
  fixture::Bytes hostile = clip;  // every byte of the frame's images scrambled
  for (size_t i = clip.size() / 3; i < clip.size(); i += 3) hostile[i] ^= 0xA5;
  fixture::WriteFile((dir_ / "text.avi").string(), fixture::Bytes{'h', 'e', 'l', 'l', 'o'});
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(clip, clip.size() / 2));
  fixture::WriteFile((dir_ / "hostile.avi").string(), hostile);
  fixture::WriteFile((dir_ / "old.png").string(), fixture::Bytes{'o', 'l', 'd'});
  fs::create_directory(dir_ / "folder.avi");
  const std::vector<std::string> before = Files();
  for (const char* input : {"text.avi", "cut.avi", "hostile.avi", "missing.avi", "folder.avi"}) {
    const fixture::Outcome outcome = Run({input, "old.png"});
    EXPECT_EQ(outcome.exitCode, 1) << input;
    EXPECT_EQ(outcome.err.rfind(std::string("clipmill-thumbnailer: '") + input + "'", 0) == 0 ||
                  outcome.err.rfind(
                      std::string("clipmill-thumbnailer: cannot read '") + input + "'", 0) == 0,
              true)
        << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(Files(), before) << input;
    EXPECT_EQ(fixture::ReadText((dir_ / "old.png").string()), "old") << input;
  }
}

TEST_F(ThumbnailerTest, CommandLine) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* firstLine;
  } cases[] = {
      {{}, 2, "clipmill-thumbnailer: an INPUT and an OUTPUT are needed"},
      {{"clip.avi"}, 2, "clipmill-thumbnailer: an INPUT and an OUTPUT are needed"},
      {{"clip.avi", "a.png", "b.png"}, 2, "clipmill-thumbnailer: too many names: 'b.png'"},
      {{"-s", "0", "clip.avi", "a.png"},
       2,
       "clipmill-thumbnailer: SIZE must be a number of pixels from 1 to 16384, not '0'"},
      {{"--size=12x", "clip.avi", "a.png"},
       2,
       "clipmill-thumbnailer: SIZE must be a number of pixels from 1 to 16384, not '12x'"},
      {{"clip.avi", "a.png", "-s"}, 2, "clipmill-thumbnailer: option '-s' needs a SIZE"},
      {{"-x", "clip.avi", "a.png"}, 2, "clipmill-thumbnailer: unknown option '-x'"},
  };
  for (const auto& c : cases) {
    const fixture::Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.firstLine;
    EXPECT_EQ(outcome.err, std::string(c.firstLine) +
                               "\nTry 'clipmill-thumbnailer --help' for more information.\n");
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"clip.avi"});

  // After "--" a name may start with a dash; the size may come last.
  fs::rename(clip_, dir_ / "-clip.avi");
  const fixture::Outcome dashed = Run({"--", "-clip.avi", "-small.png"});
  EXPECT_EQ(dashed.exitCode, 0) << dashed.err;
  EXPECT_EQ(ReadPng((dir_ / "-small.png").string()).width, 64);
  const fixture::Outcome sized = Run({"./-clip.avi", "tiny.png", "-s16"});
  EXPECT_EQ(sized.exitCode, 0) << sized.err;
  EXPECT_EQ(ReadPng((dir_ / "tiny.png").string()).height, 12);

  const fixture::Outcome help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: clipmill-thumbnailer [-s SIZE] INPUT OUTPUT\n", 0), 0u);
}

}  // namespace
}  // namespace thumbnailer
