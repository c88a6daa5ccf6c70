/*
 * Tests the shared batch rules against real files in a fresh test folder: output names built from
 * a folder and an input, each input's size, and which pairs of inputs clash when written into one
 * folder or in place.
 */
#include "convert/batch_outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture/riff_builder.h"
#include "fixture/test_support.h"

namespace convert {
namespace {

namespace fs = std::filesystem;

TEST(BatchOutputName, KeepsTheFileNameOrMakesItText) {
  EXPECT_EQ(BatchOutputName("out", "in/clip.avi", false), "out/clip.avi");
  EXPECT_EQ(BatchOutputName("out/", "clip.avi", false), "out/clip.avi");
  EXPECT_EQ(BatchOutputName("out", "in/clip.avi", true), "out/clip.txt");
  // Only the last extension is replaced: "clip.x.wav" keeps its ".x".
  EXPECT_EQ(BatchOutputName("out", "in/clip.x.wav", true), "out/clip.x.txt");
  // A name that only starts with a dot has no extension, so ".txt" is added.
  EXPECT_EQ(BatchOutputName("out", ".clip", true), "out/.clip.txt");
  EXPECT_EQ(BatchOutputName("out", "in/", false), "");
  // A trailing ".." names no file either.
  EXPECT_EQ(BatchOutputName("out", "in/..", false), "");
}

TEST(PlanBatch, FilesThatWouldSpoilEachOthersWorkClash) {
  const fs::path dir = fixture::FreshTestFolder("batch-outputs");
  const std::string a = (dir / "a.avi").string();
  fixture::WriteFile(a, fixture::Bytes(10, 'x'));
  fs::create_directory(dir / "other");
  const std::string b = (dir / "other" / "a.avi").string();
  fixture::WriteFile(b, fixture::Bytes(20, 'x'));
  const std::string link = (dir / "link.avi").string();
  // The link's name differs from a's, but it leads to the same file, which in place counts as a
  // clash.
  fs::create_symlink(a, link);

  const BatchPlan intoFolder =
      PlanBatch({a, b, (dir / "missing.avi").string()}, std::nullopt, false, "out", false);
  EXPECT_EQ(intoFolder.outputs,
            (std::vector<std::string>{"out/a.avi", "out/a.avi", "out/missing.avi"}));
  EXPECT_EQ(intoFolder.sizes, (std::vector<uint64_t>{10, 20, 0}));
  ASSERT_EQ(intoFolder.clashes.size(), 1u);
  EXPECT_EQ(intoFolder.clashes[0].first, 0u);
  EXPECT_EQ(intoFolder.clashes[0].second, 1u);

  const BatchPlan inPlace = PlanBatch({a, b, link}, std::nullopt, true, "", false);
  EXPECT_EQ(inPlace.outputs, (std::vector<std::string>{a, b, link}));
  ASSERT_EQ(inPlace.clashes.size(), 1u);  // the link names the first file
  EXPECT_EQ(inPlace.clashes[0].first, 0u);
  EXPECT_EQ(inPlace.clashes[0].second, 2u);

  // Sending every input into one named output raises no clash.
  EXPECT_TRUE(PlanBatch({a, b}, std::string("one.avi"), false, "", false).clashes.empty());
}

}  // namespace
}  // namespace convert
