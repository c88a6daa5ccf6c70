#include "riff/riff_walker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/riff_builder.h"
#include "fixture/test_support.h"
#include "platform/storage/memory_storage.h"
#include "riff/walk_progress.h"

namespace riff {
namespace {

using fixture::Chunk;
using fixture::List;
using fixture::Riff;

std::string Name(const ChunkRecord& chunk) {
  return chunk.HoldsChildren() ? chunk.ckid.Text() + "(" + chunk.fccType.Text() + ")"
                               : chunk.ckid.Text();
}

// Records the walk as one line per event: "+x" for OnChunk (with "*" when the
// chunk was entered), "-x<p" for AfterChunk with the parent's name.
class RecordingWalker : public RiffWalker {
 public:
  std::vector<std::string> events;

  using RiffWalker::Top;

  int WalkBytes(std::vector<uint8_t> bytes) {
    bytes_ = std::move(bytes);
    RiffFile file;
    file.Open(std::make_unique<platform::MemoryStorage>(&bytes_), OpenMode::kRead);
    return Walk(file);
  }

 protected:
  int OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file) override {
    const int result = RiffWalker::OnChunk(chunk, parent, file);
    events.push_back("+" + Name(chunk) + (result > 0 ? "*" : ""));
    return result;
  }
  int AfterChunk(const ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file) override {
    events.push_back("-" + Name(chunk) + (parent ? "<" + Name(*parent) : ""));
    return RiffWalker::AfterChunk(chunk, parent, file);
  }

 private:
  std::vector<uint8_t> bytes_;
};

struct WalkCase {
  const char* name;
  std::vector<uint8_t> file;
  std::vector<std::string> events;
  bool endedEarly = false;
};

class WalkOrder : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkOrder, VisitsChunksAndListEndsInFileOrder) {
  const WalkCase& c = GetParam();
  RecordingWalker walker;
  EXPECT_EQ(walker.WalkBytes(c.file), 1);
  EXPECT_EQ(walker.events, c.events);
  EXPECT_EQ(walker.inputEndedEarly(), c.endedEarly);
}

