/*
 * Writes each case's fixture bytes to one file in a fresh test folder and reads it with a new
 * reader. Each case checks which kind of file the flags call usable and which streams are found.
 */
#include "riff/avi_header_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"

namespace riff {
namespace {

// Fixture file -> what the header model holds.
TEST(AviHeaderReader, TheModelHoldsWhatTheHeadersSay) {
  fixture::ClipSpec plain;
  plain.frames = 3;
  fixture::ClipSpec withAudio = plain;
  withAudio.audio = true;
  withAudio.width = 720;
  withAudio.frameHeight = 576;
  withAudio.frames = 5;
  const fixture::Bytes clip = fixture::Serialize(fixture::MotionJpegClip(plain));
  struct Case {
    const char* what;
    fixture::Bytes file;
    bool usableAvi;
    bool usableWave;
    uint32_t totalFrames;
    uint32_t width;
    uint32_t height;
    size_t streams;
    bool video;
    bool audio;
  };
  // A clip cut at 100 bytes ends inside its headers, so neither flag is set and neither stream is
  // found. 64 bytes of 'x' are not RIFF at all.
  const Case cases[] = {
      {"a clip", clip, true, false, 3, 320, 480, 1, true, false},
      {"a clip with audio", fixture::Serialize(fixture::MotionJpegClip(withAudio)), true, false, 5,
       720, 576, 2, true, true},
      {"a WAVE file", fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.1)), false, true, 0, 0,
       0, 1, false, true},
      {"a clip cut inside its headers", fixture::Cut(clip, 100), false, false, 0, 0, 0, 0, false,
       false},
      {"not RIFF", fixture::Bytes(64, 'x'), false, false, 0, 0, 0, 0, false, false},
  };
  const std::string name = (fixture::FreshTestFolder("headers") / "file").string();
  for (const Case& c : cases) {
    fixture::WriteFile(name, c.file);
    AviHeaderReader reader;
    reader.Read(name);
    EXPECT_EQ(reader.IsUsableAvi(), c.usableAvi) << c.what;
    EXPECT_EQ(reader.IsUsableWave(), c.usableWave) << c.what;
    // Frame count and size are compared only for a usable AVI, and stream count only for a usable
    // file. The video and audio checks hold for every case.
    if (c.usableAvi) {
      EXPECT_EQ(reader.TotalFrames(), c.totalFrames) << c.what;
      EXPECT_EQ(reader.mainHeader.dwWidth, c.width) << c.what;
      EXPECT_EQ(reader.mainHeader.dwHeight, c.height) << c.what;
    }
    if (c.usableAvi || c.usableWave) {
      EXPECT_EQ(reader.StreamCount(), c.streams) << c.what;
    }
    EXPECT_EQ(reader.VideoStream() != nullptr, c.video) << c.what;
    EXPECT_EQ(reader.AudioStream() != nullptr, c.audio) << c.what;
  }
}

}  // namespace
}  // namespace riff
