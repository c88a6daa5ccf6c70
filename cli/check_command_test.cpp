// clipmill-cli check run as a user runs it: its lines in text and JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/test_json.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"

namespace {

namespace fs = std::filesystem;
using cli::test::JsonValue;

using cli::test::JsonLines;

// check --decode names the frames whose pictures do not decode, in the text
// and the JSON alike; with --jobs the lines keep the order of the files; a
// file whose headers give no frame total says so in both.
TEST(CheckCommand, DecodesPicturesAndSaysWhatNoHeaderClaims) {
  const fs::path dir = fixture::FreshTestFolder("check-command");
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  const auto Run = [&dir](std::vector<std::string> args) {
    args.insert(args.begin(), CLIPMILL_CLI);
    return fixture::RunInFolder(dir, args);
  };
  fixture::Node clip = fixture::MotionJpegClip(fixture::SmallClipSpec(8));
  fixture::WriteFile((dir / "good.avi").string(), fixture::Serialize(clip));
  int frame = 0;
  for (fixture::Node& item : clip.children[1].children) {
    if (item.id != "00dc") continue;
    const int k = frame++;
    if (k != 2 && k != 5) continue;
    const uint8_t sos[] = {0xFF, 0xDA};
    const auto at = std::search(item.payload.begin(), item.payload.end(), sos, sos + 2);
    ASSERT_GT(item.payload.end() - at, 200);
    std::fill_n(at + 40, 64, 0);
  }
  fixture::WriteFile((dir / "bad.avi").string(), fixture::Serialize(clip));
  // No header list, and cut inside its one frame.
  const fixture::Bytes bare = fixture::Serialize(fixture::Riff(
      "AVI ",
      {fixture::List("movi",
                     {fixture::Chunk("00dc", fixture::ClipFrame(fixture::SmallClipSpec(1), 0))})}));
  fixture::WriteFile((dir / "bare.avi").string(), fixture::Cut(bare, bare.size() - 100));

  fixture::Outcome outcome =
      Run({"check", "--decode", "--jobs", "3", "-v", "bad.avi", "good.avi", "bare.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("'bad.avi': damaged: found 8 of 8 frames; pictures that do not "
                              "decode cleanly: 2\n"
                              "  frame 2: picture does not decode cleanly\n"
                              "  frame 5: picture does not decode cleanly\n"
                              "'good.avi': sound, 8 frames\n"
                              "'bare.avi': damaged: found 1 frames; the headers claim no frame "
                              "count;",
                              0),
            0u)
      << outcome.out;
  EXPECT_EQ(Run({"check", "bad.avi"}).exitCode, 0) << "seen only when decoding";

  outcome = Run({"check", "--json", "--decode", "bad.avi", "bare.avi"});
  const std::vector<JsonValue> lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 2u) << outcome.out;
  EXPECT_EQ(lines[0]["frames_not_decoding"].number, 2);
  ASSERT_EQ(lines[0]["frames_not_decoding_numbers"].items.size(), 2u);
  EXPECT_EQ(lines[0]["frames_not_decoding_numbers"].items[1].number, 5);
  EXPECT_EQ(lines[0]["frames_claimed"].number, 8);
  EXPECT_EQ(lines[1]["frames_claimed"].type, JsonValue::Type::kNull);
  EXPECT_EQ(lines[1]["frames_found"].number, 1);
}

}  // namespace
