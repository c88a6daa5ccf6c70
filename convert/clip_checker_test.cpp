#include "convert/clip_checker.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture/clip.h"
#include "fixture/damage.h"
#include "fixture/riff_builder.h"
#include "fixture/test_support.h"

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

}  // namespace
}  // namespace convert
