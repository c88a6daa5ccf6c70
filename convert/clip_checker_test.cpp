#include "convert/clip_checker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "convert/conversion_walker.h"
#include "fixture/clip.h"
#include "fixture/damage.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"
#include "platform/storage/memory_storage.h"

namespace convert {
namespace {

using fixture::Bytes;

ClipCheck CheckBytes(const Bytes& bytes) {
  const std::string path = (fixture::FreshTestFolder("clip-checker") / "clip.avi").string();
  fixture::WriteFile(path, bytes);
  return ClipChecker(nullptr).Check(path);
}

fixture::ClipSpec Spec() {
  fixture::ClipSpec spec = fixture::SmallClipSpec(8);
  spec.audio = true;
  return spec;
}

TEST(ClipChecker, AHealthyClipIsSoundAndItsIndexPointsAtEveryChunk) {
  const ClipCheck check = CheckBytes(fixture::Serialize(fixture::MotionJpegClip(Spec())));
  EXPECT_TRUE(check.Sound());
  EXPECT_TRUE(check.hasIndex);
  EXPECT_EQ(check.indexEntries, 16) << "a frame and an audio chunk each";
  EXPECT_EQ(check.indexWrong, 0);
  EXPECT_EQ(check.recovery.framesFound, 8);
}

TEST(ClipChecker, JudgesEachKindOfDamage) {
  const Bytes good = fixture::Serialize(fixture::MotionJpegClip(Spec()));
  const struct {
    fixture::DamageKind kind;
    bool structure;  // sizes replaced or bytes skipped
    bool index;      // index entries wrong: the damage left them pointing at what is gone
  } cases[] = {
      {fixture::DamageKind::kUnpatchedZero, true, false},
      {fixture::DamageKind::kZeroedBlock, true, true},
      {fixture::DamageKind::kWrongFrameSize, true, true},
      {fixture::DamageKind::kBadIndex, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(fixture::DamageName(c.kind)));
    const ClipCheck check = CheckBytes(fixture::Damage(good, c.kind));
    EXPECT_FALSE(check.Sound());
    EXPECT_EQ(check.recovery.StructureDamaged(), c.structure);
    EXPECT_EQ(check.indexWrong > 0, c.index);
  }
}

// An index counts the chunks of the movie list of its own form, even where
// an earlier form holds nothing but headers.
TEST(ClipChecker, AnIndexIsJudgedAgainstTheMovieListOfItsForm) {
  const fixture::Node clip = fixture::MotionJpegClip(Spec());
  const fixture::Node headersOnly = fixture::Riff("AVI ", {clip.children.front()});
  const ClipCheck check =
      CheckBytes(fixture::Serialize(std::vector<fixture::Node>{headersOnly, clip}));
  EXPECT_TRUE(check.hasIndex);
  EXPECT_EQ(check.indexEntries, 16);
  EXPECT_EQ(check.indexWrong, 0);
}

// The clip with its "idx1" entries changed by `change` (given the file
// offset of the movie list's type field).
Bytes WithIndex(fixture::Node clip,
                const std::function<void(std::vector<fixture::IndexEntry>*, uint32_t)>& change) {
  const fixture::Node& movi = clip.children[1];
  const auto moviBase = static_cast<uint32_t>(12 + fixture::Serialize(clip.children[0]).size() + 8);
  std::vector<fixture::IndexEntry> entries = fixture::IndexFor(movi);
  change(&entries, moviBase);
  clip.children[2] = fixture::Index(entries);
  return fixture::Serialize(clip);
}

// Our own conversion of `input` to the standard flavour, in OpenDML forms
// of `formSize` bytes where one is given.
Bytes Converted(Bytes input, int64_t formSize) {
  Bytes output;
  ConversionWalker walker(nullptr);
  if (formSize != 0) walker.SetFormLimits(1, formSize);
  walker.SetOutputStorage(std::make_unique<platform::MemoryStorage>(&output));
  EXPECT_TRUE(walker.Run(std::make_unique<platform::MemoryStorage>(&input), FieldMode::kToStandard,
                         "QX63"));
  return output;
}

void Absolute(std::vector<fixture::IndexEntry>* entries, uint32_t moviBase) {
  for (fixture::IndexEntry& entry : *entries) entry.offset += moviBase;
}

// Layouts of other writers, all healthy: "rec " lists with entries of
// their own in "idx1" (the list flag), offsets counted from the start of the
// file, entries out of order, and the OpenDML forms.
TEST(ClipChecker, OtherWritersHealthyLayoutsAreSound) {
  fixture::ClipSpec rec = Spec();
  rec.recLists = true;
  const fixture::Node recClip = fixture::MotionJpegClip(rec);
  const fixture::Node plainClip = fixture::MotionJpegClip(Spec());
  const auto none = [](std::vector<fixture::IndexEntry>*, uint32_t) {};
  const auto reversed = [](std::vector<fixture::IndexEntry>* entries, uint32_t) {
    std::reverse(entries->begin(), entries->end());
  };
  fixture::ClipSpec many = fixture::SmallClipSpec(30);
  many.audio = true;
  const struct {
    const char* name;
    Bytes bytes;
    int64_t entries;
  } cases[] = {
      {"rec lists", WithIndex(recClip, none), 24},
      {"rec lists, absolute offsets", WithIndex(recClip, Absolute), 24},
      {"absolute offsets", WithIndex(plainClip, Absolute), 16},
      {"entries reordered", WithIndex(plainClip, reversed), 16},
      {"rec lists reordered, absolute",
       WithIndex(recClip,
                 [&](std::vector<fixture::IndexEntry>* entries, uint32_t base) {
                   Absolute(entries, base);
                   reversed(entries, base);
                 }),
       24},
      // idx1 of the first form, standard indexes of each form, super indexes.
      {"OpenDML", fixture::OpenDmlClip(many, 20000), -1},
      {"our conversion of rec lists", Converted(fixture::Serialize(recClip), 0), -1},
      {"our OpenDML conversion",
       Converted(fixture::Serialize(fixture::MotionJpegClip(many)), 20000), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipCheck check = CheckBytes(c.bytes);
    EXPECT_TRUE(check.Sound());
    EXPECT_TRUE(check.hasIndex);
    EXPECT_EQ(check.indexWrong, 0);
    EXPECT_EQ(check.chunksUnindexed, 0);
    if (c.entries >= 0) {
      EXPECT_EQ(check.indexEntries, c.entries);
    }
  }
}

// Zeroes the payload of every chunk named `id` in `bytes` (found by its name
// and a size that fits).
Bytes ZeroPayloads(Bytes bytes, const char* id) {
  for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, id, 4) != 0) continue;
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | bytes[at + 4 + static_cast<size_t>(i)];
    if (size < 24 || at + 8 + size > bytes.size()) continue;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8), size, 0);
    at += 8 + size - 1;
  }
  return bytes;
}

