#include "convert/conversion_walker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/clip_checker.h"
#include "fixture/avi_headers.h"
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
using fixture::Chunk;
using fixture::List;
using fixture::Riff;

void Put(Bytes* out, std::initializer_list<int> values) {
  for (int v : values) out->push_back(static_cast<uint8_t>(v));
}
void Put(Bytes* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A small JPEG-shaped image: SOI, APP0 "AVI1" with a field number, an
// optional COM, DQT, SOS, `scan` bytes of scan data, EOI. `tag` marks its
// bytes so that images can be told apart.
struct TestImage {
  int field = 1;
  std::string comment;  // COM payload, empty for none
  uint8_t tag = 1;
  int scan = 20;
  bool commentAfterTables = false;  // the COM segment after DQT instead of before

  Bytes Bytes_(const std::string& insertedComment = "") const {
    Bytes b;
    Put(&b, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10});
    Put(&b, "AVI1");
    Put(&b, {field, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto putComment = [&] {
      Put(&b, {0xFF, 0xFE, 0x00, static_cast<int>(comment.size() + 2)});
      Put(&b, comment);
    };
    if (!comment.empty() && !commentAfterTables) putComment();
    if (!insertedComment.empty()) {
      Put(&b, {0xFF, 0xFE, 0x00, 0x0E});
      Put(&b, insertedComment);
      Put(&b, {0x04, 0, 0, 0});
      Put(&b, "CONV");
    }
    Put(&b, {0xFF, 0xDB, 0x00, 0x07, tag, tag, tag, tag, tag});
    if (!comment.empty() && commentAfterTables) putComment();
    Put(&b, {0xFF, 0xDA, 0x00, 0x04, tag, tag});
    for (int i = 0; i < scan; ++i) b.push_back(tag);
    Put(&b, {0xFF, 0xD9});
    return b;
  }

  // The image as a conversion to `flavour` rebuilds it, as the first or
  // second image of its input frame.
  Bytes Rebuilt(const std::string& flavour, bool wasFirst) const {
    TestImage out = *this;
    if (field == 1 && wasFirst) out.field = 2;
    if (field == 2 && !wasFirst) out.field = 1;
    if (comment.rfind(flavour.substr(0, 2), 0) == 0 && comment.size() >= 4) {
      out.comment = flavour + comment.substr(4);
      return out.Bytes_();
    }
    return out.Bytes_(flavour);
  }
};

Bytes Padded(const Bytes& image, bool boardFill) {
  Bytes out = image;
  if (boardFill) Put(&out, {0xFF, 0xFF});
  const size_t pad = 8 - out.size() % 8;
  out.insert(out.end(), pad, 0xFF);
  return out;
}

// Chunks of a RIFF file, read by a parser of the test's own.
struct ParsedChunk {
  std::string id;
  std::string parentType;
  size_t offset;  // of the header
  Bytes payload;
};

void ParseChunks(const Bytes& file, size_t begin, size_t end, const std::string& parentType,
                 std::vector<ParsedChunk>* out) {
  size_t at = begin;
  while (at + 8 <= end) {
    const std::string id(file.begin() + static_cast<long>(at),
                         file.begin() + static_cast<long>(at) + 4);
    const uint32_t size = platform::ReadLE32(file.data() + at + 4);
    ASSERT_LE(at + 8 + size, file.size()) << id << " at " << at << " runs past the file";
    if (id == "RIFF" || id == "LIST") {
      const std::string type(file.begin() + static_cast<long>(at) + 8,
                             file.begin() + static_cast<long>(at) + 12);
      out->push_back({id + ":" + type, parentType, at, {}});
      ParseChunks(file, at + 12, at + 8 + size, type, out);
    } else {
      out->push_back({id, parentType, at,
                      Bytes(file.begin() + static_cast<long>(at) + 8,
                            file.begin() + static_cast<long>(at + 8 + size))});
    }
    at += 8 + ((size + 1) & ~size_t{1});
  }
}

std::vector<ParsedChunk> Parse(const Bytes& file) {
  std::vector<ParsedChunk> chunks;
  ParseChunks(file, 0, file.size(), "", &chunks);
  return chunks;
}

std::vector<ParsedChunk> Frames(const std::vector<ParsedChunk>& chunks) {
  std::vector<ParsedChunk> frames;
  for (const ParsedChunk& c : chunks) {
    if (c.id.size() == 4 && c.id.substr(2) == "dc") frames.push_back(c);
  }
  return frames;
}

fixture::Node HeaderList(uint32_t suggestedBuffer = 4096) {
  fixture::MainHeader main;
  main.dwTotalFrames = 3;
  main.dwSuggestedBufferSize = suggestedBuffer;
  main.dwWidth = 320;
  main.dwHeight = 480;
  fixture::StreamHeader video;
  video.dwLength = 3;
  video.dwSuggestedBufferSize = 4096;
  return List("hdrl", {Chunk("avih", main.Serialize()),
                       List("strl", {Chunk("strh", video.Serialize64()),
                                     Chunk("strf", fixture::BitmapInfoHeader{}.Serialize())})});
}

// `first` claiming to hold `second` as well, followed by `second`: the
// second form is found only by the walk.
Bytes FirstFormClaimingTheSecond(const fixture::Node& first, const fixture::Node& second) {
  const Bytes tail = fixture::Serialize(second);
  const auto firstSize = static_cast<uint32_t>(fixture::Serialize(first).size() - 8);
  Bytes bytes =
      fixture::Serialize(fixture::Claiming(first, firstSize + static_cast<uint32_t>(tail.size())));
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

class ConversionWalkerTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = fixture::FreshTestFolder("conversion"); }

  // Converts `input` in memory and returns the output's bytes.
  Bytes Convert(const Bytes& input, FieldMode mode, const std::string& flavour, bool* ok = nullptr,
                riff::WalkProgress* progress = nullptr) {
    input_ = input;
    Bytes output;
    ConversionWalker walker(progress);
    walker.SetOutputStorage(std::make_unique<platform::MemoryStorage>(&output));
    const bool result =
        walker.Run(std::make_unique<platform::MemoryStorage>(&input_), mode, flavour);
    if (ok != nullptr) *ok = result;
    endedEarly_ = walker.inputEndedEarly();
    cancelled_ = walker.cancelled();
    return output;
  }

  // Converts `input` from a disk file into a disk file, and returns the
  // output's bytes; `replaces` writes it as an output that replaces another.
  Bytes ConvertOnDisk(const Bytes& input, FieldMode mode, const std::string& flavour,
                      bool replaces) {
    fixture::WriteFile((dir_ / "disk-in.avi").string(), input);
    ConversionWalker walker(nullptr);
    walker.SetOutputHints({.replaces = replaces});
    EXPECT_TRUE(walker.Run((dir_ / "disk-in.avi").string(), mode, flavour,
                           (dir_ / "disk-out.avi").string()));
    return fixture::ReadFile((dir_ / "disk-out.avi").string());
  }

  fs::path dir_;
  Bytes input_;
  bool endedEarly_ = false;
  bool cancelled_ = false;
};

struct PairingCase {
  const char* name;
  FieldMode mode;
  const char* flavour;
  // Output frame k is (input image lead[k], input image first[k]); images
  // are numbered 2k (a_k) and 2k+1 (b_k).
  std::vector<std::pair<int, int>> frames;
};

class Pairing : public ConversionWalkerTest, public testing::WithParamInterface<PairingCase> {};

TEST_P(Pairing, OutputFramesFollowTheModesPairingAndLayout) {
  const PairingCase& c = GetParam();
  std::vector<TestImage> images;
  for (int k = 0; k < 3; ++k) {
    // Sizes vary so that every pad length shows up across the frames.
    images.push_back({1, "QX62 board", static_cast<uint8_t>(0x10 + 2 * k), 20 + 3 * k});
    images.push_back({2, "", static_cast<uint8_t>(0x11 + 2 * k), 23 + 5 * k});
  }
  std::vector<fixture::Node> movi;
  for (int k = 0; k < 3; ++k) {
    movi.push_back(Chunk("00dc", Concat({images[2 * k].Bytes_(), Bytes{0xFF, 0xFF, 0xFF},
                                         images[2 * k + 1].Bytes_()})));
  }
  const Bytes output = Convert(fixture::Serialize(Riff("AVI ", {HeaderList(), List("movi", movi)})),
                               c.mode, c.flavour);
  const std::vector<ParsedChunk> frames = Frames(Parse(output));
  ASSERT_EQ(frames.size(), c.frames.size());
  const bool board = std::string(c.flavour) == "QX62";
  for (size_t k = 0; k < frames.size(); ++k) {
    const auto [lead, first] = c.frames[k];
    const Bytes expected = Concat(
        {Padded(images[static_cast<size_t>(lead)].Rebuilt(c.flavour, lead % 2 == 0), board),
         Padded(images[static_cast<size_t>(first)].Rebuilt(c.flavour, first % 2 == 0), false)});
    EXPECT_EQ(frames[k].payload, expected) << "frame " << k;
    EXPECT_EQ(frames[k].offset % 512, 0u) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Pairing,
    testing::Values(
        PairingCase{"ToStandard", FieldMode::kToStandard, "QX63", {{1, 0}, {1, 2}, {3, 4}}},
        PairingCase{"ToBoard", FieldMode::kToBoard, "QX62", {{1, 0}, {1, 2}, {3, 4}}},
        PairingCase{"StillStandard", FieldMode::kStill, "QX63", {{1, 0}, {3, 2}, {5, 4}}},
        PairingCase{"StillBoard", FieldMode::kStill, "QX62", {{1, 0}, {3, 2}, {5, 4}}},
        PairingCase{"FirstFieldTwice", FieldMode::kFirstTwice, "QX63", {{0, 0}, {2, 2}, {4, 4}}}),
    [](const auto& param) { return std::string(param.param.name); });

// From a disk file into a disk file, its frames looked at where they lie in
// the input's blocks and written out from there, the same clip gives the
// bytes of a conversion in memory, in every mode, across many blocks.
TEST_F(ConversionWalkerTest, OutputsOnDiskAreTheBytesOfAConversionInMemory) {
  fixture::ClipSpec spec;
  spec.width = 640;
  spec.frames = 80;
  spec.audio = true;
  spec.comment = "QX62";
  const Bytes clip = fixture::Serialize(fixture::MotionJpegClip(spec));
  ASSERT_GT(clip.size(), size_t{3} << 20);
  for (const auto& [mode, flavour] :
       {std::pair{FieldMode::kToStandard, "QX63"}, std::pair{FieldMode::kToBoard, "QX62"},
        std::pair{FieldMode::kStill, "QX63"}, std::pair{FieldMode::kFirstTwice, "QX63"},
        std::pair{FieldMode::kKeep, "QX63"}}) {
    const Bytes inMemory = Convert(clip, mode, flavour);
    EXPECT_EQ(ConvertOnDisk(clip, mode, flavour, false), inMemory) << static_cast<int>(mode);
    EXPECT_EQ(ConvertOnDisk(clip, mode, flavour, true), inMemory) << static_cast<int>(mode);
  }
}

TEST_F(ConversionWalkerTest, PadsAreOneToEightBytesNeverZero) {
  // Rebuilt images of every length modulo 8, each as a single-image frame.
  std::vector<fixture::Node> movi;
  std::vector<Bytes> rebuilt;
  for (int scan = 10; scan < 18; ++scan) {
    const TestImage image{1, "QX62", 7, scan};
    movi.push_back(Chunk("00dc", image.Bytes_()));
    rebuilt.push_back(image.Rebuilt("QX63", true));
  }
  const std::vector<ParsedChunk> frames =
      Frames(Parse(Convert(fixture::Serialize(Riff("AVI ", {HeaderList(), List("movi", movi)})),
                           FieldMode::kToStandard, "QX63")));
  ASSERT_EQ(frames.size(), rebuilt.size());
  std::vector<size_t> pads;
  for (size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k].payload, Padded(rebuilt[k], false));
    pads.push_back(frames[k].payload.size() - rebuilt[k].size());
  }
  std::sort(pads.begin(), pads.end());
  EXPECT_EQ(pads, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ConversionWalkerTest, HeadersAudioJunkIndexAndEmptyFrames) {
  const TestImage a{1, "QX62", 0x21, 30};
  const TestImage b{2, "QX62", 0x22, 31};
  const Bytes frame = Concat({a.Bytes_(), b.Bytes_()});
  const fixture::Node movi =
      List("movi", {Chunk("00dc", frame), Chunk("01wb", Bytes(5, 0x33)), Chunk("00dc", Bytes()),
                    List("rec ", {Chunk("00dc", frame), Chunk("01wb", Bytes(6, 0x44))})});
  const Bytes input =
      fixture::Serialize(Riff("AVI ", {HeaderList(4096), List("INFO", {}), fixture::Junk(300), movi,
                                       fixture::Index(fixture::IndexFor(movi))}));
  const Bytes output = Convert(input, FieldMode::kToStandard, "QX63");
  const std::vector<ParsedChunk> in = Parse(input);
  const std::vector<ParsedChunk> out = Parse(output);

  // The same tree without the JUNK; the movie list where it was.
  std::vector<std::string> ids;
  for (const ParsedChunk& c : out) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"RIFF:AVI ", "LIST:hdrl", "avih", "LIST:strl", "strh",
                                           "strf", "LIST:INFO", "JUNK", "LIST:movi", "JUNK", "00dc",
                                           "01wb", "00dc", "LIST:rec ", "00dc", "01wb", "idx1"}));
  const auto find = [](const std::vector<ParsedChunk>& chunks, const std::string& id) {
    return *std::find_if(chunks.begin(), chunks.end(),
                         [&](const ParsedChunk& c) { return c.id == id; });
  };
  EXPECT_EQ(find(out, "LIST:movi").offset, find(in, "LIST:movi").offset);
  // Main header: buffer + 8192, nothing else; stream headers unchanged.
  Bytes avih = find(in, "avih").payload;
  platform::WriteLE32(avih.data() + 28, 4096 + 8192);
  EXPECT_EQ(find(out, "avih").payload, avih);
  EXPECT_EQ(find(out, "strh").payload, find(in, "strh").payload);
  EXPECT_EQ(out[11].payload, Bytes(5, 0x33));
  EXPECT_TRUE(out[12].payload.empty());
  // The frame outside the "rec " list is aligned, with a filler of the
  // writer's own before it.
  EXPECT_EQ(out[10].offset % 512, 0u);
  // The index describes the chunks as written.
  const Bytes& index = find(out, "idx1").payload;
  ASSERT_EQ(index.size(), 6u * 16);
  const size_t moviData = find(out, "LIST:movi").offset + 8;
  const std::vector<size_t> indexed = {10, 11, 12, 13, 14, 15};
  const uint32_t flags[] = {0x12, 0x02, 0x12, 0x01, 0x12, 0x02};
  for (size_t i = 0; i < indexed.size(); ++i) {
    const ParsedChunk& chunk = out[indexed[i]];
    const uint8_t* entry = index.data() + 16 * i;
    const std::string id = chunk.id.rfind("LIST:", 0) == 0 ? chunk.id.substr(5) : chunk.id;
    EXPECT_EQ(std::string(entry, entry + 4), id) << i;
    EXPECT_EQ(platform::ReadLE32(entry + 4), flags[i]) << i;
    EXPECT_EQ(platform::ReadLE32(entry + 8), chunk.offset - moviData) << i;
    const uint32_t length = chunk.id == "LIST:rec "
                                ? platform::ReadLE32(output.data() + chunk.offset + 4)
                                : static_cast<uint32_t>(chunk.payload.size());
    EXPECT_EQ(platform::ReadLE32(entry + 12), length) << i;
  }
}

