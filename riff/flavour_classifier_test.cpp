/*
 * Checks the word Classify gives for fixture files. Each fixture changes one property of a
 * two-frame Motion-JPEG clip, and further cases cover WAVE files, data that is not RIFF, another
 * RIFF form, an empty file and a missing file. Every case is written to the same path and
 * classified by a fresh classifier.
 */
#include "riff/flavour_classifier.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"

namespace riff {
namespace {

using C = FlavourClassifier;

// Builds the default spec, lets `change` alter one field, and returns the clip's bytes.
fixture::Bytes ClipWith(void (*change)(fixture::ClipSpec*)) {
  fixture::ClipSpec spec;
  spec.frames = 2;
  change(&spec);
  return fixture::Serialize(fixture::MotionJpegClip(spec));
}

// Fixture file -> classification word, one property at a time.
TEST(FlavourClassifier, EachPropertyHasItsBits) {
  struct Case {
    const char* what;
    fixture::Bytes file;
    uint16_t word;
  };
  // The default clip: 320 wide, 25 frames/s, MJPG, comment "QX63", no audio.
  constexpr uint16_t kBase = C::kWidthAbove300 | C::kRateAbove24 | C::kCodecMjpg;
  // "24 frames/s" shows that the rate bit needs more than 24, and "narrow" at 300 shows that
  // kWidthAbove300 needs more than 300. The WAVE cases carry kCodecOther because "fmt " sets it.
  const Case cases[] = {
      {"standard flavour", ClipWith([](fixture::ClipSpec*) {}), kBase | C::kFlavourQx63},
      {"board flavour", ClipWith([](fixture::ClipSpec* s) { s->comment = "QX62 board"; }),
       kBase | C::kFlavourQx62},
      {"no comment", ClipWith([](fixture::ClipSpec* s) { s->comment = ""; }),
       kBase | C::kFlavourOther},
      {"another comment", ClipWith([](fixture::ClipSpec* s) { s->comment = "Lavc58"; }),
       kBase | C::kFlavourOther},
      {"JPEG codec", ClipWith([](fixture::ClipSpec* s) { s->handler = "JPEG"; }),
       C::kWidthAbove300 | C::kRateAbove24 | C::kCodecJpeg | C::kFlavourQx63},
      {"wide", ClipWith([](fixture::ClipSpec* s) { s->width = 720; }),
       C::kWidthAbove700 | C::kRateAbove24 | C::kCodecMjpg | C::kFlavourQx63},
      {"narrow", ClipWith([](fixture::ClipSpec* s) { s->width = 300; }),
       C::kWidthUpTo300 | C::kRateAbove24 | C::kCodecMjpg | C::kFlavourQx63},
      {"24 frames/s", ClipWith([](fixture::ClipSpec* s) { s->fps = 24; }),
       C::kWidthAbove300 | C::kCodecMjpg | C::kFlavourQx63},
      {"stereo audio at 22050 Hz", ClipWith([](fixture::ClipSpec* s) { s->audio = true; }),
       kBase | C::kFlavourQx63 | C::kStereo | C::kSampleRate20kTo40k},
      {"stereo WAVE at 44100 Hz", fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.1)),
       C::kFlavourWave | C::kStereo | C::kCodecOther | C::kSampleRateAbove40k},
      {"mono WAVE at 11025 Hz", fixture::Serialize(fixture::WaveFile(1, 11025, 8, 0.1)),
       C::kFlavourWave | C::kCodecOther | C::kSampleRateBelow20k},
      {"not RIFF", fixture::Bytes(64, 'x'), 0},
      {"another RIFF form", fixture::Serialize(fixture::Riff("RMID", {})), 0},
      {"empty", {}, 0},
  };
  // Each case overwrites this one file, so cases do not depend on each other's files.
  const std::string name = (fixture::FreshTestFolder("classifier") / "file").string();
  for (const Case& c : cases) {
    fixture::WriteFile(name, c.file);
    // A new classifier per case makes sure no flags carry over.
    FlavourClassifier classifier;
    EXPECT_EQ(classifier.Classify(name), c.word) << c.what;
  }
  FlavourClassifier classifier;
  // Opening fails, so no chunk is walked and the word is 0.
  EXPECT_EQ(classifier.Classify(name + ".missing"), 0) << "a file that is not there";
}

}  // namespace
}  // namespace riff