std::vector<WalkCase> WalkCases() {
  const auto plainForm = Riff("WAVE", {Chunk("fmt ", std::string(16, 'f')), Chunk("data", "abc")});
  const auto nested = Riff("AVI ", {List("hdrl", {Chunk("avih", std::string(56, 'h'))}),
                                    List("movi", {Chunk("00dc", "x")})});
  const auto bytes = fixture::Serialize(nested);
  return {
      {"LeavesThenTheFormWithoutParent",
       fixture::Serialize(plainForm),
       {"+RIFF(WAVE)*", "+fmt ", "-fmt <RIFF(WAVE)", "+data", "-data<RIFF(WAVE)", "-RIFF(WAVE)"}},
      {"NestedListsEndInnermostFirst",
       bytes,
       {"+RIFF(AVI )*", "+LIST(hdrl)*", "+avih", "-avih<LIST(hdrl)", "-LIST(hdrl)<RIFF(AVI )",
        "+LIST(movi)*", "+00dc", "-00dc<LIST(movi)", "-LIST(movi)<RIFF(AVI )", "-RIFF(AVI )"}},
      // The fault this pins: an empty LIST that is not its parent's last child
      // used to be entered, swallowing its sibling.
      {"EmptyListIsALeafAndDoesNotSwallowItsSibling",
       fixture::Serialize(Riff("AVI ", {List("INFO", {}), List("movi", {Chunk("00dc", "ab")})})),
       {"+RIFF(AVI )*", "+LIST(INFO)", "-LIST(INFO)<RIFF(AVI )", "+LIST(movi)*", "+00dc",
        "-00dc<LIST(movi)", "-LIST(movi)<RIFF(AVI )", "-RIFF(AVI )"}},
      {"ListWhoseTypeLiesOutsideItsParentIsALeaf",
       fixture::Serialize(Riff("AVI ", {fixture::Claiming(List("movi", {}), 0)})),
       {"+RIFF(AVI )*", "+LIST(movi)", "-LIST(movi)<RIFF(AVI )", "-RIFF(AVI )"}},
      // A chunk ending 2 bytes before its parent's end finishes the parent;
      // the next header is read right after the chunk.
      {"ChunkEndingLessThanAHeaderBeforeItsParentsEndFinishesIt",
       fixture::Serialize(fixture::Claiming(
           Riff("AVI ", {fixture::Claiming(List("strl", {Chunk("aaaa", "12")}), 4 + 10 + 2),
                         Chunk("bbbb", "")}),
           4 + 24 + 8)),
       {"+RIFF(AVI )*", "+LIST(strl)*", "+aaaa", "-aaaa<LIST(strl)", "-LIST(strl)<RIFF(AVI )",
        "+bbbb", "-bbbb<RIFF(AVI )", "-RIFF(AVI )"}},
      // OpenDML files continue their first form in "AVIX" forms.
      {"EveryFormIsWalked",
       fixture::Serialize({plainForm, Riff("AVIX", {List("movi", {Chunk("00dc", "ab")})})}),
       {"+RIFF(WAVE)*", "+fmt ", "-fmt <RIFF(WAVE)", "+data", "-data<RIFF(WAVE)", "-RIFF(WAVE)",
        "+RIFF(AVIX)*", "+LIST(movi)*", "+00dc", "-00dc<LIST(movi)", "-LIST(movi)<RIFF(AVIX)",
        "-RIFF(AVIX)"}},
      {"AChunkThatIsNoFormEndsTheWalkAfterAForm",
       fixture::Serialize({plainForm, Chunk("JUNK", "zz"), Riff("AVIX", {Chunk("ix00", "")})}),
       {"+RIFF(WAVE)*", "+fmt ", "-fmt <RIFF(WAVE)", "+data", "-data<RIFF(WAVE)", "-RIFF(WAVE)"}},
      {"ChunksBeforeTheFormAreTopLevelLeaves",
       fixture::Serialize({Chunk("JUNK", "zz"), plainForm}),
       {"+JUNK", "-JUNK", "+RIFF(WAVE)*", "+fmt ", "-fmt <RIFF(WAVE)", "+data", "-data<RIFF(WAVE)",
        "-RIFF(WAVE)"}},
      {"TruncatedFileWalksUpToTheLastWholeHeader",
       fixture::Cut(bytes, 12 + 12 + 8 + 56 + 12 + 5),
       {"+RIFF(AVI )*", "+LIST(hdrl)*", "+avih", "-avih<LIST(hdrl)", "-LIST(hdrl)<RIFF(AVI )",
        "+LIST(movi)*"},
       true},
      {"RiffSizeLargerThanTheFile",
       fixture::Serialize(fixture::Claiming(Riff("WAVE", {Chunk("data", "abcd")}), 1000)),
       {"+RIFF(WAVE)*", "+data", "-data<RIFF(WAVE)"},
       true},
      {"ChunkClaimingFourGigabytes",
       fixture::Serialize(Riff("AVI ", {fixture::Claiming(Chunk("00dc", "ab"), 0xFFFFFFF0u)})),
       {"+RIFF(AVI )*", "+00dc", "-00dc<RIFF(AVI )", "-RIFF(AVI )"},
       true},
  };
}

INSTANTIATE_TEST_SUITE_P(Files, WalkOrder, testing::ValuesIn(WalkCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RiffWalker, AnInputThatCannotBeOpenedFailsTheWalk) {
  RecordingWalker walker;
  EXPECT_EQ(walker.Run("/nonexistent-dir/clip.avi", OpenMode::kRead), 0);
  EXPECT_EQ(walker.inputOpenError(), ENOENT);
  EXPECT_TRUE(walker.events.empty());
}

// `depth` LISTs, each the only child of the one before, inside a RIFF form,
// with one chunk in the innermost. Written by hand: the fixture builder
// itself would recurse once per level.
std::vector<uint8_t> NestedLists(size_t depth) {
  std::vector<uint8_t> bytes;
  const auto put32 = [&](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(value >> shift));
  };
  const auto putCode = [&](const char* code) { bytes.insert(bytes.end(), code, code + 4); };
  const uint32_t innermost = 8 + 2;
  putCode("RIFF");
  put32(static_cast<uint32_t>(4 + 12 * depth + innermost));
  putCode("AVI ");
  for (size_t level = 0; level < depth; ++level) {
    putCode("LIST");
    put32(static_cast<uint32_t>(4 + 12 * (depth - level - 1) + innermost));
    putCode("deep");
  }
  putCode("00dc");
  put32(2);
  bytes.push_back(0xFF);
  bytes.push_back(0xD8);
  return bytes;
}