TEST_F(ConversionWalkerTest, NoIndexInNoIndexOut) {
  const fixture::Node movi = List("movi", {Chunk("00dc", TestImage{}.Bytes_())});
  bool ok = false;
  const std::vector<ParsedChunk> out = Parse(Convert(
      fixture::Serialize(Riff("AVI ", {HeaderList(), movi})), FieldMode::kStill, "QX63", &ok));
  EXPECT_TRUE(ok);
  // The output is there, with its frame, and without an index.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front().id, "RIFF:AVI ");
  EXPECT_EQ(Frames(out).size(), 1u);
  for (const ParsedChunk& c : out) EXPECT_NE(c.id, "idx1");
}

TEST_F(ConversionWalkerTest, CommentRules) {
  // A comment of the board's family before the tables is rewritten; without
  // one, a comment is inserted before the tables; a comment after the tables
  // stays as it is (the inserted one comes first).
  const std::string inserted("QX63\x04\0\0\0CONV", 12);
  struct Case {
    std::string comment;  // empty for none
    bool commentAfterTables;
    std::string kept;  // a text the frame holds afterwards
    bool insertsComment;
  };
  const Case cases[] = {
      {"QX62 text", false, "QX63 text", false},
      {"QX63 from the board", false, "QX63 from the board", false},
      {"Lavc", false, "Lavc", true},
      {"", false, "", true},
      {"QX62 text", true, "QX62 text", true},
      {"Lavc", true, "Lavc", true},
  };
  for (const Case& c : cases) {
    TestImage image{1, c.comment, 1, 10};
    image.commentAfterTables = c.commentAfterTables;
    const std::vector<ParsedChunk> frames = Frames(
        Parse(Convert(fixture::Serialize(Riff(
                          "AVI ", {HeaderList(), List("movi", {Chunk("00dc", image.Bytes_())})})),
                      FieldMode::kStill, "QX63")));
    ASSERT_EQ(frames.size(), 1u) << c.comment;
    const std::string frame(frames[0].payload.begin(), frames[0].payload.end());
    const size_t tables = frame.find("\xFF\xDB");
    ASSERT_NE(tables, std::string::npos);
    EXPECT_NE(frame.find(c.kept), std::string::npos) << c.comment;
    const size_t at = frame.find(inserted);
    EXPECT_EQ(at != std::string::npos, c.insertsComment) << c.comment;
    if (at != std::string::npos) {
      EXPECT_LT(at, tables) << c.comment;
    }
    if (c.comment == "QX62 text") {
      // Rewritten before the tables, untouched after them.
      EXPECT_EQ(frame.find("QX62") != std::string::npos, c.commentAfterTables);
    }
  }
}

