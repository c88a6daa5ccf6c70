// Where a conversion places the movie list and its frames, read back from the
// output's bytes: frames on 512-byte boundaries, and an "idx1" whose first
// offset lies below the movie list's own file offset, so that no reader can
// take the index for absolute file offsets. Outside readers (GStreamer and
// ffmpeg) decode every frame of such an output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert/conversion_walker.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"
#include "platform/byte_order.h"
#include "platform/storage/memory_storage.h"

namespace convert {
namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

// A chunk of the output as a parser of the test's own finds it.
struct Found {
  std::string id;  // "00dc", or "LIST:movi" for lists and forms
  size_t offset;   // of the header
  size_t size;     // of the data
  bool inRecList;  // a child of a "rec " list
  int form;        // 0 for the first RIFF form
};

void ParseInto(const Bytes& file, size_t begin, size_t end, const std::string& parentType, int form,
               std::vector<Found>* out) {
  for (size_t at = begin; at + 8 <= end;) {
    const std::string id(file.begin() + static_cast<long>(at),
                         file.begin() + static_cast<long>(at) + 4);
    const uint32_t size = platform::ReadLE32(file.data() + at + 4);
    ASSERT_LE(at + 8 + size, end) << id << " at " << at << " runs past its parent";
    const bool isRiff = id == "RIFF";
    if (isRiff && parentType.empty() && at != 0) ++form;
    if (isRiff || id == "LIST") {
      const std::string type(file.begin() + static_cast<long>(at) + 8,
                             file.begin() + static_cast<long>(at) + 12);
      out->push_back({id + ":" + type, at, size, parentType == "rec ", form});
      ParseInto(file, at + 12, at + 8 + size, type, form, out);
    } else {
      out->push_back({id, at, size, parentType == "rec ", form});
    }
    at += 8 + ((size + 1) & ~size_t{1});
  }
}

std::vector<Found> ParseAll(const Bytes& file) {
  std::vector<Found> chunks;
  ParseInto(file, 0, file.size(), "", 0, &chunks);
  return chunks;
}

// The first form's movie list.
const Found* FirstMovie(const std::vector<Found>& chunks) {
  const auto at = std::find_if(chunks.begin(), chunks.end(),
                               [](const Found& c) { return c.id == "LIST:movi" && c.form == 0; });
  return at == chunks.end() ? nullptr : &*at;
}

// The offset of the first "movi" LIST in `file`, found by its bytes (an
// input may be cut short).
size_t MovieOffset(const Bytes& file) {
  const std::string text(file.begin(), file.end());
  for (size_t at = text.find("movi"); at != std::string::npos; at = text.find("movi", at + 1)) {
    if (at >= 8 && text.compare(at - 8, 4, "LIST") == 0) return at - 8;
  }
  return 0;
}

// Checks the placement rules on `output`, converted from `input`, whose
// movie list is expected at `movieAt`.
void ExpectPlacement(const Bytes& input, const Bytes& output, size_t movieAt) {
  const std::vector<Found> out = ParseAll(output);
  const Found* movie = FirstMovie(out);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->offset % 512, MovieOffset(input) % 512) << "the movie list keeps its phase";
  EXPECT_EQ(movie->offset, movieAt);

  size_t frames = 0;  // in the first form, which "idx1" covers
  for (const Found& c : out) {
    if (c.id.size() != 4 || !c.id.ends_with("dc")) continue;
    if (c.form == 0) ++frames;
    if (!c.inRecList) {
      EXPECT_EQ(c.offset % 512, 0u) << "frame at " << c.offset;
    }
  }
  EXPECT_GT(frames, 0u);

  const auto index = std::find_if(out.begin(), out.end(),
                                  [](const Found& c) { return c.id == "idx1" && c.form == 0; });
  ASSERT_NE(index, out.end());
  ASSERT_GE(index->size, 16u);
  const uint8_t* entries = output.data() + index->offset + 8;
  EXPECT_LT(platform::ReadLE32(entries + 8), movie->offset)
      << "the first index offset must not reach the movie list's file offset";
  // Every entry names the chunk found at its offset, and every frame has one.
  std::map<size_t, std::string> chunkAt;
  for (const Found& c : out) chunkAt[c.offset] = c.id.starts_with("LIST:") ? c.id.substr(5) : c.id;
  const size_t movieData = movie->offset + 8;
  size_t indexedFrames = 0;
  for (size_t i = 0; i < index->size / 16; ++i) {
    const uint8_t* entry = entries + 16 * i;
    const std::string id(entry, entry + 4);
    const size_t at = movieData + platform::ReadLE32(entry + 8);
    EXPECT_EQ(chunkAt[at], id) << "entry " << i << " at " << at;
    if (id.ends_with("dc")) ++indexedFrames;
  }
  EXPECT_EQ(indexedFrames, frames);
}