// Lists nested 300,000 deep once overflowed the stack: the end of every list
// was reported by a recursive call. Past kDeepestNesting a list is a leaf.
TEST(RiffWalker, ListsNestedDeeperThanTheBoundAreLeaves) {
  RecordingWalker walker;
  EXPECT_EQ(walker.WalkBytes(NestedLists(300000)), 1);
  size_t entered = 0;
  size_t leaves = 0;
  for (const std::string& event : walker.events) {
    if (event.starts_with("+LIST(deep)*")) ++entered;
    if (event == "+LIST(deep)") ++leaves;
  }
  EXPECT_EQ(entered, RiffWalker::kDeepestNesting - 1);  // the form is the first level
  EXPECT_EQ(leaves, 1u);
  EXPECT_EQ(walker.events.back(), "-RIFF(AVI )");
  EXPECT_FALSE(walker.inputEndedEarly());
}

// Shortens the file it walks once the walk has begun, as another program
// cutting the file down would.
class ShrinkingWalker : public RecordingWalker {
 public:
  std::vector<uint8_t>* bytes = nullptr;
  size_t shrinkTo = 0;

 protected:
  int BeforeChunk(const ChunkRecord* parent, RiffFile& file) override {
    if (bytes != nullptr && Top() != nullptr && bytes->size() > shrinkTo) bytes->resize(shrinkTo);
    return RecordingWalker::BeforeChunk(parent, file);
  }
};

// The "ends early" offset once named the size the file had when it was
// opened, not where it really ended.
TEST(RiffWalker, AnInputThatShrinksEndsWhereItReallyEnds) {
  // Chunks large enough that the walk reads headers past the file layer's
  // buffer, where the shortened file shows.
  const std::string payload(700000, 'a');
  const auto form = Riff(
      "AVI ",
      {List("movi", {Chunk("00dc", payload), Chunk("00dc", payload), Chunk("00dc", payload)})});
  std::vector<uint8_t> bytes = fixture::Serialize(form);
  ShrinkingWalker walker;
  walker.bytes = &bytes;
  walker.shrinkTo = 12 + 12 + 8 + payload.size() + 100;
  RiffFile file;
  file.Open(std::make_unique<platform::MemoryStorage>(&bytes), OpenMode::kRead);
  EXPECT_EQ(walker.Walk(file), 1);
  EXPECT_TRUE(walker.inputEndedEarly());
  EXPECT_EQ(walker.inputEnd(), static_cast<int64_t>(walker.shrinkTo));
}

// A form ends early only where it claims more than the file holds; an empty
// form at the end of the file (a form's header and type) is whole.
TEST(RiffWalker, OnlyAFormThatClaimsMoreThanThereIsEndsEarly) {
  const auto movie = List("movi", {Chunk("00dc", "ab")});
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool endedEarly;
  } cases[] = {
      {"whole", fixture::Serialize(Riff("AVI ", {movie})), false},
      {"empty form last",
       fixture::Serialize(std::vector<fixture::Node>{Riff("AVI ", {movie}), Riff("AVIX", {})}),
       false},
      {"cut", fixture::Cut(fixture::Serialize(Riff("AVI ", {movie})), 22), true},
  };
  for (const auto& c : cases) {
    RecordingWalker walker;
    EXPECT_EQ(walker.WalkBytes(c.bytes), 1) << c.name;
    EXPECT_EQ(walker.inputEndedEarly(), c.endedEarly) << c.name;
  }
}

// What a walk says of headers and names that no longer agree with the chunks: each case one AVI
// form, its header list and movie list as the case gives them.
struct RecoveryCase {
  const char* name;
  std::vector<fixture::Node> headers;  // after "avih"
  std::vector<fixture::Node> movie;
  uint32_t claimedFrames;  // avih dwTotalFrames
  int streamsDeclared;
  std::vector<int> streamsLost;
  int64_t framesFound;
  int64_t idsRestored;
  int64_t skippedBytes;
  bool damaged;
};

