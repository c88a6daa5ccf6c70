// Repairs of clips whose headers are lost, read behind the headers of another clip of the same
// kind: every chunk the damage left whole comes back byte for byte, in a file a strict reader and
// ffmpeg take as sound; a reference that does not fit is refused with the first difference.
#include "convert/reference_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/conversion_job.h"
#include "convert/conversion_mode.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/strict_avi_reader.h"
#include "fixture/test_support.h"

namespace convert {
namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

// Answers every yes/no question with yes and gives no text for any string id, so a repair runs to
// its end without waiting on anyone.
class Host : public JobHost {
 public:
  const char* LoadString(int /*id*/) override { return nullptr; }
  bool AskYesNo(const std::string& /*text*/) override { return true; }
};

// Where the "LIST" header of the first movie list starts.
size_t MovieListAt(const Bytes& clip) {
  // Finds the first "movi" anywhere in the bytes; the list's "LIST" code and 4-byte size lie the 8
  // bytes before that type field. A clip without "movi" gives 0.
  const std::string text(clip.begin(), clip.end());
  const size_t movi = text.find("movi");
  return movi == std::string::npos ? 0 : movi - 8;
}

// Zeroes [from, to) of a copy and returns it; `to` is clamped to the clip's size, so zeroing the
// first 4096 bytes of a shorter clip wipes all of it.
Bytes Zeroed(Bytes clip, size_t from, size_t to) {
  std::fill(clip.begin() + static_cast<std::ptrdiff_t>(from),
            clip.begin() + static_cast<std::ptrdiff_t>(std::min(to, clip.size())), 0);
  return clip;
}

// Keeps the hashes of chunks starting at or after `from`, in file order; with `from` 0 it keeps
// them all.
std::vector<uint64_t> HashesFrom(const std::vector<fixture::StreamChunk>& chunks, uint64_t from) {
  std::vector<uint64_t> hashes;
  for (const fixture::StreamChunk& chunk : chunks) {
    if (chunk.offset >= from) hashes.push_back(chunk.hash);
  }
  return hashes;
}

class ReferenceHeadersTest : public testing::Test {
 protected:
  // Each test gets a fresh folder, so files from another test never stand in for this one's
  // output.
  void SetUp() override { dir_ = fixture::FreshTestFolder("reference"); }