TEST_F(ConversionWalkerTest, DamagedSegmentsCopyOnlyWhatTheFrameHolds) {
  // APP0 and COM payloads too short to edit, a length running past the end.
  Bytes frame;
  Put(&frame, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x05, 'A', 'V', 'I', 0xFF, 0xFE, 0x00, 0x03, 'Q'});
  Put(&frame, {0xFF, 0xDB, 0x7F, 0xF0, 1, 2, 3});
  bool ok = false;
  const std::vector<ParsedChunk> frames = Frames(Parse(Convert(
      fixture::Serialize(Riff("AVI ", {HeaderList(), List("movi", {Chunk("00dc", frame)})})),
      FieldMode::kToStandard, "QX63", &ok)));
  EXPECT_TRUE(ok);
  ASSERT_EQ(frames.size(), 1u);
  // The short APP0 and COM are copied as they are (too short to edit), the
  // comment is inserted before the tables, the table keeps the three bytes
  // the frame holds under a length that says so, and the fill pads to 8.
  Bytes expected;
  Put(&expected, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x05, 'A', 'V', 'I', 0xFF, 0xFE, 0x00, 0x03, 'Q'});
  Put(&expected, {0xFF, 0xFE, 0x00, 0x0E});
  Put(&expected, "QX63");
  Put(&expected, {0x04, 0, 0, 0});
  Put(&expected, "CONV");
  Put(&expected, {0xFF, 0xDB, 0x00, 0x05, 1, 2, 3});
  Put(&expected, {0xFF, 0xFF, 0xFF});
  EXPECT_EQ(frames[0].payload, expected);
}