TEST(RiffWalker, SaysWhichStreamsFramesAndNamesItKept) {
  const fixture::Bytes picture = {0xFF, 0xD8, 0xFF, 0xD9};
  const fixture::Bytes noPicture = {'a', 'b', 'c', 'd'};
  const auto strl = [](const char* type, std::vector<fixture::Node> more = {}) {
    std::vector<fixture::Node> children = {Chunk("strh", std::string(type) + std::string(52, 's')),
                                           Chunk("strf", std::string(40, 'f'))};
    children.insert(children.end(), more.begin(), more.end());
    return List("strl", std::move(children));
  };
  // Zeros where a header stood: a header of zeros claiming no bytes, then the rest.
  const auto zeros = [](uint32_t count) {
    return fixture::Claiming(Chunk(std::string(4, '\0'), fixture::Bytes(count - 8, 0)), 0);
  };
  const RecoveryCase cases[] = {
      {"ZerosInAStreamListKeepTheStreamsAfterThem",
       {strl("vids", {zeros(64)}), strl("auds")},
       {Chunk("00dc", picture), Chunk("01wb", "pcm!")},
       1,
       2,
       {},
       1,
       0,
       64,
       true},
      {"AStreamWhoseListHeaderIsLostIsNamed",
       {strl("vids"), zeros(12), Chunk("strh", "auds" + std::string(52, 's')),
        Chunk("strf", std::string(18, 'f'))},
       {Chunk("00dc", picture), Chunk("01wb", "pcm!"), Chunk("01wb", "pcm!")},
       1,
       1,
       {1},
       1,
       0,
       12,
       true},
      {"AFrameNameWithAFlippedBitIsGivenBack",
       {strl("vids")},
       {Chunk("00dc", picture), Chunk("00dC", picture), Chunk("00dc", picture)},
       3,
       1,
       {},
       3,
       1,
       0,
       true},
      {"AnotherStreamsNameIsKeptAndTheStreamNamed",
       {strl("vids")},
       {Chunk("00dc", picture), Chunk("01dc", picture)},
       1,
       1,
       {1},
       1,
       0,
       0,
       true},
      {"ANameWithoutAPictureIsNotTakenForAFrame",
       {strl("vids")},
       {Chunk("00dc", picture), Chunk("00dC", noPicture)},
       1,
       1,
       {},
       1,
       0,
       0,
       false},
      {"DroppedFramesCountedAreSound",
       {strl("vids")},
       {Chunk("00dc", picture), Chunk("00dc", ""), Chunk("00dc", picture)},
       3,
       1,
       {},
       3,
       0,
       0,
       false},
      {"DroppedFramesLeftOutAreSound",
       {strl("vids")},
       {Chunk("00dc", picture), Chunk("00dc", ""), Chunk("00dc", picture)},
       2,
       1,
       {},
       3,
       0,
       0,
       false},
      {"ACountMatchingNeitherIsWrong",
       {strl("vids")},
       {Chunk("00dc", picture), Chunk("00dc", ""), Chunk("00dc", picture)},
       1,
       1,
       {},
       3,
       0,
       0,
       true},
  };
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Bytes avih(56, 0);
    avih[16] = static_cast<uint8_t>(c.claimedFrames);
    std::vector<fixture::Node> headers = {Chunk("avih", avih)};
    headers.insert(headers.end(), c.headers.begin(), c.headers.end());
    RecordingWalker walker;
    ASSERT_EQ(walker.WalkBytes(
                  fixture::Serialize(Riff("AVI ", {List("hdrl", headers), List("movi", c.movie)}))),
              1);
    const WalkRecovery& recovery = walker.recovery();
    EXPECT_EQ(recovery.streamsDeclared, c.streamsDeclared);
    EXPECT_EQ(recovery.streamsLost, c.streamsLost);
    EXPECT_EQ(recovery.framesFound, c.framesFound);
    EXPECT_EQ(recovery.idsRestored, c.idsRestored);
    EXPECT_EQ(recovery.skippedBytes, c.skippedBytes);
    EXPECT_EQ(recovery.Damaged(), c.damaged);
  }
}

TEST(ProgressTracker, ScalesLargeFormsIntoSixteenBits) {
  fixture::ScriptedProgress progress;
  ProgressTracker tracker(&progress);
  tracker.Reset();
  tracker.SetRangeFrom(1u << 21);
  EXPECT_EQ(progress.range, 1u << 15);
  EXPECT_EQ(tracker.divisor(), 64);
  tracker.SetPositionAt(1u << 16);
  EXPECT_EQ(progress.positions.back(), 1u << 10);
  // Past 2 GiB the position stays positive.
  tracker.Reset();
  tracker.SetRangeFrom(0xF0000000u);
  tracker.SetPositionAt(0xE0000000u);
  EXPECT_LE(progress.positions.back(), progress.range);
  EXPECT_GT(progress.positions.back(), progress.range / 2);
}

}  // namespace
}  // namespace riff