  // Repairs `damaged` behind the headers of `reference`.
  JobResult Repair(const Bytes& reference, const Bytes& damaged) {
    fixture::WriteFile(Path("reference.avi"), reference);
    fixture::WriteFile(Path("damaged.avi"), damaged);
    ReferenceHeaders headers;
    // A failed load is only recorded; the job still runs, so a refusal test can check the verdict
    // the job gives.
    EXPECT_TRUE(headers.Load(Path("reference.avi")));
    Host host;
    ConversionJob job(&host, nullptr);
    // The job reads damaged.avi behind these headers; both are locals here, so the headers outlive
    // Execute.
    job.UseHeaders(&headers);
    return job.Execute(Path("damaged.avi"), Path("out.avi"), kRepairMode.number());
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// One kind of header loss: the clip to damage, and which bytes are zeroed.
struct LostHeaders {
  const char* name;
  fixture::ClipSpec spec;
  uint32_t openDmlForm;  // 0: one form
  bool movieHeaderOnly;  // the 12 bytes of the movie list's header zeroed, else the first 4 KiB
};

// A 24-frame small clip, with or without sound and with or without rec lists.
fixture::ClipSpec Spec(bool audio, bool recLists) {
  fixture::ClipSpec spec = fixture::SmallClipSpec(24);
  spec.audio = audio;
  spec.recLists = recLists;
  return spec;
}

class LostHeadersTest : public ReferenceHeadersTest,
                        public testing::WithParamInterface<LostHeaders> {};

TEST_P(LostHeadersTest, KeepsEveryChunkTheDamageLeftWhole) {
  const LostHeaders& c = GetParam();
  const Bytes good = c.openDmlForm > 0 ? fixture::OpenDmlClip(c.spec, c.openDmlForm)
                                       : fixture::Serialize(fixture::MotionJpegClip(c.spec));
  // The reference is the same settings cut to 2 frames, so only its headers, not its frames, can
  // match the damaged clip's.
  fixture::ClipSpec shorter = c.spec;
  shorter.frames = 2;
  shorter.distinctFrames = 1;
  const Bytes reference = fixture::Serialize(fixture::MotionJpegClip(shorter));
  // Two damages: only the 12 bytes "LIST", size and "movi" of the movie list, or the first 4096
  // bytes whatever they hold.
  const size_t from = c.movieHeaderOnly ? MovieListAt(good) : 0;
  const size_t to = c.movieHeaderOnly ? from + 12 : 4096;
  const Bytes damaged = Zeroed(good, from, to);

  const JobResult result = Repair(reference, damaged);
  ASSERT_EQ(result.verdict, Verdict::kRecovered) << static_cast<int>(result.failure);
  // The recovery must report at least the zeroed span as headers stood in for: 4096 bytes, or up
  // to just past the zeroed "movi" field.
  EXPECT_GE(result.recovery.headersReplaced, static_cast<int64_t>(to));

  const fixture::StrictAvi before = fixture::ReadAviStrictly(good);
  const std::string text = fixture::ReadText(Path("out.avi"));
  const fixture::StrictAvi after = fixture::ReadAviStrictly(Bytes(text.begin(), text.end()));
  EXPECT_TRUE(after.sound()) << after.ProblemText();
  // Chunks that start at or past `to` were left whole and must come back byte for byte, in order;
  // a chunk starting before `to` may be partly zeroed and is not expected, e.g. a frame at offset
  // 4000 in a first-4K case.
  EXPECT_EQ(HashesFrom(after.frames, 0), HashesFrom(before.frames, to)) << "frames kept";
  EXPECT_EQ(HashesFrom(after.audio, 0), HashesFrom(before.audio, to)) << "sound kept";
  // The job's frame count must agree with what a strict reader finds in its output.
  EXPECT_EQ(result.recovery.framesFound, static_cast<int64_t>(after.frames.size()));

  // Empty error output from ffmpeg means it decoded the whole repaired file without complaint.
  if (!fixture::HasProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  EXPECT_EQ(fixture::Shell("ffmpeg -nostdin -v error -i " + fixture::ShellQuoted(Path("out.avi")) +
                           " -f null - 2>&1"),
            "");
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LostHeadersTest,
    testing::Values(LostHeaders{"first_4k_audio", Spec(true, false), 0, false},
                    LostHeaders{"first_4k_video_only", Spec(false, false), 0, false},
                    LostHeaders{"first_4k_rec_lists", Spec(true, true), 0, false},
                    LostHeaders{"first_4k_opendml", Spec(true, false), 20000, false},
                    LostHeaders{"movie_header_audio", Spec(true, false), 0, true},
                    LostHeaders{"movie_header_rec_lists", Spec(true, true), 0, true},
                    LostHeaders{"movie_header_opendml", Spec(true, false), 20000, true}),
    [](const testing::TestParamInfo<LostHeaders>& tested) { return tested.param.name; });

// A clip ffmpeg wrote (its own header layout, index reservations and all) whose every byte
// before its first frame is lost, behind the headers of a shorter clip of the same settings.
TEST_F(ReferenceHeadersTest, RepairsAClipOfAnotherWriter) {
  if (!fixture::HasProgram("ffmpeg") || !fixture::HasProgram("ffprobe")) {
    GTEST_SKIP() << "no ffmpeg";
  }
  // A 160x120, 25-frame-a-second Motion JPEG clip with 22050 Hz 16-bit PCM sound; -shortest ends
  // the sound with the last picture.
  const auto make = [&](const std::string& name, int frames) {
    fixture::Shell(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi "
        "-i sine=frequency=440:sample_rate=22050 -frames:v " +
        std::to_string(frames) + " -c:v mjpeg -q:v 5 -c:a pcm_s16le -shortest " +
        fixture::ShellQuoted(Path(name)));
    const std::string text = fixture::ReadText(Path(name));
    return Bytes(text.begin(), text.end());
  };
  const Bytes reference = make("ffref.avi", 3);
  const Bytes good = make("ffgood.avi", 30);
  ASSERT_FALSE(good.empty());
  const fixture::StrictAvi before = fixture::ReadAviStrictly(good);
  ASSERT_FALSE(before.frames.empty());
  // The earlier of the first picture and the first sound chunk: zeroing everything before it
  // erases all headers and the movie list's header yet keeps every chunk.
  const uint64_t firstChunk =
      std::min(before.frames.front().offset,
               before.audio.empty() ? before.frames.front().offset : before.audio.front().offset);
  const JobResult result = Repair(reference, Zeroed(good, 0, firstChunk));
  ASSERT_EQ(result.verdict, Verdict::kRecovered) << static_cast<int>(result.failure);

  // GStreamer is optional; when present it must decode as many frames as the intact clip holds.
  if (fixture::HasProgram("gst-launch-1.0")) {
    const fixture::GstreamerDecoded decoded = fixture::DecodeWithGstreamer(Path("out.avi"));
    EXPECT_EQ(decoded.errors, "");
    EXPECT_EQ(decoded.frames, static_cast<int>(before.frames.size())) << "frames GStreamer decoded";
  }
  const std::string count =
      "ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 ";
  // Packet counts per stream must equal those of the intact clip, i.e. every chunk was found.
  EXPECT_EQ(fixture::Shell(count + fixture::ShellQuoted(Path("out.avi"))),
            fixture::Shell(count + fixture::ShellQuoted(Path("ffgood.avi"))));
  EXPECT_EQ(fixture::Shell("ffmpeg -nostdin -v error -i " + fixture::ShellQuoted(Path("out.avi")) +
                           " -f null - 2>&1"),
            "");
}

TEST_F(ReferenceHeadersTest, RefusesAReferenceThatDoesNotFit) {
  fixture::ClipSpec spec = fixture::SmallClipSpec(6);
  const Bytes good = fixture::Serialize(fixture::MotionJpegClip(spec));
  const Bytes damaged = Zeroed(good, 0, 4096);
  struct Refusal {
    const char* what;
    fixture::ClipSpec reference;
    ReferenceDifference expected;
  };
  fixture::ClipSpec wider = spec;
  wider.width = 320;
  fixture::ClipSpec silent = spec;
  silent.audio = false;
  fixture::ClipSpec still = spec;
  still.frameHeight = 48;  // one picture a frame chunk, fields of the same size
  // The damaged clip shows pictures of 160x48; the wider reference says 320x48. It holds chunks of
  // stream 1 (sound), while the silent reference declares one stream only.
  const Refusal refusals[] = {
      {"picture size", wider, {ReferenceDifference::kPictureSize, 160, 48, 320, 48}},
      {"undeclared stream", silent, {ReferenceDifference::kUndeclaredStream, 1, 0, 1, 0}},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    const JobResult result =
        Repair(fixture::Serialize(fixture::MotionJpegClip(refusal.reference)), damaged);
    EXPECT_EQ(result.verdict, Verdict::kRefused);
    EXPECT_EQ(result.failure, JobFailure::kReferenceMismatch);
    EXPECT_EQ(result.difference.kind, refusal.expected.kind);
    EXPECT_EQ(result.difference.theirs, refusal.expected.theirs);
    EXPECT_EQ(result.difference.theirs2, refusal.expected.theirs2);
    EXPECT_EQ(result.difference.ours, refusal.expected.ours);
    EXPECT_EQ(result.difference.ours2, refusal.expected.ours2);
    // A refused repair writes no output; since no case succeeds, out.avi never exists to mislead a
    // later check.
    EXPECT_FALSE(fs::exists(Path("out.avi")));
  }

  // Nothing of a movie in the damaged file: no frames, nothing written.
  const JobResult empty = Repair(good, Bytes(8192, 0));
  EXPECT_EQ(empty.failure, JobFailure::kNoFrames);
  EXPECT_FALSE(fs::exists(Path("out.avi")));

  // A reference that is no clip lends nothing.
  ReferenceHeaders headers;
  // A WAVE file is RIFF but has no movie list; an all-zero file is nothing; a missing file fails
  // to open and alone sets openError.
  fixture::WriteFile(Path("wave.wav"), fixture::Serialize(fixture::WaveFile(1, 8000, 8, 0.1)));
  EXPECT_FALSE(headers.Load(Path("wave.wav")));
  fixture::WriteFile(Path("zeros.avi"), Bytes(4096, 0));
  EXPECT_FALSE(headers.Load(Path("zeros.avi")));
  EXPECT_FALSE(headers.Load(Path("missing.avi")));
  EXPECT_NE(headers.openError(), 0);
}

// The picture shape read from JPEG headers alone, whatever the scan data holds.
TEST(PictureShapeTest, ReadsSizeAndCountFromHeaders) {
  fixture::ClipSpec spec = fixture::SmallClipSpec(1);
  const Bytes frame = fixture::ClipFrame(spec, 0);
  // The small clip's frame chunk holds two images of 160x48 each.
  const PictureShape shape = ShapeOf(frame.data(), frame.size());
  EXPECT_EQ(shape.width, 160);
  EXPECT_EQ(shape.height, 48);
  EXPECT_EQ(shape.images, 2);
  // Ten bytes cut the headers short and a null buffer of 0 bytes has none, so neither shape is
  // known.
  EXPECT_FALSE(ShapeOf(frame.data(), 10).IsKnown());
  EXPECT_FALSE(ShapeOf(nullptr, 0).IsKnown());
}

}  // namespace
}  // namespace convert
