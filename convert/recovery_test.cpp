// Damaged clips through a conversion, every kind of damage with each clip shape and mode: the
// output must be sound as a strict reader sees it (sizes, idx1 and OpenDML indexes true, headers
// counting what it holds), keep every frame the damage left whole and every audio chunk as the
// source had it, and hold no fewer frames than ffmpeg decodes from the damaged input; ffmpeg must
// decode it cleanly where no frame's JPEG data was hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert/clip_checker.h"
#include "convert/conversion_job.h"
#include "convert/conversion_mode.h"
#include "convert/conversion_walker.h"
#include "fixture/clip.h"
#include "fixture/damage.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/strict_avi_reader.h"
#include "fixture/test_support.h"
#include "platform/storage/memory_storage.h"

namespace convert {
namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::DamageKind;

constexpr int kFrames = 12;
constexpr uint32_t kFormSize = 30000;  // a few frames a form, input and output

struct Shape {
  const char* name;
  bool audio;
  bool openDmlInput;
  // Converted by the walker with lowered form limits into an OpenDML output (the job writes one
  // form for anything below 4 GiB).
  bool openDmlOutput;
  // Made by ffmpeg (its muxer's own layout: JUNK placeholders in the stream lists, an info list,
  // odd sizes); repaired only, and skipped without ffmpeg.
  bool byFfmpeg = false;
  bool recLists = false;
};
constexpr Shape kShapes[] = {
    {"audio", true, false, false},
    {"video_only", false, false, false},
    {"opendml", true, true, false},
    {"opendml_to_opendml", true, true, true},
    {"rec_lists", true, false, false, false, true},
    {"ffmpeg", true, false, false, true},
};

// Damage that earlier walks lost frames, audio or whole streams to; these run on every shape.
bool IsLaterKind(std::optional<DamageKind> kind) {
  return kind == DamageKind::kHugeFrameSize || kind == DamageKind::kFrameSizePastEnd ||
         kind == DamageKind::kZeroedMovieHeader || kind == DamageKind::kZeroedHeaderBytes ||
         kind == DamageKind::kFlippedFrameId;
}

struct Case {
  std::optional<DamageKind> kind;  // none: the good clip, which must convert as it always did
  const Shape* shape;
  int mode;
};

std::vector<Case> Cases() {
  std::vector<std::optional<DamageKind>> kinds = {std::nullopt};
  kinds.insert(kinds.end(), std::begin(fixture::kDamageKinds), std::end(fixture::kDamageKinds));
  std::vector<Case> cases;
  for (const std::optional<DamageKind> kind : kinds) {
    for (const Shape& shape : kShapes) {
      if (kind == DamageKind::kNoFrames && shape.openDmlInput) continue;  // needs one form
      if ((shape.byFfmpeg || shape.recLists) && kind && !IsLaterKind(kind)) continue;
      for (const int mode : {0, 4}) {
        if (!shape.byFfmpeg || mode == 4) cases.push_back({kind, &shape, mode});
      }
    }
  }
  return cases;
}

std::string CaseName(const Case& c) {
  std::string name = std::string(c.kind ? fixture::DamageName(*c.kind) : "undamaged") + "_" +
                     c.shape->name + "_mode" + std::to_string(c.mode);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << CaseName(c);
}

// Kinds that change bytes of a frame's JPEG data, so that its picture cannot decode cleanly.
bool HitsJpegData(std::optional<DamageKind> kind) {
  return kind == DamageKind::kZeroedBlock || kind == DamageKind::kRandomBytesInFrame ||
         kind == DamageKind::kFrameSizeTooSmall || kind == DamageKind::kCutInsideMovie;
}

bool LeavesNoFrame(std::optional<DamageKind> kind) {
  return kind == DamageKind::kCutInsideHeaders || kind == DamageKind::kNoFrames;
}

// Kinds a walk by the chunk tree may not notice: the tree and the JPEG markers are whole.
bool MayPassUnnoticed(std::optional<DamageKind> kind) {
  return kind == DamageKind::kRandomBytesInFrame || kind == DamageKind::kBadIndex;
}

// Two seconds of a test picture at 10 frames a second with a tone, as ffmpeg writes them.
Bytes FfmpegClip() {
  const fs::path dir = fixture::FreshTestFolder("recovery-ffmpeg");
  const std::string path = (dir / "ffmpeg.avi").string();
  fixture::Shell(
      "ffmpeg -nostdin -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=2 "
      "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2 -c:v mjpeg -q:v 5 "
      "-c:a pcm_s16le -y " +
      fixture::ShellQuoted(path) + " 2>&1");
  const std::string text = fixture::ReadText(path);
  return Bytes(text.begin(), text.end());
}

const Bytes& GoodClip(const Shape& shape) {
  static std::map<const Shape*, Bytes> clips;
  Bytes& clip = clips[&shape];
  if (clip.empty() && shape.byFfmpeg) {
    clip = FfmpegClip();
  } else if (clip.empty()) {
    fixture::ClipSpec spec = fixture::SmallClipSpec(kFrames);
    spec.comment = "QX62";  // the board's flavour, which mode 0 takes without asking
    spec.audio = shape.audio;
    spec.recLists = shape.recLists;
    clip = shape.openDmlInput ? fixture::OpenDmlClip(spec, kFormSize)
                              : fixture::Serialize(fixture::MotionJpegClip(spec));
  }
  return clip;
}

// What ffmpeg makes of `path`, decoding every stream once: the video frames it decodes and the
// errors it writes.
struct Decoded {
  int frames = 0;
  std::string errors;
};

Decoded Decode(const std::string& path) {
  const std::string errorFile = path + ".errors";
  const std::string md5 = fixture::Shell(
      "ffmpeg -nostdin -v error -i " + fixture::ShellQuoted(path) +
      " -map 0 -f null /dev/null -map 0:v -f framemd5 - 2>" + fixture::ShellQuoted(errorFile));
  Decoded decoded{0, fixture::ReadText(errorFile)};
  for (size_t at = 0; at < md5.size();) {
    const size_t end = std::min(md5.find('\n', at), md5.size());
    if (end > at && md5[at] != '#') ++decoded.frames;
    at = end + 1;
  }
  return decoded;
}

// Which of the good clip's audio chunks the damage changed, split or cut off: the report's
// ranges taken back to the good clip's offsets.
std::vector<bool> AudioHit(const std::vector<fixture::StreamChunk>& audio,
                           const fixture::DamageReport& report) {
  std::vector<bool> hit(audio.size());
  int64_t shift = 0;  // good offset minus damaged offset
  for (const fixture::ByteRange& range : report.ranges) {
    const bool inserted = range.change == fixture::ByteRange::kInserted;
    const auto from = static_cast<uint64_t>(static_cast<int64_t>(range.offset) + shift);
    const uint64_t to = inserted ? from : from + range.length;
    for (size_t i = 0; i < audio.size(); ++i) {
      const uint64_t start = audio[i].offset;
      const uint64_t end = start + 8 + audio[i].size + (audio[i].size & 1);
      if (inserted ? start < from && from < end : from < end && to > start) hit[i] = true;
    }
    if (inserted) shift -= static_cast<int64_t>(range.length);
    if (range.change == fixture::ByteRange::kRemoved) shift += static_cast<int64_t>(range.length);
  }
  return hit;
}

// Conversions copy audio chunks: each one in the output is one of the source's, byte for byte
// and in order, unless the damage hit it, and none that the damage left whole is missing.
void ExpectAudioKept(const fixture::StrictAvi& good, const fixture::DamageReport& report,
                     const fixture::StrictAvi& output) {
  const std::vector<bool> hit = AudioHit(good.audio, report);
  std::vector<bool> kept(good.audio.size());
  size_t next = 0;
  int foreign = 0;
  for (const fixture::StreamChunk& chunk : output.audio) {
    size_t j = next;
    while (j < good.audio.size() &&
           (good.audio[j].hash != chunk.hash || good.audio[j].size != chunk.size)) {
      ++j;
    }
    if (j == good.audio.size()) {
      ++foreign;
      continue;
    }
    kept[j] = true;
    next = j + 1;
  }
  EXPECT_LE(foreign, std::count(hit.begin(), hit.end(), true))
      << "output audio chunks that are no chunk of the source, in order";
  for (size_t i = 0; i < hit.size(); ++i) {
    if (!hit[i]) {
      EXPECT_TRUE(kept[i]) << "source audio chunk " << i << " was whole in the input";
    }
  }
}

std::string RecoveryText(const riff::WalkRecovery& recovery) {
  return std::to_string(recovery.framesFound) + " frames found, " +
         std::to_string(recovery.framesClaimed) + " claimed, " +
         std::to_string(recovery.skippedRanges) + " ranges skipped, " +
         std::to_string(recovery.sizesRepaired) + " sizes repaired, " +
         std::to_string(recovery.damagedFrames) + " damaged frames" +
         (recovery.endedEarly ? ", ended early" : "");
}

std::string OutcomeText(const JobResult& result) {
  std::string text = std::string("verdict ") + convert::ResultWord(result.verdict) + ", failure " +
                     std::to_string(static_cast<int>(result.failure));
  if (result.verdict == Verdict::kRecovered) text += ", recovery: " + RecoveryText(result.recovery);
  return text;
}

// Answers Yes and keeps what it was asked.
class Host : public JobHost {
 public:
  std::string shown;
  const char* LoadString(int /*id*/) override { return nullptr; }
  bool AskYesNo(const std::string& text) override {
    shown += text + "\n";
    return true;
  }
};

class Recovery : public testing::TestWithParam<Case> {};

TEST_P(Recovery, OutputIsSoundAndKeepsWhatTheDamageLeft) {
  const Case& c = GetParam();
  if (c.shape->byFfmpeg && !fixture::HasProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const Bytes& good = GoodClip(*c.shape);
  ASSERT_FALSE(good.empty()) << "ffmpeg made no clip";
  fixture::DamageReport report;
  report.frames = static_cast<int>(fixture::ReadAviStrictly(good).frames.size());
  const Bytes damaged = c.kind ? fixture::Damage(good, *c.kind, {}, &report) : good;
  SCOPED_TRACE(fixture::Describe(report));
  const fs::path dir = fixture::FreshTestFolder("recovery");
  const std::string input = (dir / "in.avi").string();
  const std::string output = (dir / "out.avi").string();
  fixture::WriteFile(input, damaged);

  Bytes converted;
  int64_t framesFound = -1;  // as the job or walker reports it; -1 when it does not
  if (!c.shape->openDmlOutput) {
    Host host;
    fixture::ScriptedProgress progress;
    ConversionJob job(&host, &progress);
    const JobResult result = job.Execute(input, output, c.mode);
    if (LeavesNoFrame(c.kind)) {
      EXPECT_EQ(result.verdict, Verdict::kFailed);
      EXPECT_EQ(result.failure, JobFailure::kNoFrames);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
          << "the job wrote nothing";
      return;
    }
    ASSERT_TRUE(result.written()) << OutcomeText(result) << "\n" << host.shown;
    if (!c.kind) {
      EXPECT_EQ(result.verdict, Verdict::kConverted) << OutcomeText(result);
    } else if (MayPassUnnoticed(c.kind)) {
      EXPECT_TRUE(result.verdict == Verdict::kRecovered || result.verdict == Verdict::kConverted)
          << OutcomeText(result);
    } else if (*c.kind == fixture::DamageKind::kMoviLargerThanFile) {
      // Sizes past the end of a file that holds whole chunks up to its end
      // read as a file that ends early, unless an index inside the movie
      // list shows where the list really ended.
      EXPECT_TRUE(result.verdict == Verdict::kRecovered || result.verdict == Verdict::kCutOff)
          << OutcomeText(result);
    } else {
      EXPECT_EQ(result.verdict, Verdict::kRecovered) << OutcomeText(result);
    }
    if (result.verdict == Verdict::kRecovered) framesFound = result.recovery.framesFound;
    const std::string text = fixture::ReadText(output);
    converted.assign(text.begin(), text.end());
  } else {
    const ModeInfo& mode = *ModeByNumber(c.mode);
    Bytes source = damaged;
    ConversionWalker walker(nullptr);
    walker.SetFormLimits(static_cast<int64_t>(damaged.size() / 2), kFormSize);
    walker.SetOutputStorage(std::make_unique<platform::MemoryStorage>(&converted));
    const bool ran = walker.Run(std::make_unique<platform::MemoryStorage>(&source), mode.fieldMode,
                                mode.flavourName);
    framesFound = walker.recovery().framesFound;
    if (LeavesNoFrame(c.kind)) {
      EXPECT_EQ(framesFound, 0);
      return;
    }
    EXPECT_TRUE(ran);
    if (!c.kind) {
      EXPECT_FALSE(walker.recovery().Damaged()) << RecoveryText(walker.recovery());
    } else {
      EXPECT_TRUE(walker.recovery().Damaged() || walker.inputEndedEarly() ||
                  MayPassUnnoticed(c.kind))
          << "damage unnoticed: " << RecoveryText(walker.recovery());
    }
    fixture::WriteFile(output, converted);
  }

  const fixture::StrictAvi avi = fixture::ReadAviStrictly(converted);
  EXPECT_TRUE(avi.sound()) << avi.ProblemText();
  const auto frames = static_cast<int>(avi.frames.size());
  if (c.shape->openDmlOutput) {
    EXPECT_GT(avi.forms, 1) << "an OpenDML output";
  }
  ASSERT_FALSE(avi.streams.empty());
  EXPECT_EQ(avi.streams[0].length, static_cast<uint32_t>(frames)) << "strh length";
  EXPECT_EQ(avi.totalFrames, static_cast<uint32_t>(avi.framesInFirstForm)) << "avih total";
  if (avi.forms > 1) {
    EXPECT_EQ(avi.odmlTotal, static_cast<uint32_t>(frames)) << "dmlh total";
  }
  EXPECT_TRUE(avi.hasIdx1);
  EXPECT_EQ(avi.idx1EntriesWrong, 0);
  EXPECT_EQ(avi.standardIndexEntriesWrong, 0);
  if (framesFound >= 0) {
    EXPECT_EQ(framesFound, frames) << "frames the walk found";
  }
  EXPECT_GE(frames, report.frames - static_cast<int>(report.framesHit.size()))
      << "frames whose chunk the damage left whole";
  EXPECT_LE(frames, report.frames);
  if (c.shape->audio) ExpectAudioKept(fixture::ReadAviStrictly(good), report, avi);

  if (!fixture::HasProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  const int inputDecoded = Decode(input).frames;
  EXPECT_GE(frames, inputDecoded) << "frames ffmpeg decodes from the damaged input";
  const Decoded decoded = Decode(output);
  if (HitsJpegData(c.kind)) {
    EXPECT_GE(decoded.frames, inputDecoded) << "frames ffmpeg decodes from the output\n"
                                            << decoded.errors;
  } else {
    EXPECT_EQ(decoded.errors, "");
    EXPECT_EQ(decoded.frames, frames) << "frames ffmpeg decodes from the output";
  }
}

// Empty frame chunks are frames a capture dropped: a header that counts them and one that counts
// only the frames with data are both sound, and a repair keeps the file's counts as they are.
TEST(DroppedFrames, AreSoundWhetherTheHeadersCountThemOrNot) {
  fixture::ClipSpec spec = fixture::SmallClipSpec(4);
  spec.comment = "QX62";
  const Bytes clip = fixture::Serialize(fixture::MotionJpegClip(spec));
  for (const bool counted : {false, true}) {
    SCOPED_TRACE(counted ? "counted" : "not counted");
    const Bytes input = fixture::WithDroppedFrames(clip, 2, counted);
    const fs::path dir = fixture::FreshTestFolder("recovery");
    const std::string in = (dir / "in.avi").string();
    const std::string out = (dir / "out.avi").string();
    fixture::WriteFile(in, input);
    Host host;
    ConversionJob job(&host, nullptr);
    const JobResult result = job.Execute(in, out, kRepairMode.number());
    EXPECT_EQ(result.verdict, Verdict::kConverted) << OutcomeText(result);
    const ClipCheck check = ClipChecker(nullptr).Check(in);
    EXPECT_TRUE(check.Sound()) << RecoveryText(check.recovery);
    EXPECT_EQ(check.recovery.framesFound, 6);
    const std::string text = fixture::ReadText(out);
    const fixture::StrictAvi avi = fixture::ReadAviStrictly(Bytes(text.begin(), text.end()));
    const fixture::StrictAvi source = fixture::ReadAviStrictly(input);
    EXPECT_EQ(avi.frames.size(), 6u);
    EXPECT_EQ(avi.totalFrames, source.totalFrames) << "the main header's count, kept";
    ASSERT_FALSE(avi.streams.empty());
    EXPECT_EQ(avi.streams[0].length, counted ? 6u : 4u) << "the stream's length, kept";
    EXPECT_EQ(avi.idx1EntriesWrong, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(DamageShapeMode, Recovery, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& tested) {
                           return CaseName(tested.param);
                         });

}  // namespace
}  // namespace convert