TEST_F(ConversionWalkerTest, TruncatedInputEndsAsAValidShorterFile) {
  fixture::ClipSpec spec;
  spec.frames = 4;
  spec.audio = true;
  spec.distinctFrames = 2;
  const Bytes whole = fixture::Serialize(fixture::MotionJpegClip(spec));
  bool ok = false;
  const Bytes output =
      Convert(fixture::Cut(whole, whole.size() * 3 / 4), FieldMode::kToStandard, "QX63", &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(endedEarly_);
  // Every list closed with its true size: the parse reaches the end exactly.
  const std::vector<ParsedChunk> out = Parse(output);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(platform::ReadLE32(output.data() + 4) + 8u, output.size());
  EXPECT_GE(Frames(out).size(), 2u);
  // The headers count what was written, and the output has its own index.
  const std::string text(output.begin(), output.end());
  const size_t avih = text.find("avih") + 8;
  const auto frames = static_cast<uint32_t>(Frames(out).size());
  EXPECT_EQ(platform::ReadLE32(output.data() + avih + 16), frames);
  const size_t strh = text.find("strh") + 8;
  EXPECT_EQ(platform::ReadLE32(output.data() + strh + 32), frames);
  EXPECT_NE(text.find("idx1"), std::string::npos);
  if (!fixture::HasProgram("ffprobe")) GTEST_SKIP() << "no ffprobe";
  const std::string path = (dir_ / "cut-out.avi").string();
  fixture::WriteFile(path, output);
  EXPECT_EQ(fixture::Shell("ffprobe -v error -select_streams v -show_entries stream=nb_frames "
                           "-of csv=p=0 '" +
                           path + "'"),
            std::to_string(frames) + "\n");
}

// Files of several RIFF forms, as capture tools write past 1 GiB, and
// outputs too large for one form.
class Forms : public ConversionWalkerTest {
 protected:
  // Converts the file `input` to `output` (both in the test's folder).
  bool ConvertFile(const std::string& input, const std::string& output, FieldMode mode,
                   int64_t largestSingleForm = 0, int64_t formSize = 0) {
    ConversionWalker walker(nullptr);
    if (largestSingleForm != 0) walker.SetFormLimits(largestSingleForm, formSize);
    const bool ok = walker.Run((dir_ / input).string(), mode, "QX63", (dir_ / output).string());
    layout_ = walker.layout();
    return ok;
  }
  std::string Text(const std::string& name) const {
    return fixture::ReadText((dir_ / name).string());
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The hash of every video packet as an outside reader finds them.
  std::string Packets(const std::string& name) const {
    return fixture::Shell("ffmpeg -v error -i '" + (dir_ / name).string() +
                          "' -map 0:v -c copy -f framemd5 - 2>&1 | grep -v '^#'");
  }
  std::string FrameCount(const std::string& name) const {
    return fixture::Shell(
        "ffprobe -v error -select_streams v -count_packets -show_entries "
        "stream=nb_read_packets -of csv=p=0 '" +
        (dir_ / name).string() + "'");
  }

  riff::RiffWriter::FormLayout layout_;
};

TEST_F(Forms, EveryFormOfAnOpenDmlInputIsConvertedIntoOneForm) {
  const fixture::ClipSpec spec = fixture::SmallClipSpec(20);
  fixture::WriteFile((dir_ / "odml.avi").string(), fixture::OpenDmlClip(spec, 30000));
  fixture::WriteFile((dir_ / "plain.avi").string(),
                     fixture::Serialize(fixture::MotionJpegClip(spec)));
  const bool haveFfmpeg = fixture::HasProgram("ffmpeg") && fixture::HasProgram("ffprobe");
  for (const FieldMode mode : {FieldMode::kToStandard, FieldMode::kStill, FieldMode::kFirstTwice}) {
    ASSERT_TRUE(ConvertFile("odml.avi", "out.avi", mode));
    EXPECT_TRUE(layout_.joinForms);
    EXPECT_EQ(layout_.formSize, 0);
    ASSERT_TRUE(ConvertFile("plain.avi", "plain-out.avi", mode));
    const std::string out = Text("out.avi");
    // One form; the input's OpenDML indexes, whose offsets would be stale,
    // are gone; the output's own "idx1" indexes every frame.
    EXPECT_EQ(Count(out, "RIFF"), 1u);
    EXPECT_EQ(Count(out, "AVIX") + Count(out, "indx") + Count(out, "ix00") + Count(out, "odml"),
              0u);
    EXPECT_EQ(Count(out, "00dc"), 20u + 20u);  // the chunks and their index entries
    const size_t avih = out.find("avih") + 8;
    EXPECT_EQ(platform::ReadLE32(reinterpret_cast<const uint8_t*>(out.data()) + avih + 16), 20u);
    if (!haveFfmpeg) continue;
    EXPECT_EQ(FrameCount("out.avi"), "20\n");
    // The fields pair across the input's form boundaries as within one form.
    EXPECT_EQ(Packets("out.avi"), Packets("plain-out.avi"));
  }
  if (!haveFfmpeg) GTEST_SKIP() << "no ffmpeg";
}

TEST_F(Forms, AnOutputTooLargeForOneFormGoesOnInOpenDmlForms) {
  const fixture::ClipSpec spec = fixture::SmallClipSpec(30);
  const Bytes plain = fixture::Serialize(fixture::MotionJpegClip(spec));
  fixture::WriteFile((dir_ / "plain.avi").string(), plain);
  ASSERT_TRUE(ConvertFile("plain.avi", "one.avi", FieldMode::kToStandard));
  EXPECT_FALSE(layout_.joinForms);
  // With one form limited below the clip's size, forms of 40 kB.
  ASSERT_TRUE(ConvertFile("plain.avi", "odml.avi", FieldMode::kToStandard,
                          static_cast<int64_t>(plain.size() / 2), 40000));
  EXPECT_EQ(layout_.formSize, 40000);
  const std::string out = Text("odml.avi");
  const size_t forms = Count(out, "AVIX");
  EXPECT_GE(forms, 2u);
  EXPECT_EQ(Count(out, "indx"), 2u);  // one super index per stream
  EXPECT_EQ(Count(out, "ix00"), forms + 1);
  EXPECT_EQ(Count(out, "ix01"), forms + 1);
  EXPECT_EQ(Count(out, "idx1"), 1u);
  EXPECT_EQ(Count(out, "dmlh"), 1u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(out.data());
  EXPECT_EQ(platform::ReadLE32(bytes + out.find("dmlh") + 8), 30u);
  EXPECT_LT(platform::ReadLE32(bytes + out.find("avih") + 8 + 16), 30u) << "the first form's count";
  // Every form is a whole RIFF form of at most the form size.
  for (size_t at = 0; at < out.size();) {
    ASSERT_EQ(out.compare(at, 4, "RIFF"), 0) << at;
    const uint32_t size = platform::ReadLE32(bytes + at + 4);
    EXPECT_LE(size, 40000u + 4096u);
    at += 8 + size + (size & 1);
  }
  // Our own OpenDML output converts back into one form.
  ASSERT_TRUE(ConvertFile("odml.avi", "back.avi", FieldMode::kToBoard));
  EXPECT_EQ(Count(Text("back.avi"), "RIFF"), 1u);

  if (!fixture::HasProgram("ffmpeg") || !fixture::HasProgram("ffprobe")) {
    GTEST_SKIP() << "no ffmpeg";
  }
  EXPECT_EQ(
      fixture::Shell("ffmpeg -v error -i '" + (dir_ / "odml.avi").string() + "' -f null - 2>&1"),
      "");
  EXPECT_EQ(FrameCount("odml.avi"), "30\n");
  EXPECT_EQ(Packets("odml.avi"), Packets("one.avi"));
  // Audio comes through whole too.
  const std::string audio = " -map 0:a -c copy -f md5 - 2>/dev/null";
  EXPECT_EQ(fixture::Shell("ffmpeg -v error -i '" + (dir_ / "odml.avi").string() + "'" + audio),
            fixture::Shell("ffmpeg -v error -i '" + (dir_ / "one.avi").string() + "'" + audio));
  EXPECT_EQ(FrameCount("back.avi"), "30\n");
}

TEST_F(ConversionWalkerTest, EscapeEndsTheWalkAfterTheCurrentChunk) {
  fixture::ClipSpec spec;
  spec.frames = 3;
  spec.distinctFrames = 1;
  fixture::ScriptedProgress escape(8);  // RIFF hdrl avih strl strh strf movi, then a frame
  bool ok = false;
  const Bytes output = Convert(fixture::Serialize(fixture::MotionJpegClip(spec)),
                               FieldMode::kToStandard, "QX63", &ok, &escape);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(cancelled_);
  EXPECT_FALSE(output.empty());
}

TEST_F(ConversionWalkerTest, FullDiskFailsTheWalk) {
  fixture::ClipSpec spec;
  spec.frames = 6;
  spec.distinctFrames = 2;
  fixture::WriteFile((dir_ / "in.avi").string(), fixture::Serialize(fixture::MotionJpegClip(spec)));
  Bytes output;
  ConversionWalker walker(nullptr);
  walker.SetOutputStorage(std::make_unique<platform::MemoryStorage>(&output, 20000));
  EXPECT_FALSE(walker.Run((dir_ / "in.avi").string(), FieldMode::kToStandard, "QX63", "unused"));
  EXPECT_EQ(walker.status(), riff::RiffWalker::kStatusFileError);
  EXPECT_EQ(walker.outputError(), ENOSPC);
}

TEST_F(ConversionWalkerTest, RoundTripGivesTheStartingImagesOneFrameLate) {
  // Restart markers in the scan must come through unchanged too.
  fixture::ClipSpec spec;
  spec.frames = 4;
  spec.comment = "QX62";
  spec.restartInterval = 3;
  spec.audio = true;
  const Bytes input = fixture::Serialize(fixture::MotionJpegClip(spec));
  const Bytes standard = Convert(input, FieldMode::kToStandard, "QX63");
  const Bytes board = Convert(standard, FieldMode::kToBoard, "QX62");
  const std::vector<ParsedChunk> frames = Frames(Parse(board));
  ASSERT_EQ(frames.size(), 4u);
  // (a1, b1), (a1, b1), (a2, b2), (a3, b3), each image with its pad.
  const int source[] = {0, 0, 1, 2};
  for (size_t k = 0; k < frames.size(); ++k) {
    const Bytes original = fixture::ClipFrame(spec, source[k]);
    // Split the original frame into its two images at the second SOI.
    size_t split = 2;
    while (!(original[split] == 0xFF && original[split + 1] == 0xD8)) ++split;
    const Bytes a(original.begin(), original.begin() + static_cast<long>(split));
    const Bytes b(original.begin() + static_cast<long>(split), original.end());
    EXPECT_EQ(frames[k].payload, Concat({Padded(a, true), Padded(b, false)})) << "frame " << k;
  }
  if (!fixture::HasProgram("ffmpeg") || !fixture::HasProgram("ffprobe")) {
    GTEST_SKIP() << "no ffmpeg";
  }
  fixture::WriteFile((dir_ / "standard.avi").string(), standard);
  fixture::WriteFile((dir_ / "board.avi").string(), board);
  for (const char* name : {"standard.avi", "board.avi"}) {
    const std::string path = (dir_ / name).string();
    EXPECT_EQ(fixture::Shell("ffmpeg -v error -i '" + path + "' -f null - 2>&1"), "") << name;
    EXPECT_EQ(fixture::Shell("ffprobe -v error -select_streams v -count_packets -show_entries "
                             "stream=nb_read_packets -of csv=p=0 '" +
                             path + "'"),
              "4\n")
        << name;
  }
}

// The header counts of a damaged input's output were patched at fixed
// offsets inside "avih" and "strh" whatever their sizes, so a header too
// short for the field had the bytes of the chunk after it overwritten.
TEST_F(ConversionWalkerTest, ShortHeadersAreNotPatchedOverTheirNeighbours) {
  fixture::StreamHeader video;
  video.dwLength = 3;
  const Bytes shortHeader = {1, 2, 3, 4, 5, 6, 7, 8};
  const fixture::Node headers =
      List("hdrl", {Chunk("avih", shortHeader), Chunk("ISFT", "neighbour text"),
                    List("strl", {Chunk("strh", Bytes(shortHeader)), Chunk("strn", "name"),
                                  Chunk("strf", fixture::BitmapInfoHeader{}.Serialize())})});
  // No movie size: the input is damaged, so the output's counts are patched.
  const Bytes input = fixture::Serialize(
      Riff("AVI ",
           {headers, fixture::Claiming(List("movi", {Chunk("00dc", TestImage{}.Bytes_())}), 0)}));
  bool ok = false;
  const std::vector<ParsedChunk> out = Parse(Convert(input, FieldMode::kStill, "QX63", &ok));
  EXPECT_TRUE(ok);
  int seen = 0;
  for (const ParsedChunk& c : out) {
    if (c.id == "avih" || c.id == "strh") {
      EXPECT_EQ(c.payload, shortHeader) << c.id;
      ++seen;
    }
    const std::string text(c.payload.begin(), c.payload.end());
    if (c.id == "ISFT") {
      EXPECT_EQ(text, "neighbour text");
    }
    if (c.id == "strn") {
      EXPECT_EQ(text, "name");
    }
  }
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(Frames(out).size(), 1u);
}

// A capture whose sizes were last fixed before its final frames, with a lost
// block right at the movie list's end: the frame after the damage lies past
// both the list and the form, yet it is still the clip's, and the output
// holds it in the movie list with the others.
TEST_F(ConversionWalkerTest, FramesPastDamageAtTheMovieListsEndStayInTheMovieList) {
  const Bytes frame = TestImage{}.Bytes_();
  Bytes input = fixture::Serialize(
      Riff("AVI ", {HeaderList(), List("movi", {Chunk("00dc", frame), Chunk("00dc", frame)})}));
  input.insert(input.end(), 300, 0x01);
  const Bytes last = fixture::Serialize(Chunk("00dc", frame));
  input.insert(input.end(), last.begin(), last.end());

  bool ok = false;
  const std::vector<ParsedChunk> out = Parse(Convert(input, FieldMode::kKeep, "QX63", &ok));
  EXPECT_TRUE(ok);
  const std::vector<ParsedChunk> frames = Frames(out);
  ASSERT_EQ(frames.size(), 3u);
  for (const ParsedChunk& c : frames) EXPECT_EQ(c.parentType, "movi");
  const auto index =
      std::find_if(out.begin(), out.end(), [](const ParsedChunk& c) { return c.id == "idx1"; });
  ASSERT_NE(index, out.end());
  EXPECT_EQ(index->payload.size(), 3u * 16);
}

// The main header counts the frames of the first form only. A second form
// that only the walk finds (the first claims to hold it) is kept as a form,
// and the rebuilt counts once put 0 in the main header.
TEST_F(ConversionWalkerTest, RebuiltMainHeaderCountsTheFirstFormsFrames) {
  const Bytes frame = TestImage{}.Bytes_();
  const fixture::Node first = Riff("AVI ", {HeaderList(), List("movi", {Chunk("00dc", frame)})});
  const Bytes input = FirstFormClaimingTheSecond(
      first, Riff("AVIX", {List("movi", {Chunk("00dc", frame), Chunk("00dc", frame)})}));
  bool ok = false;
  const Bytes output = Convert(input, FieldMode::kKeep, "QX63", &ok);
  EXPECT_TRUE(ok);
  const std::vector<ParsedChunk> out = Parse(output);
  EXPECT_EQ(Frames(out).size(), 3u);
  for (const ParsedChunk& c : out) {
    if (c.id == "avih") {
      EXPECT_EQ(platform::ReadLE32(c.payload.data() + 16), 1u) << "frames of the first form";
    }
    if (c.id == "strh") {
      EXPECT_EQ(platform::ReadLE32(c.payload.data() + 32), 3u) << "frames of the stream";
    }
  }
}

// A form whose movie list holds nothing indexes nothing: the index of the
// next form counts from that form's own movie list.
TEST_F(ConversionWalkerTest, AnIndexCountsFromTheFirstMovieListThatHoldsChunks) {
  const Bytes frame = TestImage{}.Bytes_();
  const fixture::Node first = Riff("AVI ", {HeaderList(), List("movi", {})});
  const Bytes input = FirstFormClaimingTheSecond(
      first, Riff("AVIX", {List("movi", {Chunk("00dc", frame), Chunk("00dc", frame)})}));
  const std::vector<ParsedChunk> out = Parse(Convert(input, FieldMode::kKeep, "QX63"));
  std::vector<size_t> movies;
  const ParsedChunk* index = nullptr;
  for (const ParsedChunk& c : out) {
    if (c.id == "LIST:movi") movies.push_back(c.offset);
    if (c.id == "idx1") index = &c;
  }
  ASSERT_EQ(movies.size(), 2u);
  ASSERT_NE(index, nullptr);
  const std::vector<ParsedChunk> frames = Frames(out);
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(index->payload.size(), 2u * 16);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(platform::ReadLE32(index->payload.data() + 16 * i + 8),
              frames[i].offset - (movies[1] + 8))
        << i;
  }
}

// A stream list declares one stream, whatever else it holds: a second stream
// header in it once took the video's place, and the rebuilt main header
// counted 0 frames.
TEST_F(ConversionWalkerTest, ASecondStreamHeaderInOneStreamListDeclaresNothing) {
  fixture::StreamHeader other;
  other.fccType = "txts";
  fixture::StreamHeader video;
  const fixture::Node headers = List(
      "hdrl", {Chunk("avih", fixture::MainHeader{}.Serialize()),
               List("strl", {Chunk("strh", other.Serialize64()), Chunk("strh", video.Serialize64()),
                             Chunk("strf", fixture::BitmapInfoHeader{}.Serialize())})});
  const Bytes frame = TestImage{}.Bytes_();
  // No movie size: the input is damaged, so the output's counts are rebuilt.
  const Bytes input = fixture::Serialize(Riff(
      "AVI ",
      {headers, fixture::Claiming(List("movi", {Chunk("00dc", frame), Chunk("00dc", frame)}), 0)}));
  const std::vector<ParsedChunk> out = Parse(Convert(input, FieldMode::kKeep, "QX63"));
  EXPECT_EQ(Frames(out).size(), 2u);
  for (const ParsedChunk& c : out) {
    if (c.id == "avih") {
      EXPECT_EQ(platform::ReadLE32(c.payload.data() + 16), 2u);
    }
  }
}

// Only the first header list describes the file; a second one is kept as it
// is. One that declares no stream leaves every frame chunk a frame.
TEST_F(ConversionWalkerTest, OnlyTheFirstHeaderListDescribesTheFile) {
  fixture::MainHeader main;
  main.dwTotalFrames = 7;
  const Bytes frame = TestImage{}.Bytes_();
  // No movie size: the input is damaged, so the output's counts are rebuilt.
  const Bytes input = fixture::Serialize(Riff(
      "AVI ", {List("hdrl", {Chunk("avih", main.Serialize())}), HeaderList(),
               fixture::Claiming(List("movi", {Chunk("00dc", frame), Chunk("01dc", frame)}), 0)}));
  const std::vector<ParsedChunk> out = Parse(Convert(input, FieldMode::kKeep, "QX63"));
  std::vector<uint32_t> totals;
  for (const ParsedChunk& c : out) {
    if (c.id == "avih") totals.push_back(platform::ReadLE32(c.payload.data() + 16));
  }
  EXPECT_EQ(totals, (std::vector<uint32_t>{2, 3})) << "rebuilt, then kept as it was";
}

// A movie list inside the headers is no movie list of the form: its chunk is
// copied, but neither counted nor indexed.
TEST_F(ConversionWalkerTest, AMovieListInsideTheHeadersIsCopiedButNotCounted) {
  const Bytes frame = TestImage{}.Bytes_();
  fixture::Node headers = HeaderList();
  headers.children.back().children.push_back(List("movi", {Chunk("00dc", frame)}));
  // No movie size: the input is damaged, so the output's counts are rebuilt.
  const Bytes input = fixture::Serialize(Riff(
      "AVI ",
      {headers, fixture::Claiming(List("movi", {Chunk("00dc", frame), Chunk("00dc", frame)}), 0)}));
  const std::vector<ParsedChunk> out = Parse(Convert(input, FieldMode::kKeep, "QX63"));
  EXPECT_EQ(Frames(out).size(), 3u) << "every chunk kept";
  for (const ParsedChunk& c : out) {
    if (c.id == "avih") {
      EXPECT_EQ(platform::ReadLE32(c.payload.data() + 16), 2u);
    }
    if (c.id == "idx1") {
      EXPECT_EQ(c.payload.size(), 2u * 16);
    }
  }
}

// A stream chunk the input held after its movie list stays after the
// output's, where no reader takes it for the list's next child: the output
// checks sound, with the frames of the list only.
TEST_F(ConversionWalkerTest, AStreamChunkAfterTheMovieListStaysOutsideIt) {
  const Bytes frame = TestImage{}.Bytes_();
  const fixture::Node form =
      Riff("AVI ", {HeaderList(), List("movi", {Chunk("00dc", frame), Chunk("00dc", frame)})});
  // Damage after the list, then a chunk whose header the form's size cuts.
  const auto size = static_cast<uint32_t>(fixture::Serialize(form).size() - 8 + 16 + 4);
  Bytes input = fixture::Serialize(fixture::Claiming(form, size));
  input.insert(input.end(), 16, 0x01);
  const Bytes after = fixture::Serialize(Chunk("00dc", Bytes()));
  input.insert(input.end(), after.begin(), after.end());
  const Bytes output = Convert(input, FieldMode::kKeep, "QX63");
  const std::string path = (dir_ / "out.avi").string();
  fixture::WriteFile(path, output);
  const ClipCheck check = ClipChecker(nullptr).Check(path);
  EXPECT_FALSE(check.recovery.StructureDamaged());
  EXPECT_FALSE(check.recovery.CountsWrong());
  EXPECT_EQ(check.recovery.framesFound, 2);
  EXPECT_EQ(check.indexWrong, 0);
}

// Found by fuzzing: the rebuilt header counts of a repair disagreed with the
// frames a check of the output finds. The writer counted a stream's chunks
// only once its header had been written, so a header list that stood after
// frames (inside the movie list, or after it) claimed fewer frames than the
// output held, down to 0; and the main header took the first video stream's
// frames, where the check counts the frame chunks of every declared stream.
// Now the totals count frames as the check does, and a stream's length
// counts its chunks wherever its header stands.
TEST_F(ConversionWalkerTest, RebuiltHeaderCountsAgreeWithTheFramesACheckFinds) {
  const Bytes frame = TestImage{}.Bytes_();
  fixture::StreamHeader audio;
  audio.fccType = "auds";
  fixture::Node twoStreams = HeaderList();
  twoStreams.children.push_back(List("strl", {Chunk("strh", audio.Serialize64())}));
  // The headers claim 3 frames (HeaderList): an input holding another
  // number is damaged, so the output's counts are rebuilt.
  struct Case {
    const char* name;
    std::vector<fixture::Node> form;
    int64_t frames;        // as the check counts them
    uint32_t videoLength;  // the first stream's frames
  };
  const Case cases[] = {
      {"header list after the movie list",
       {List("movi", {Chunk("00dc", frame), Chunk("00dc", frame)}), HeaderList()},
       2,
       2},
      // Before the header list any stream's frame counts, after it only a
      // declared one's. No movie size, since the claim happens to be true.
      {"header list inside the movie list, after frames",
       {fixture::Claiming(List("movi", {Chunk("00dc", frame), Chunk("01dc", frame), HeaderList(),
                                        Chunk("01dc", frame), Chunk("00dc", frame)}),
                          0)},
       3,
       2},
      {"frames of a second declared stream",
       {twoStreams, List("movi", {Chunk("00dc", frame), Chunk("01dc", frame)})},
       2,
       1},
  };
  for (const Case& c : cases) {
    const Bytes output =
        Convert(fixture::Serialize(Riff("AVI ", c.form)), FieldMode::kKeep, "QX63");
    const std::string path = (dir_ / "out.avi").string();
    fixture::WriteFile(path, output);
    const ClipCheck check = ClipChecker(nullptr).Check(path);
    EXPECT_TRUE(check.isRiff) << c.name;
    EXPECT_FALSE(check.recovery.StructureDamaged()) << c.name;
    EXPECT_EQ(check.recovery.framesFound, c.frames) << c.name;
    EXPECT_EQ(check.recovery.framesClaimed, c.frames) << c.name << ": the main header";
    EXPECT_EQ(check.indexWrong, 0) << c.name;
    for (const ParsedChunk& chunk : Parse(output)) {
      if (chunk.id == "strh" && chunk.payload.size() >= 36 &&
          std::string(chunk.payload.begin(), chunk.payload.begin() + 4) == "vids") {
        EXPECT_EQ(platform::ReadLE32(chunk.payload.data() + 32), c.videoLength)
            << c.name << ": the video stream's length";
      }
    }
  }
}

}  // namespace
}  // namespace convert
