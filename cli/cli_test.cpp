#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/terminal_cancel.h"
#include "fixture/clip.h"
#include "fixture/damage.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"

namespace {

namespace fs = std::filesystem;

using fixture::Outcome;

class CliTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = fixture::FreshTestFolder("cli"); }

  // Runs clipmill-cli with `args` in the test's folder.
  Outcome Run(const std::vector<std::string>& args) {
    std::vector<std::string> command = {CLIPMILL_CLI};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command);
  }

  // Runs the program and arguments `args` in the test's folder.
  Outcome RunCommand(const std::vector<std::string>& args) {
    return fixture::RunInFolder(dir_, args);
  }

  fs::path dir_;
};

TEST_F(CliTest, MapWritesTheMapWithTheNameAsGiven) {
  fixture::WriteFile((dir_ / "my clip.avi").string(),
                     fixture::Serialize(fixture::MotionJpegClip({})));
  const Outcome outcome = Run({"map", "my clip.avi", "map.txt"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string map = fixture::ReadText((dir_ / "map.txt").string());
  EXPECT_EQ(map.rfind("---------Map of AVI-File 'my clip.avi'---------\r\n", 0), 0u);
  EXPECT_NE(map.find("Frame[3]\r\n"), std::string::npos);
  EXPECT_NE(map.find("JIFMK_APP0  L(0x000e) AVI1 0x02 0x00"), std::string::npos);
  EXPECT_TRUE(map.ends_with("End of File\r\n"));
}

TEST_F(CliTest, FailuresNameTheFileAndTheCause) {
  fixture::WriteFile((dir_ / "clip.avi").string(), fixture::Serialize(fixture::MotionJpegClip({})));
  fixture::WriteFile((dir_ / "notes.txt").string(), fixture::Bytes(100, 'x'));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{"map", "clip.avi"}, 2, "map takes INPUT and OUTPUT"},
      {{"map", "missing.avi", "map.txt"}, 1, "cannot open 'missing.avi': No such file or folder"},
      {{"map", "notes.txt", "map.txt"}, 1, "'notes.txt' is not an AVI or WAVE file"},
      {{"map", "clip.avi", "no/such/dir/map.txt"},
       1,
       "cannot create 'no/such/dir/map.txt': No such file or folder"},
      {{"map", "clip.avi", "./clip.avi"},
       1,
       "cannot write './clip.avi': it is the input file itself, and a map never replaces its "
       "input"},
      {{"map", "clip.avi", "/dev/full"}, 1, "cannot write '/dev/full': The disk is full"},
      // The input by another name is replaced only when --in-place asks for it.
      {{"convert", "4", "clip.avi", "./clip.avi"}, 1, "--in-place replaces an input"},
      // The job's failures come in the chosen language, as the desktop's do.
      {{"convert", "--lang", "GER", "0", "missing.avi", "out.avi"},
       1,
       "kann 'missing.avi' nicht öffnen: Datei oder Ordner nicht gefunden"},
      {{"convert", "--lang=FRE", "0", "clip.avi", "/dev/null"},
       1,
       "impossible d'écrire '/dev/null': "},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(fixture::Serialize(fixture::MotionJpegClip({})).size(),
            fs::file_size(dir_ / "clip.avi"));
}

TEST_F(CliTest, HelpExplainsTheCommands) {
  Outcome outcome = Run({"--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.out.find("map INPUT OUTPUT"), std::string::npos);
  outcome = Run({"map", "--help"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.out.find("Exit status: 0 done, 1 failed, 2 usage error, 130 cancelled"),
            std::string::npos);
}

TEST_F(CliTest, TruncatedInputIsMappedAsFarAsItGoesWithAWarning) {
  const fixture::Bytes whole = fixture::Serialize(fixture::MotionJpegClip({}));
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(whole, whole.size() / 2));
  const Outcome outcome = Run({"map", "cut.avi", "map.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_NE(outcome.err.find("'cut.avi' ends early"), std::string::npos) << outcome.err;
  EXPECT_TRUE(fixture::ReadText((dir_ / "map.txt").string()).ends_with("End of File\r\n"));
}

fixture::Bytes Clip(const std::string& comment, const std::string& handler = "MJPG") {
  fixture::ClipSpec spec;
  spec.frames = 3;
  spec.audio = true;
  spec.comment = comment;
  spec.handler = handler;
  spec.distinctFrames = 2;
  return fixture::Serialize(fixture::MotionJpegClip(spec));
}

bool TemporaryFilesLeft(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind(".clipmill-", 0) == 0) return true;
  }
  return false;
}

TEST_F(CliTest, EveryModeWritesWhatAnOutsideDecoderAccepts) {
  fixture::WriteFile((dir_ / "board.avi").string(), Clip("QX62"));
  fixture::WriteFile((dir_ / "standard.avi").string(), Clip("QX63"));
  const bool haveFfmpeg = fixture::HasProgram("ffmpeg") && fixture::HasProgram("ffprobe");
  const struct {
    const char* mode;
    const char* input;
  } cases[] = {{"0", "board.avi"},
               {"qx62-to-avi-still", "board.avi"},
               {"avi-to-qx62", "standard.avi"},
               {"3", "standard.avi"},
               {"avi-to-avi-still", "standard.avi"}};
  for (const auto& c : cases) {
    const std::string output = std::string("out-") + c.mode + ".avi";
    const Outcome outcome = Run({"convert", c.mode, c.input, output});
    EXPECT_EQ(outcome.exitCode, 0) << c.mode << ": " << outcome.err;
    if (!haveFfmpeg) continue;
    const std::string path = (dir_ / output).string();
    EXPECT_EQ(fixture::Shell("ffmpeg -v error -i '" + path + "' -f null - 2>&1"), "") << c.mode;
    EXPECT_EQ(fixture::Shell("ffprobe -v error -select_streams v -count_packets -show_entries "
                             "stream=nb_read_packets,height -of csv=p=0 '" +
                             path + "'"),
              "480,3\n")
        << c.mode;
  }
  // Mode 5 writes the map that 'map' writes.
  EXPECT_EQ(Run({"convert", "5", "board.avi", "five.txt"}).exitCode, 0);
  EXPECT_EQ(Run({"map", "board.avi", "map.txt"}).exitCode, 0);
  EXPECT_EQ(fixture::ReadText((dir_ / "five.txt").string()),
            fixture::ReadText((dir_ / "map.txt").string()));
  EXPECT_FALSE(TemporaryFilesLeft(dir_));
  if (!haveFfmpeg) GTEST_SKIP() << "no ffmpeg";
}

TEST_F(CliTest, ChecksRefuseOrAskBeforeAnythingIsWritten) {
  fixture::WriteFile((dir_ / "board.avi").string(), Clip("QX62"));
  fixture::WriteFile((dir_ / "standard.avi").string(), Clip("QX63"));
  fixture::WriteFile((dir_ / "plain.avi").string(), Clip(""));
  fixture::WriteFile((dir_ / "jpeg.avi").string(), Clip("QX62", "JPEG"));
  fixture::WriteFile((dir_ / "sound.wav").string(),
                     fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.1)));
  fixture::WriteFile((dir_ / "notes.txt").string(), fixture::Bytes(100, 'x'));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
    bool writes;
  };
  const Case cases[] = {
      {{"convert", "0", "standard.avi", "out.avi"},
       1,
       "File: standard.avi has not QX62 format. Should I convert it ? no",
       false},
      {{"convert", "--yes", "0", "standard.avi", "out.avi"}, 0, "Should I convert it ? yes", true},
      {{"convert", "--lang", "GER", "0", "standard.avi", "out.avi"},
       1,
       "Die Datei: standard.avi hat nicht das QX62 Format. Trotzdem konvertieren ? no",
       false},
      {{"convert", "--lang=FRE", "--no", "2", "plain.avi", "out.avi"},
       1,
       "n'a pas le format QX63 MJPG. Convertir quand même? no",
       false},
      {{"convert", "2", "board.avi", "out.avi"}, 1, "already has the QX62 flavour", false},
      {{"convert", "0", "plain.avi", "out.avi"}, 0, "", true},
      {{"convert", "4", "jpeg.avi", "out.avi"},
       1,
       "'jpeg.avi' has no Motion-JPEG video; nothing was written",
       false},
      {{"convert", "1", "sound.wav", "out.avi"}, 1, "has no Motion-JPEG video", false},
      {{"convert", "5", "sound.wav", "out.txt"}, 0, "", true},
      {{"convert", "5", "notes.txt", "out.txt"},
       1,
       "'notes.txt' is not an AVI or WAVE file",
       false},
      {{"convert", "0", "missing.avi", "out.avi"}, 1, "cannot open 'missing.avi'", false},
      {{"convert", "0", "board.avi", "no/such/dir/out.avi"},
       1,
       "cannot create 'no/such/dir/out.avi': No such file or folder",
       false},
      {{"convert", "9", "board.avi", "out.avi"}, 2, "unknown mode '9'", false},
      {{"convert", "5", "--in-place", "board.avi"}, 2, "never replaces its input", false},
      {{"convert", "--lang", "KLINGON", "0", "board.avi", "out.avi"}, 2, "unknown language", false},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "out.avi");
    fs::remove(dir_ / "out.txt");
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.args[1] << " " << c.args[2] << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(fs::exists(dir_ / "out.avi") || fs::exists(dir_ / "out.txt"), c.writes)
        << outcome.err;
    EXPECT_FALSE(TemporaryFilesLeft(dir_));
  }
}

