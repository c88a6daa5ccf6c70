#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/terminal_cancel.h"
#include "cli/test_json.h"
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
  void SetUp() override {
    dir_ = fixture::FreshTestFolder("cli");
    // English texts in UTF-8, whatever the machine's locale; a test that
    // needs another sets it for its command (RunWithEnvironment).
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
  }

  // Runs clipmill-cli with `args` in the test's folder.
  Outcome Run(const std::vector<std::string>& args) {
    std::vector<std::string> command = {CLIPMILL_CLI};
    command.insert(command.end(), args.begin(), args.end());
    return RunCommand(command);
  }

  // Runs clipmill-cli with `args` in an environment of `variables` only
  // ("LANG=de_DE.UTF-8").
  Outcome RunWithEnvironment(const std::vector<std::string>& variables,
                             const std::vector<std::string>& args) {
    std::vector<std::string> command = {"env", "-i"};
    command.insert(command.end(), variables.begin(), variables.end());
    command.push_back(CLIPMILL_CLI);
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

// The map of a file cut off is written as far as the file goes, and the run
// fails as a conversion of it does: a script sees that the map is not whole.
TEST_F(CliTest, TruncatedInputIsMappedAsFarAsItGoesWithAWarning) {
  const fixture::Bytes whole = fixture::Serialize(fixture::MotionJpegClip({}));
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(whole, whole.size() / 2));
  const Outcome outcome = Run({"map", "cut.avi", "map.txt"});
  EXPECT_EQ(outcome.exitCode, 1);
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
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= uint32_t{bytes[last + 4 + i]} << (8 * i);
  for (int i = 0; i < 4; ++i) bytes[last + 4 + i] = static_cast<uint8_t>(claim >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[4 + i] = 0xF0;  // the form claims as much
  // Cut where the frame really ends, so that no real chunk follows it.
  fixture::WriteFile((dir_ / "huge.avi").string(), fixture::Cut(bytes, last + 8 + size));

  Outcome outcome = Run({"convert", "0", "huge.avi", "out.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("'huge.avi': the frame at byte " + std::to_string(last) +
                             " claims 4026531840 bytes, more than the 64 MiB that any real frame "
                             "holds; nothing was written"),
            std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.avi"));
  EXPECT_FALSE(TemporaryFilesLeft(dir_));

  // With the chunks after it, the frame ends where the next one begins.
  fixture::WriteFile((dir_ / "huge.avi").string(), bytes);
  outcome = Run({"convert", "0", "huge.avi", "out.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("'huge.avi': recovered 3 of 3 frames; size fields rebuilt: "),
            std::string::npos)
      << outcome.err;
  EXPECT_TRUE(fs::exists(dir_ / "out.avi"));
  fs::remove(dir_ / "out.avi");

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

  // Headers lost: read behind those of another clip of the same kind.
  fixture::Bytes lost = good;
  const std::string goodText(good.begin(), good.end());
  std::fill(lost.begin(), lost.begin() + static_cast<std::ptrdiff_t>(goodText.find("movi") + 4), 0);
  fixture::WriteFile((dir_ / "lost.avi").string(), lost);
  outcome = Run({"repair", "--like", "good.avi", "lost.avi", "found.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("'lost.avi': recovered 12 of 12 frames; the reference clip's headers "
                             "read in place of its first "),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(FramePayloads(ReadBytes(dir_ / "found.avi")), goodFrames);
  EXPECT_EQ(Run({"check", "found.avi"}).exitCode, 0);

  // A file cut inside its headers holds nothing to keep.
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(good, 200));
  outcome = Run({"repair", "cut.avi", "none.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("'cut.avi' holds no frames; nothing was written"), std::string::npos)
      << outcome.err;
  EXPECT_FALSE(fs::exists(dir_ / "none.avi"));
}

namespace {

using cli::test::JsonValue;

using cli::test::JsonLines;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each row: a command line, its exit status and a fragment of what it
// prints (standard output, then standard error).
TEST_F(CliTest, OptionsAndExitStatuses) {
  fixture::WriteFile((dir_ / "board.avi").string(), Clip("QX62"));
  fixture::WriteFile((dir_ / "standard.avi").string(), Clip("QX63"));
  fixture::WriteFile((dir_ / "-dash.avi").string(), Clip("QX62"));
  fixture::WriteFile((dir_ / "notes.txt").string(), fixture::Bytes(100, 'x'));
  const fixture::Bytes board = Clip("QX62");
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(board, board.size() * 2 / 3));
  fs::create_directory(dir_ / "maps");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string fragment;
  };
  const Case cases[] = {
      // Usage errors: one line, a pointer to the help, status 2.
      {{}, 2, "clipmill-cli: no command given\nTry 'clipmill-cli --help'.\n"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'\nTry 'clipmill-cli --help'.\n"},
      {{"map", "--bogus", "a", "b"},
       2,
       "unknown option '--bogus'\nTry 'clipmill-cli map --help'.\n"},
      {{"info", "-q", "-v", "board.avi"}, 2, "--quiet and --verbose exclude each other"},
      {{"convert", "0", "board.avi", "-"}, 2, "convert cannot write to standard output ('-')"},
      {{"repair", "board.avi", "-"}, 2, "repair cannot write to standard output ('-')"},
      {{"map", "--json", "board.avi", "-"}, 2, "takes no --json"},
      {{"convert", "0", "--in-place", "--no-clobber", "board.avi"}, 2, "takes no --no-clobber"},
      {{"classify", "--yes", "board.avi"}, 2, "classify reads"},
      {{"convert", "--like", "board.avi", "0", "board.avi", "x.avi"},
       2,
       "--like belongs to repair"},
      {{"repair", "board.avi", "x.avi", "--like"}, 2, "--like needs a reference clip"},
      // A reference that cannot lend its headers stops the command at once.
      {{"repair", "--like", "notes.txt", "board.avi", "x.avi"},
       1,
       "cannot take the headers of 'notes.txt': it is no AVI clip"},
      {{"--lang", "xx", "--help"}, 2, "unknown language 'xx'"},
      // Help and the version.
      {{"--help"}, 0, "  --skip-existing  the same, for batches"},
      {{"--json", "info", "--help"}, 0, "usage: clipmill-cli info [--json]"},
      {{"--version"}, 0, "clipmill-cli"},
      // Options before the command, in any case; "--" ends them.
      {{"--lang", "ger", "info", "missing.avi"}, 1, "kann 'missing.avi' nicht öffnen"},
      {{"--lang=de", "info", "missing.avi"}, 1, "kann 'missing.avi' nicht öffnen"},
      {{"info", "--lang", "Fre", "missing.avi"}, 1, "impossible d'ouvrir 'missing.avi'"},
      {{"classify", "--", "-dash.avi"}, 0, "0x82a9\n"},
      {{"classify", "-dash.avi"}, 2, "unknown option '-dash.avi'"},
      // A file named as an option is reachable: after "--", --help is a name.
      {{"info", "--", "--help"}, 1, "cannot open '--help'"},
      {{"map", "--", "-dash.avi", "-"}, 0, "Map of AVI-File '-dash.avi'"},
      // classify of several files names each; what cannot be read fails.
      {{"classify", "board.avi", "standard.avi"}, 0, "board.avi: 0x82a9\nstandard.avi: 0x82aa\n"},
      {{"classify", "board.avi", "missing.avi"}, 1, "cannot open 'missing.avi'"},
      {{"classify", "notes.txt"}, 0, "0x0000\n"},
      // info of what is no clip fails, and still shows the others.
      {{"info", "notes.txt"}, 1, "'notes.txt' is not an AVI or WAVE file"},
      {{"info", "notes.txt", "board.avi"}, 1, "==> board.avi <==\nTotal    3 Frames"},
      // A cut-off input is mapped to the end it has, with a warning and 1.
      {{"map", "cut.avi", "-"}, 1, "warning: 'cut.avi' ends early"},
      {{"map", "board.avi", "-"}, 0, "---------Map of AVI-File 'board.avi'---------\r\n"},
      // Standard output is no existing file to keep, wherever the shell sent it.
      {{"map", "--no-clobber", "board.avi", "-"}, 0, "Map of AVI-File 'board.avi'"},
      // -q: only errors; -v: the file's line as well.
      {{"map", "-q", "--output-dir", "maps", "board.avi", "standard.avi"}, 0, ""},
      {{"map", "-v", "board.avi", "maps/one.txt"}, 0, "mapped 'board.avi' -> 'maps/one.txt'"},
      {{"check", "-v", "cut.avi"}, 1, "damaged: found"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_TRUE(Contains(outcome.out + outcome.err, c.fragment)) << outcome.out << outcome.err;
    if (c.exitCode == 2) {
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
    }
  }
  // Quiet is quiet when all went well.
  const Outcome quiet = Run({"map", "--quiet", "--output-dir", "maps", "board.avi"});
  EXPECT_EQ(quiet.err, "");
}

TEST_F(CliTest, JsonResultsCarryEveryFigureAndAStableCode) {
  fixture::WriteFile((dir_ / "board.avi").string(), Clip("QX62"));
  fixture::WriteFile((dir_ / "notes.txt").string(), fixture::Bytes(100, 'x'));
  fixture::WriteFile((dir_ / "sound.wav").string(),
                     fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.5)));
  const std::string oddName = "odd\xff\"name\n.avi";
  fixture::WriteFile((dir_ / oddName).string(), Clip("QX63"));

  Outcome outcome = Run({"info", "--json", "board.avi", "sound.wav", "notes.txt", "missing.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  std::vector<JsonValue> lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["command"].text, "info");
  EXPECT_EQ(lines[0]["input"].text, "board.avi");
  EXPECT_EQ(lines[0]["code"].text, "ok");
  EXPECT_EQ(lines[0]["type"].text, "avi");
  EXPECT_EQ(lines[0]["frames"].number, 3);
  EXPECT_EQ(lines[0]["width"].number, 320);
  EXPECT_EQ(lines[0]["height"].number, 480);
  EXPECT_EQ(lines[0]["rate"].number, 25);
  EXPECT_DOUBLE_EQ(lines[0]["seconds"].number, 0.12);
  ASSERT_EQ(lines[0]["streams"].items.size(), 2u);
  EXPECT_EQ(lines[0]["streams"].items[0].text, "video");
  EXPECT_EQ(lines[0]["video"]["handler"].text, "MJPG");
  EXPECT_EQ(lines[0]["audio"]["channels"].number, 2);
  EXPECT_EQ(lines[1]["type"].text, "wave");
  EXPECT_EQ(lines[1]["audio"]["samples_per_second"].number, 44100);
  EXPECT_DOUBLE_EQ(lines[1]["seconds"].number, 0.5);
  EXPECT_EQ(lines[2]["code"].text, "not-avi-or-wave");
  EXPECT_EQ(lines[3]["code"].text, "cannot-open-input");
  EXPECT_EQ(lines[3]["error"].number, ENOENT);
  EXPECT_TRUE(Contains(lines[3]["message"].text, "cannot open 'missing.avi'"));

  // The codes and field names are the same in every language; the message is
  // the language's.
  outcome = Run({"classify", "--json", "--lang", "GER", "board.avi", oddName, "missing.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["classification"].text, "0x82a9");
  EXPECT_EQ(lines[0]["flavour"].text, "qx62");
  EXPECT_EQ(lines[0]["codec"].text, "mjpg");
  EXPECT_EQ(lines[1]["input"].text, "odd\xef\xbf\xbd\"name\n.avi");
  EXPECT_EQ(lines[1]["input_bytes"].text, "6f6464ff226e616d650a2e617669");
  EXPECT_EQ(lines[1]["flavour"].text, "qx63");
  EXPECT_EQ(lines[2]["code"].text, "cannot-open-input");
  EXPECT_TRUE(Contains(lines[2]["message"].text, "nicht öffnen")) << lines[2]["message"].text;

  outcome = Run({"check", "--json", "board.avi"});
  EXPECT_EQ(outcome.exitCode, 0);
  lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["code"].text, "sound");
  EXPECT_TRUE(lines[0]["sound"].boolean);
  EXPECT_EQ(lines[0]["frames_found"].number, 3);
  EXPECT_EQ(lines[0]["skipped"].type, JsonValue::Type::kArray);

  // Conversions: one object per file as it ends, with the cause's code.
  fs::create_directory(dir_ / "out");
  outcome =
      Run({"convert", "--json", "--no", "--output-dir", "out", "0", "board.avi", "notes.txt"});
  EXPECT_EQ(outcome.exitCode, 1);
  lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 2u);
  std::map<std::string, JsonValue> byInput;
  for (const JsonValue& line : lines) byInput[line["input"].text] = line;
  EXPECT_EQ(byInput["board.avi"]["code"].text, "ok");
  EXPECT_EQ(byInput["board.avi"]["result"].text, "done");
  EXPECT_EQ(byInput["board.avi"]["output"].text, "out/board.avi");
  EXPECT_TRUE(byInput["board.avi"]["complete"].boolean);
  EXPECT_EQ(byInput["notes.txt"]["code"].text, "no-motion-jpeg");
  EXPECT_FALSE(byInput["notes.txt"]["written"].boolean);
  EXPECT_EQ(byInput["notes.txt"]["mode"].number, 0);

  const fixture::Bytes board = Clip("QX62");
  fixture::WriteFile((dir_ / "cut.avi").string(), fixture::Cut(board, board.size() * 2 / 3));
  outcome = Run({"convert", "--json", "0", "cut.avi", "out.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["command"].text, "convert");
  EXPECT_EQ(lines[0]["output"].text, "out.avi");
  EXPECT_EQ(lines[0]["result"].text, "cut-off");
  EXPECT_EQ(lines[0]["code"].text, "cut-off");
  EXPECT_TRUE(lines[0]["written"].boolean);
  EXPECT_FALSE(lines[0]["complete"].boolean);
  EXPECT_GT(lines[0]["ended_at"].number, 0);

  outcome = Run({"map", "--json", "board.avi", "map.txt"});
  EXPECT_EQ(outcome.exitCode, 0);
  lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["command"].text, "map");
  EXPECT_EQ(lines[0]["code"].text, "ok");
  EXPECT_TRUE(lines[0]["complete"].boolean);
}

// --no-clobber leaves an existing output as it was and is no failure; a
// batch counts what it skipped.
TEST_F(CliTest, AnExistingOutputIsLeftAloneWhenAsked) {
  fixture::WriteFile((dir_ / "a.avi").string(), Clip("QX62"));
  fixture::WriteFile((dir_ / "b.avi").string(), Clip("QX62"));
  fs::create_directory(dir_ / "out");
  fixture::WriteFile((dir_ / "out" / "a.avi").string(), fixture::Bytes(10, 'k'));
  fixture::WriteFile((dir_ / "kept.avi").string(), fixture::Bytes(10, 'k'));

  Outcome outcome = Run({"convert", "--no-clobber", "0", "a.avi", "kept.avi"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "'kept.avi' exists; left alone")) << outcome.err;
  EXPECT_EQ(fs::file_size(dir_ / "kept.avi"), 10u);

  outcome = Run({"convert", "0", "--skip-existing", "--output-dir", "out", "a.avi", "b.avi"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "skipped 'a.avi': 'out/a.avi' exists")) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "1 of 2 files converted, 1 skipped (the output exists)"))
      << outcome.err;
  EXPECT_EQ(fs::file_size(dir_ / "out" / "a.avi"), 10u);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "b.avi"));

  // Without it, the output is replaced as ever.
  outcome = Run({"convert", "0", "a.avi", "kept.avi"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_GT(fs::file_size(dir_ / "kept.avi"), 10u);

  outcome = Run({"map", "--json", "--no-clobber", "a.avi", "kept.avi"});
  EXPECT_EQ(outcome.exitCode, 0);
  const std::vector<JsonValue> lines = JsonLines(outcome.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["result"].text, "skipped");
  EXPECT_EQ(lines[0]["code"].text, "skipped-existing");
  EXPECT_FALSE(lines[0]["written"].boolean);
}

// The language comes from --lang, else LANGUAGE (unless the locale is C),
// else the locale; the help comes in it; a terminal whose character set is
// not UTF-8 gets its own.
TEST_F(CliTest, TheLanguageAndCharacterSetOfTheEnvironment) {
  struct Case {
    std::vector<std::string> environment;
    std::vector<std::string> args;
    std::string fragment;
  };
  const Case cases[] = {
      {{"LANG=C.UTF-8", "LANGUAGE=de"}, {"info", "missing.avi"}, "nicht öffnen"},
      {{"LANG=C.UTF-8", "LANGUAGE=es:fr:de"}, {"info", "missing.avi"}, "impossible d'ouvrir"},
      {{"LC_ALL=de_DE.UTF-8", "LANGUAGE=en"}, {"info", "missing.avi"}, "cannot open"},
      {{"LANG=C", "LANGUAGE=de"}, {"info", "missing.avi"}, "cannot open"},
      {{"LANG=C.UTF-8", "LANGUAGE=de"}, {"--lang", "eng", "info", "missing.avi"}, "cannot open"},
      // Under an ASCII locale the German text is spelt in ASCII.
      {{"LANG=C"}, {"info", "--lang", "GER", "missing.avi"}, "kann 'missing.avi' nicht oeffnen"},
      {{"LANG=C.UTF-8"}, {"--lang", "GER", "--help"}, "Aufruf: clipmill-cli [OPTIONEN] BEFEHL"},
      {{"LANG=C.UTF-8", "LANGUAGE=fr"}, {"map", "--help"}, "SORTIE '-' écrit le plan"},
      {{"LANG=C.UTF-8"}, {"check", "--lang", "de", "-h"}, "Aufruf: clipmill-cli check"},
      {{"LANG=C"}, {"--lang", "FRE", "--help"}, "afficher le mot de classification"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.back() + " " + c.args.front());
    const Outcome outcome = RunWithEnvironment(c.environment, c.args);
    EXPECT_TRUE(Contains(outcome.out + outcome.err, c.fragment)) << outcome.out << outcome.err;
  }
  // Every command's help, in every language.
  for (const char* language : {"ENG", "GER", "FRE"}) {
    for (const char* command : {"convert", "repair", "map", "check", "classify", "info"}) {
      const Outcome outcome = Run({command, "--lang", language, "--help"});
      EXPECT_EQ(outcome.exitCode, 0);
      EXPECT_TRUE(Contains(outcome.out, std::string("clipmill-cli ") + command))
          << language << " " << outcome.out;
    }
  }
}

}  // namespace