fixture::ClipSpec Shape(bool audio, uint32_t junkBeforeMovi, bool recLists = false) {
  fixture::ClipSpec shape;
  shape.frames = 4;
  shape.distinctFrames = 2;
  shape.audio = audio;
  shape.junkBeforeMovi = junkBeforeMovi;
  shape.recLists = recLists;
  return shape;
}

Bytes Convert(const Bytes& input, int64_t largestSingleForm = 0, int64_t formSize = 0) {
  Bytes source = input;
  Bytes output;
  ConversionWalker walker(nullptr);
  if (largestSingleForm != 0) walker.SetFormLimits(largestSingleForm, formSize);
  walker.SetOutputStorage(std::make_unique<platform::MemoryStorage>(&output));
  EXPECT_TRUE(walker.Run(std::make_unique<platform::MemoryStorage>(&source), FieldMode::kToStandard,
                         "QX63"));
  return output;
}

struct PlacementCase {
  const char* name;
  std::function<Bytes()> input;
  std::function<Bytes(const Bytes&)> convert;
  size_t movieAt;  // where the output's movie list begins
};

TEST(MoviePlacement, FirstIndexOffsetStaysBelowTheMovieList) {
  const auto clip = [](const fixture::ClipSpec& shape) {
    return [shape] { return fixture::Serialize(fixture::MotionJpegClip(shape)); };
  };
  const auto plain = [](const Bytes& input) { return Convert(input); };
  // A clip's header list ends at 220 without audio and at 330 with it. The
  // movie list keeps the input's offset unless its first frame, on the next
  // 512-byte boundary (504 - offset bytes past the list's type), would not
  // lie below it; then the list moves on by 512. OpenDML header lists (of
  // the input or the output) hold 4 KiB super indexes, which put the list
  // far enough on.
  const PlacementCase cases[] = {
      {"video only, movi at 220", clip(Shape(false, 0)), plain, 732},
      {"video only, movi at 252: offset equals it", clip(Shape(false, 24)), plain, 764},
      {"video only, movi at 260", clip(Shape(false, 32)), plain, 260},
      {"audio, movi at 330", clip(Shape(true, 0)), plain, 330},
      {"audio, movi at 508, first frame at 1024", clip(Shape(true, 170)), plain, 1020},
      {"audio in rec lists, movi at 330", clip(Shape(true, 0, true)), plain, 330},
      {"video only, cut in its last frame: still an index",
       [] {
         const Bytes whole = fixture::Serialize(fixture::MotionJpegClip(Shape(false, 0)));
         return fixture::Cut(whole, whole.size() * 3 / 4);
       },
       plain, 732},
      {"several input forms joined into one",
       [] { return fixture::OpenDmlClip(fixture::SmallClipSpec(20), 30000); }, plain, 8854},
      {"OpenDML output", [] { return fixture::Serialize(fixture::MotionJpegClip(Shape(true, 0))); },
       [](const Bytes& input) {
         return Convert(input, static_cast<int64_t>(input.size() / 2), 40000);
       },
       9034},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes input = c.input();
    ExpectPlacement(input, c.convert(input), c.movieAt);
  }
}

// Decodes a video-only conversion, whose movie list starts early in the
// file, with GStreamer and ffmpeg.
TEST(MoviePlacement, OutsideReadersDecodeEveryFrame) {
  if (!fixture::HasProgram("gst-launch-1.0")) GTEST_SKIP() << "no gst-launch-1.0";
  const fs::path dir = fixture::FreshTestFolder("placement");
  const fixture::ClipSpec shape = Shape(false, 0);
  const Bytes output = Convert(fixture::Serialize(fixture::MotionJpegClip(shape)));
  const std::string path = (dir / "out.avi").string();
  fixture::WriteFile(path, output);
  const std::string quoted = fixture::ShellQuoted(path);

  const fixture::GstreamerDecoded decoded = fixture::DecodeWithGstreamer(path);
  EXPECT_EQ(decoded.errors, "");
  EXPECT_EQ(decoded.frames, shape.frames) << "frames GStreamer decoded";

  if (!fixture::HasProgram("ffmpeg") || !fixture::HasProgram("ffprobe")) {
    GTEST_SKIP() << "no ffmpeg";
  }
  EXPECT_EQ(fixture::Shell("ffmpeg -v error -i " + quoted + " -f null - 2>&1"), "");
  EXPECT_EQ(fixture::Shell("ffprobe -v error -select_streams v -count_packets -show_entries "
                           "stream=nb_read_packets -of csv=p=0 " +
                           quoted),
            std::to_string(shape.frames) + "\n");
}

}  // namespace
}  // namespace convert