TEST_F(CliTest, InPlaceReplacesTheInputOnlyWhenTheConversionCompleted) {
  const fixture::Bytes board = Clip("QX62");
  fixture::WriteFile((dir_ / "clip.avi").string(), board);
  Outcome outcome = Run({"convert", "0", "--in-place", "clip.avi"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(Run({"classify", "clip.avi"}).out, "0x82aa\n");
  EXPECT_FALSE(TemporaryFilesLeft(dir_));

  // A refused run leaves the input as it was.
  fixture::WriteFile((dir_ / "clip.avi").string(), board);
  outcome = Run({"convert", "2", "--in-place", "clip.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(fs::file_size(dir_ / "clip.avi"), board.size());
  EXPECT_FALSE(TemporaryFilesLeft(dir_));
}

TEST_F(CliTest, InputsThatWouldComeOutShortAreToldPlainly) {
  // A second RIFF form after the first (as OpenDML files carry) is converted
  // with the first, into one form.
  fixture::Bytes twoForms = Clip("QX62");
  const fixture::Bytes extra = fixture::Serialize(
      fixture::Riff("AVIX", {fixture::List("movi", {fixture::Chunk("01wb", "ab")})}));
  twoForms.insert(twoForms.end(), extra.begin(), extra.end());
  fixture::WriteFile((dir_ / "long.avi").string(), twoForms);
  Outcome outcome = Run({"convert", "0", "long.avi", "out.avi"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(fixture::Shell("'" + std::string(CLIPMILL_CLI) + "' map '" +
                           (dir_ / "out.avi").string() + "' /dev/stdout")
                .find("Frame[3]"),
            std::string::npos);
  fs::remove(dir_ / "out.avi");

  // Cut in the middle of a chunk: the output holds what was there, whole.
  const fixture::Bytes board = Clip("QX62");
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(board, board.size() * 2 / 3));
  outcome = Run({"convert", "0", "cut.avi", "out.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("'cut.avi' ends early"), std::string::npos) << outcome.err;
  EXPECT_TRUE(fs::exists(dir_ / "out.avi"));
  if (!fixture::HasProgram("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  EXPECT_EQ(
      fixture::Shell("ffmpeg -v error -i '" + (dir_ / "out.avi").string() + "' -f null - 2>&1"),
      "");
}

TEST_F(CliTest, ClassifyAndInfoShowWhatTheHeadersSay) {
  const fixture::Bytes clip = Clip("QX63");
  fixture::WriteFile((dir_ / "clip.avi").string(), clip);
  fixture::WriteFile((dir_ / "sound.wav").string(),
                     fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.5)));
  // The buffer line shows the main header's dwSuggestedBufferSize (the
  // eighth field of avih) in whole KiB.
  const std::string text(clip.begin(), clip.end());
  const size_t avih = text.find("avih");
  ASSERT_NE(avih, std::string::npos);
  uint32_t suggestedBuffer = 0;
  for (int i = 3; i >= 0; --i) suggestedBuffer = suggestedBuffer << 8 | clip[avih + 8 + 28 + i];
  EXPECT_EQ(Run({"classify", "clip.avi"}).out, "0x82aa\n");
  EXPECT_EQ(Run({"classify", "sound.wav"}).out, "0xc30c\n");
  Outcome outcome = Run({"info", "clip.avi"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find("\n\n")),
            "Total    3 Frames (320x480)  Vid + Aud\n"
            "Lenght: 0.12 sec  (25.00 [Frames/sec])\n"
            "Buffer: " +
                std::to_string(suggestedBuffer / 1024) + " [kB]");
  EXPECT_NE(outcome.out.find("MJPG      Initial 0 Frames"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("Total    3 Frames (initial 0)  Video + Audio"), std::string::npos);
  outcome = Run({"info", "--lang", "GER", "sound.wav"});
  EXPECT_EQ(outcome.out, "WAVE      Vorweg 0 Blöcke\n0.50 sek\nStereo 44100 Hz 16 [Bits/Sample]\n");
}

// A clip whose movie list holds, after its frames, `depth` LISTs nested one
// inside the other (written by hand: the fixture builder recurses per level).
fixture::Bytes ClipWithNestedLists(size_t depth) {
  fixture::Bytes bytes = Clip("QX62");
  fixture::Bytes nest;
  for (size_t level = 0; level < depth; ++level) {
    fixture::PutFourCC(&nest, "LIST");
    fixture::PutLE32(&nest, static_cast<uint32_t>(4 + 12 * (depth - level - 1)));
    fixture::PutFourCC(&nest, "deep");
  }
  // The nest goes at the end of the form; the form's size grows by it.
  bytes.insert(bytes.end(), nest.begin(), nest.end());
  const uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
  return bytes;
}

// Each hostile input once crashed, exhausted or hung a command; now each
// command ends with a status of its own (never a signal) and a message.
TEST_F(CliTest, HostileInputsEndInAStatusNotACrash) {
  const fixture::Bytes deep = ClipWithNestedLists(300000);
  fixture::WriteFile((dir_ / "deep.avi").string(), deep);
  ASSERT_EQ(mkfifo((dir_ / "pipe.avi").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {{"classify", "deep.avi"}, 0, ""},
      {{"info", "deep.avi"}, 0, ""},
      {{"convert", "0", "deep.avi", "out.avi"}, 0, ""},
      {{"map", "deep.avi", "deep.txt"}, 0, ""},
      // A FIFO used to block every command in open() for ever.
      {{"classify", "pipe.avi"}, 1, "cannot open 'pipe.avi': It is not a regular file"},
      {{"info", "pipe.avi"}, 1, "cannot open 'pipe.avi': It is not a regular file"},
      {{"map", "pipe.avi", "map.txt"}, 1, "cannot open 'pipe.avi': It is not a regular file"},
      {{"convert", "0", "pipe.avi", "out.avi"}, 1, "not a regular file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"timeout", "60", CLIPMILL_CLI};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome outcome = RunCommand(args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.args[0] << " " << c.args[1] << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
  // The map once grew with the square of the depth (hundreds of megabytes).
  EXPECT_LT(fs::file_size(dir_ / "deep.txt"), 2 * deep.size());
  EXPECT_FALSE(TemporaryFilesLeft(dir_));
}

// A frame chunk claiming nearly 4 GiB in a sparse file of that size: memory
// was sized by the claims (4 GB to classify, 8 GB to convert); now the
// frame is refused with a message and memory follows the bytes read.
TEST_F(CliTest, AFrameLargerThanAnyRealOneIsRefusedNotLoaded) {
  fixture::Bytes bytes = Clip("QX62");
  // Claim a huge size for the last video frame, more than the file holds.
  const std::string text(bytes.begin(), bytes.end());
  const size_t last = text.rfind("00dc", text.find("idx1"));
  ASSERT_NE(last, std::string::npos);
  const uint32_t claim = 0xF0000000u;
  for (int i = 0; i < 4; ++i) bytes[last + 4 + i] = static_cast<uint8_t>(claim >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[4 + i] = 0xF0;  // the form claims as much
  fixture::WriteFile((dir_ / "huge.avi").string(), bytes);

  Outcome outcome = Run({"convert", "0", "huge.avi", "out.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("'huge.avi': the frame at byte " + std::to_string(last) +
                             " claims 4026531840 bytes, more than the 64 MiB that any real frame "
                             "holds; nothing was written"),
            std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.avi"));
  EXPECT_FALSE(TemporaryFilesLeft(dir_));

  // The same file made as large as the claim (sparse: nothing on disk): the
  // frame's size runs past its movie list, so the list's end shows its true
  // size, and what follows the form's chunks is skipped, with memory
  // following the bytes read, never the claims.
  fs::resize_file(dir_ / "huge.avi", uint64_t{1} << 32);
  std::vector<std::string> limit;
#if !defined(__SANITIZE_ADDRESS__) && !defined(CLIPMILL_SANITIZED)
  // A gigabyte of address space is far more than the engine needs, and far
  // less than what the old sizing by claims asked for.
  if (fixture::HasProgram("prlimit")) limit = {"prlimit", "--as=1073741824"};
#endif
  std::vector<std::string> args = limit;
  args.insert(args.end(), {CLIPMILL_CLI, "classify", "huge.avi"});
  outcome = RunCommand(args);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "0x82a9\n");

  args = limit;
  args.insert(args.end(), {CLIPMILL_CLI, "convert", "0", "huge.avi", "out.avi"});
  outcome = RunCommand(args);
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("'huge.avi': recovered 3 of 3 frames; skipped "), std::string::npos)
      << outcome.err;
  EXPECT_TRUE(fs::exists(dir_ / "out.avi"));
  EXPECT_FALSE(TemporaryFilesLeft(dir_));
}

// A file-size limit (SIGXFSZ) once killed the run and left its temporary
// file; now the write fails and the run ends as a failure that says why.
TEST_F(CliTest, AFileSizeLimitEndsTheRunCleanly) {
  if (!fixture::HasProgram("prlimit")) GTEST_SKIP() << "no prlimit";
  const fixture::Bytes clip = Clip("QX62");
  fixture::WriteFile((dir_ / "clip.avi").string(), clip);
  const Outcome outcome = RunCommand({"prlimit", "--fsize=" + std::to_string(clip.size() / 2),
                                      CLIPMILL_CLI, "convert", "0", "clip.avi", "out.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("cannot write 'out.avi': The file is too large"), std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.avi"));
  EXPECT_FALSE(TemporaryFilesLeft(dir_));
}

// An OpenDML clip once showed its first form only: 'info' counted the first
// form's frames next to the length of all of them, and the map stopped.
TEST_F(CliTest, MapAndInfoShowEveryFormOfAnOpenDmlFile) {
  const fixture::ClipSpec spec = fixture::SmallClipSpec(20);
  fixture::WriteFile((dir_ / "odml.avi").string(), fixture::OpenDmlClip(spec, 30000));
  Outcome outcome = Run({"map", "odml.avi", "map.txt"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::string map = fixture::ReadText((dir_ / "map.txt").string());
  EXPECT_NE(map.find("RIFF ('AVIX'"), std::string::npos);
  for (const char* line : {"'indx'", "'ix00'", "'ix01'", "LIST ('odml'", "'dmlh'", " Frame[20]"}) {
    EXPECT_NE(map.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(map.find(" Frame[21]"), std::string::npos);
  outcome = Run({"info", "odml.avi"});
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), "Total   20 Frames (160x96)  Vid + Aud");
  EXPECT_NE(outcome.out.find("Lenght: 0.80 sec"), std::string::npos) << outcome.out;
}

TEST(TerminalCancel, CtrlCTermAndHangUpCountAsEscape) {
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    cli::TerminalCancel progress;
    int key = 0;
    EXPECT_FALSE(progress.TakeKeyUp(&key));
    EXPECT_EQ(progress.endingSignal(), 0);
    std::raise(number);
    ASSERT_TRUE(progress.TakeKeyUp(&key)) << number;
    EXPECT_EQ(key, riff::kVkEscape);
    EXPECT_FALSE(progress.TakeKeyUp(&key));
    // The exit status tells which one ended the run (143 for SIGTERM).
    EXPECT_EQ(progress.endingSignal(), number);
  }
}

}  // namespace

namespace {

// The payloads of the frame chunks of an AVI file, in file order, found by
// their names and sizes (what a test needs of a sound file).
std::vector<fixture::Bytes> FramePayloads(const fixture::Bytes& bytes) {
  std::vector<fixture::Bytes> frames;
  for (size_t at = 0; at + 8 <= bytes.size(); ++at) {
    if (bytes[at] != '0' || bytes[at + 1] != '0' || bytes[at + 2] != 'd' || bytes[at + 3] != 'c') {
      continue;
    }
    const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                          static_cast<uint32_t>(bytes[at + 7]) << 24;
    if (size < 2 || at + 8 + size > bytes.size() || bytes[at + 8] != 0xFF ||
        bytes[at + 9] != 0xD8) {
      continue;
    }
    frames.emplace_back(bytes.begin() + static_cast<long>(at) + 8,
                        bytes.begin() + static_cast<long>(at + 8 + size));
    at += 7 + size;
  }
  return frames;
}

fixture::Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return fixture::Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A capture that died before its sizes were fixed, one with a lost block and
// one with garbage between its chunks: check says what is wrong, repair keeps
// every frame it can find byte for byte, and the check of the repair is sound.
TEST_F(CliTest, CheckJudgesAndRepairRescuesDamagedCaptures) {
  fixture::ClipSpec spec = fixture::SmallClipSpec(12);
  const fixture::Bytes good = fixture::Serialize(fixture::MotionJpegClip(spec));
  fixture::WriteFile((dir_ / "good.avi").string(), good);
  Outcome outcome = Run({"check", "good.avi"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "'good.avi': sound, 12 frames\n");

  struct Case {
    fixture::DamageKind kind;
    std::string checkLine;  // the start of check's line
    size_t framesKept;
  };
  const Case cases[] = {
      {fixture::DamageKind::kUnpatchedZero,
       "'x.avi': damaged: found 12 of 12 frames; size fields wrong: 2; the headers claim 0 frames",
       12},
      {fixture::DamageKind::kGarbageBetweenChunks,
       "'x.avi': damaged: found 12 of 12 frames; skipped 1000 bytes at byte ", 12},
      {fixture::DamageKind::kWrongFrameSize,
       "'x.avi': damaged: found 12 of 12 frames; size fields wrong: 1", 12},
  };
  const std::vector<fixture::Bytes> goodFrames = FramePayloads(good);
  ASSERT_EQ(goodFrames.size(), 12u);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(fixture::DamageName(c.kind)));
    fixture::WriteFile((dir_ / "x.avi").string(), fixture::Damage(good, c.kind));
    outcome = Run({"check", "--verbose", "x.avi", "good.avi"});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.out.rfind(c.checkLine, 0), 0u) << outcome.out;
    EXPECT_NE(outcome.out.find("'good.avi': sound, 12 frames\n"), std::string::npos);

    outcome = Run({"repair", "x.avi", "repaired.avi"});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("'x.avi': recovered " + std::to_string(c.framesKept) + " of "),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(FramePayloads(ReadBytes(dir_ / "repaired.avi")), goodFrames);
    outcome = Run({"check", "repaired.avi"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.out;
    EXPECT_EQ(outcome.out, "'repaired.avi': sound, 12 frames\n");
  }

  // In place, the input is replaced only by its complete repair.
  fixture::WriteFile((dir_ / "x.avi").string(),
                     fixture::Damage(good, fixture::DamageKind::kUnpatchedStale));
  outcome = Run({"repair", "--in-place", "x.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_EQ(Run({"check", "x.avi"}).exitCode, 0);
  EXPECT_FALSE(TemporaryFilesLeft(dir_));

  // A file cut inside its headers holds nothing to keep.
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(good, 200));
  outcome = Run({"repair", "cut.avi", "none.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("'cut.avi' holds no frames; nothing was written"), std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(dir_ / "none.avi"));
}