// Readers find the chunks of the later OpenDML forms through the super and
// standard indexes alone: either one zeroed loses those frames to them.
TEST(ClipChecker, ZeroedOpenDmlIndexesAreDamage) {
  fixture::ClipSpec spec = fixture::SmallClipSpec(30);
  spec.audio = true;
  const Bytes good = fixture::OpenDmlClip(spec, 20000);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"super indexes zeroed", ZeroPayloads(good, "indx")},
      {"standard indexes zeroed", ZeroPayloads(ZeroPayloads(good, "ix00"), "ix01")},
      {"both", ZeroPayloads(ZeroPayloads(ZeroPayloads(good, "indx"), "ix00"), "ix01")},
      {"entries shifted", fixture::Damage(good, fixture::DamageKind::kBadIndex)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.bytes, good);
    const ClipCheck check = CheckBytes(c.bytes);
    EXPECT_FALSE(check.Sound());
    EXPECT_FALSE(check.recovery.Damaged()) << "the chunk tree is whole";
    EXPECT_GT(check.indexWrong + check.chunksUnindexed, 0);
  }
}

// Clips of another writer, with audio of several formats, are sound; so is
// one whose video is no Motion-JPEG (its frames are no JPEG pictures to judge).
TEST(ClipChecker, FfmpegClipsWithAudioAreSound) {
  if (!fixture::HasProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const auto dir = fixture::FreshTestFolder("clip-checker-ffmpeg");
  const struct {
    const char* video;
    const char* audio;
  } cases[] = {
      {"mjpeg", "pcm_s16le"}, {"mjpeg", "pcm_u8"}, {"mjpeg", "adpcm_ima_wav"},
      {"mjpeg", "mp2"},       {"mjpeg", "ac3"},    {"mpeg4", "pcm_s16le"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.video) + " " + c.audio);
    const std::string path = (dir / (std::string(c.video) + "-" + c.audio + ".avi")).string();
    int exitCode = -1;
    fixture::Shell(
        "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
        "sine=r=22050 -t 1 -c:v " +
            std::string(c.video) + " -c:a " + c.audio + " " + fixture::ShellQuoted(path) + " 2>&1",
        &exitCode);
    if (exitCode != 0) continue;  // an encoder this ffmpeg lacks
    const ClipCheck check = ClipChecker(nullptr).Check(path);
    EXPECT_TRUE(check.Sound());
    EXPECT_EQ(check.recovery.framesFound, 25);
    EXPECT_EQ(check.indexWrong, 0);
  }
}

}  // namespace
}  // namespace convert
