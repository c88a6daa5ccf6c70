/*
 * Tests the batch form of the command-line program by running the built program on clips and wave
 * files written into a fresh folder for each test, then reading its exit code, its standard error
 * and the files it left. Most runs go through fixture::RunInFolder without a terminal. The signal
 * test starts the program with posix_spawn so it can send SIGTERM while conversions run.
 * RunOnTerminal runs it under a pseudo-terminal so questions can be answered as typed. The last
 * test drives BatchProgress and FileProgress directly, without the program.
 */
#include "cli/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/batch_progress.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"

// Needed by posix_spawn below, so the child starts with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using fixture::Outcome;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each test gets its own folder from FreshTestFolder("batch"), and TearDown removes it with
// everything the program wrote into it, so cases never see each other's outputs.
class BatchTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = fixture::FreshTestFolder("batch"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs clipmill-cli with `args` in the test's folder, without a terminal.
  Outcome Run(const std::vector<std::string>& args) {
    // The program's path comes first and the arguments follow unchanged, so each case spells out
    // the whole command line.
    std::vector<std::string> command = {CLIPMILL_CLI};
    command.insert(command.end(), args.begin(), args.end());
    return fixture::RunInFolder(dir_, command);
  }

  void Write(const std::string& name, const fixture::Bytes& bytes) {
    // Parent folders are made first so names such as "in/board1.avi" or "a/clip.avi" can be
    // written without preparing the folders.
    fs::create_directories((dir_ / name).parent_path());
    fixture::WriteFile((dir_ / name).string(), bytes);
  }

  std::string Read(const std::string& name) { return fixture::ReadText((dir_ / name).string()); }

  // The names in folder `name`, sorted.
  std::vector<std::string> Listing(const std::string& name) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / name)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so the names are sorted before they are compared
    // with the sorted lists the cases expect.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// The comment decides how a clip is judged in these tests: a "QX62" clip is converted without a
// question, while a "QX63" one raises the "has not QX62 format" question. The number of frames
// sets its size, as in the six-frame clip cut short further down.
fixture::Bytes Clip(const std::string& comment, int frames = 3) {
  fixture::ClipSpec spec;
  spec.frames = frames;
  spec.audio = true;
  spec.comment = comment;
  spec.distinctFrames = 2;
  return fixture::Serialize(fixture::MotionJpegClip(spec));
}

// Every file of a batch is judged on its own: the refused, declined and
// failed ones get a line with the cause, the good ones are converted as the
// single form converts them, whatever the number of jobs.
TEST_F(BatchTest, EachFileIsJudgedOnItsOwn) {
  Write("in/board1.avi", Clip("QX62"));
  Write("in/board2.avi", Clip("QX62", 5));
  Write("in/standard.avi", Clip("QX63"));
  // One hundred bytes of 'x' have no Motion-JPEG video, so this input is refused with that cause.
  Write("in/notes.avi", fixture::Bytes(100, 'x'));
  Write("in/sound.wav", fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.1)));
  Write("out/board2.avi", fixture::Bytes(10, 'o'));  // replaced, as the single form does
  const fixture::Bytes cut = Clip("QX62", 6);
  // Only the first two thirds of a six-frame clip are kept; the cases expect 5 of the 6 frames
  // recovered and a note that the file ends early.
  Write("in/cut.avi", fixture::Cut(cut, cut.size() * 2 / 3));
  // These single-form outputs are the reference that every batch case must match byte for byte
  // further down.
  ASSERT_EQ(Run({"convert", "0", "in/board1.avi", "single1.avi"}).exitCode, 0);
  ASSERT_EQ(Run({"convert", "0", "in/board2.avi", "single2.avi"}).exitCode, 0);
  // An empty folder that the map runs at the end write into, so their listing shows only what the
  // map produced.
  fs::create_directories(dir_ / "empty");

  // "in/missing.avi" is never written, so every case has a file that cannot be opened, and every
  // summary counts six files.
  const std::vector<std::string> inputs = {"in/board1.avi",  "in/standard.avi", "in/notes.avi",
                                           "in/missing.avi", "in/board2.avi",   "in/cut.avi"};
  struct Case {
    std::vector<std::string> options;
    int exitCode;
    std::vector<std::string> lines;  // each on a line of its own, in any order
    std::vector<std::string> outputs;
  };
  // With --no and one job the QX63 file is declined; --yes with three jobs converts it too ("3 of
  // 6"). With no answer and no terminal it is declined. With GER the same lines come out in
  // German. Each case still exits with 1 because some files are not converted in full.
  const Case cases[] = {
      {{"--no", "--jobs", "1"},
       1,
       {"] converted 'in/board1.avi' -> 'out/board1.avi'\n",
        "] not converted 'in/standard.avi': File: in/standard.avi has not QX62 format. Should I "
        "convert it ? no; nothing was written\n",
        "] not converted 'in/notes.avi': 'in/notes.avi' has no Motion-JPEG video; nothing was "
        "written\n",
        "] not converted 'in/missing.avi': cannot open 'in/missing.avi': No such file or "
        "folder\n",
        "] converted 'in/board2.avi' -> 'out/board2.avi'\n",
        // The frame the end cuts off is kept with what is there.
        "] recovered 'in/cut.avi' -> 'out/cut.avi': recovered 5 of 6 frames; damaged pictures "
        "kept as they are: 1; frame counts rebuilt (the headers said 6); the file ends early, "
        "at byte ",
        "clipmill-cli: 2 of 6 files converted, 1 recovered (frames lost or pictures damaged); "
        "not converted in full: 'in/standard.avi', "
        "'in/notes.avi', 'in/missing.avi', 'in/cut.avi'\n"},
       {"board1.avi", "board2.avi", "cut.avi"}},
      {{"--yes", "--jobs=3"},
       1,
       {"] converted 'in/standard.avi' -> 'out/standard.avi'\n", "3 of 6 files converted"},
       {"board1.avi", "board2.avi", "cut.avi", "standard.avi"}},
      // Without an answer and without a terminal, a question is answered No.
      {{},
       1,
       {"Should I convert it ? no (no terminal to ask; --yes answers yes); nothing was written"},
       {"board1.avi", "board2.avi", "cut.avi"}},
      {{"--lang", "GER", "--no"},
       1,
       {"] 'in/standard.avi' nicht konvertiert: Die Datei: in/standard.avi hat nicht das QX62 "
        "Format.",
        "2 von 6 Dateien konvertiert, 1 gerettet (Bilder verloren oder beschädigt); nicht "
        "vollständig konvertiert: "},
       {"board1.avi", "board2.avi", "cut.avi"}},
  };
  for (const Case& c : cases) {
    // The output folder is rebuilt for each case, and the stale "board2.avi" is put back, so every
    // case shows again that an existing output is replaced.
    fs::remove_all(dir_ / "out");
    Write("out/board2.avi", fixture::Bytes(10, 'o'));
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The arguments go in this order: the case's options, then "0" and the output folder, then the
    // six inputs.
    args.insert(args.end(), {"0", "--output-dir", "out"});
    args.insert(args.end(), inputs.begin(), inputs.end());
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    for (const std::string& line : c.lines) EXPECT_TRUE(Contains(outcome.err, line)) << outcome.err;
    // One line per file and one that counts them.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 7) << outcome.err;
    EXPECT_EQ(Listing("out"), c.outputs) << outcome.err;
    // Whatever the answer or the number of jobs, the good files must come out exactly as the
    // single form made them.
    EXPECT_EQ(Read("out/board1.avi"), Read("single1.avi"));
    EXPECT_EQ(Read("out/board2.avi"), Read("single2.avi"));
  }

  // In place, and the text map into a folder under the inputs' names.
  fs::copy_file(dir_ / "in/board1.avi", dir_ / "copy1.avi");
  fs::copy_file(dir_ / "in/board2.avi", dir_ / "copy2.avi");
  // This run spells the conversion "qx62-to-avi", but its outputs are compared with the files made
  // with "0".
  Outcome outcome = Run({"convert", "qx62-to-avi", "--in-place", "copy1.avi", "copy2.avi"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "] converted 'copy2.avi' in place\n")) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "clipmill-cli: 2 of 2 files converted\n")) << outcome.err;
  EXPECT_EQ(Read("copy1.avi"), Read("single1.avi"));
  EXPECT_EQ(Read("copy2.avi"), Read("single2.avi"));

  // A failing input ("notes.avi", not an AVI) does not stop the map of the others. Each map is
  // named after its input with ".txt", as the listing of "board1.txt" and "sound.txt" shows.
  outcome = Run({"map", "--output-dir", "empty", "in/board1.avi", "in/sound.wav", "in/notes.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "] not mapped 'in/notes.avi': 'in/notes.avi' is not an AVI"))
      << outcome.err;
  EXPECT_EQ(Listing("empty"), (std::vector<std::string>{"board1.txt", "sound.txt"}));
  ASSERT_EQ(Run({"map", "in/board1.avi", "map.txt"}).exitCode, 0);
  // A map made in a batch must equal the one the single form writes.
  EXPECT_EQ(Read("empty/board1.txt"), Read("map.txt"));
  outcome = Run({"convert", "5", "--output-dir", "empty", "in/cut.avi"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;  // converted short
  // The run counts as failed, yet the ".txt" output of the short conversion is still left in the
  // folder.
  EXPECT_TRUE(fs::exists(dir_ / "empty/cut.txt"));
}

// An input in the output folder would be replaced by its own output: that
// file is refused, the others go on; a folder that is not there stops all.
TEST_F(BatchTest, AnInputThatWouldBeItsOwnOutputIsRefused) {
  Write("out/clip.avi", Clip("QX62"));
  Write("other.avi", Clip("QX62"));
  const std::string before = Read("out/clip.avi");
  // The trailing slash in "out/" must still be seen as the folder that holds "out/clip.avi".
  Outcome outcome = Run({"convert", "0", "--output-dir", "out/", "out/clip.avi", "other.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.err,
                       "] not converted 'out/clip.avi': cannot write 'out/clip.avi': it is the "
                       "input file itself; --in-place replaces an input, so nothing was read or "
                       "written"))
      << outcome.err;
  // The refused input is checked unchanged, and the other input is still converted.
  EXPECT_EQ(Read("out/clip.avi"), before);
  EXPECT_TRUE(fs::exists(dir_ / "out/other.avi"));

  // A folder that is missing or is a file stops the whole batch before any input is touched.
  outcome = Run({"convert", "0", "--output-dir", "nowhere", "other.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.err,
                       "cannot use the output folder 'nowhere': No such file or folder; "
                       "nothing was converted"))
      << outcome.err;
  outcome = Run({"convert", "0", "--output-dir", "other.avi", "out/clip.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(Contains(outcome.err,
                       "cannot use the output folder 'other.avi': It is not a folder; nothing was "
                       "converted"))
      << outcome.err;
}

// Two inputs with one output would race for it: the whole batch is refused
// before anything is written, each pair named.
TEST_F(BatchTest, InputsWithOneOutputAreRefusedBeforeAnythingIsWritten) {
  // The two "clip.avi" files clash on one output name, "clip.avi" and "clip.wav" clash on one map
  // name, and "a/../a/clip.avi" is the same file as "a/clip.avi".
  Write("a/clip.avi", Clip("QX62"));
  Write("b/clip.avi", Clip("QX62"));
  Write("a/first.avi", Clip("QX62"));
  Write("a/clip.wav", fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.1)));
  fs::create_directories(dir_ / "out");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"convert", "0", "--output-dir", "out", "a/first.avi", "a/clip.avi", "b/clip.avi"},
       "'a/clip.avi' and 'b/clip.avi' would both be written to 'out/clip.avi'"},
      {{"map", "--output-dir", "out", "a/first.avi", "a/clip.avi", "a/clip.wav"},
       "'a/clip.avi' and 'a/clip.wav' would both be written to 'out/clip.txt'"},
      {{"convert", "0", "--in-place", "a/first.avi", "a/clip.avi", "a/../a/clip.avi"},
       "'a/clip.avi' and 'a/../a/clip.avi' are the same file; name it once"},
  };
  const std::string before = Read("a/clip.avi");
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.args);
    // Exit code 2, not 1: the clash is refused like a usage error. The empty listing shows that
    // even "a/first.avi", which clashes with nothing, was not converted.
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, "nothing was converted")) << outcome.err;
    EXPECT_TRUE(Listing("out").empty());
    EXPECT_EQ(Read("a/clip.avi"), before);
  }
}

TEST_F(BatchTest, UsageErrorsOfTheNewOptions) {
  Write("clip.avi", Clip("QX62"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"convert", "0", "clip.avi", "a.avi", "b.avi"},
       "several inputs need --output-dir DIR or --in-place"},
      {{"convert", "--jobs", "0", "0", "--output-dir", ".", "clip.avi"},
       "--jobs needs a number from 1 to 256"},
      {{"convert", "--jobs=x", "0", "--output-dir", ".", "clip.avi"}, "--jobs needs a number"},
      {{"convert", "0", "--output-dir"}, "--output-dir needs a folder"},
      {{"convert", "0", "--output-dir", "."}, "--output-dir takes INPUT..."},
      {{"convert", "0", "--in-place", "--output-dir", ".", "clip.avi"},
       "--in-place and --output-dir exclude each other"},
      {{"convert", "5", "--in-place", "clip.avi", "clip.avi"}, "never replaces its input"},
      {{"map", "--in-place", "clip.avi"}, "map takes no --in-place"},
      {{"info", "--output-dir", ".", "clip.avi"}, "it takes no --output-dir"},
  };
  // Every case is refused with exit code 2, and only part of each message is checked.
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
  }
}

TEST_F(BatchTest, InfoShowsEachFileUnderItsName) {
  Write("clip.avi", Clip("QX63"));
  Write("sound.wav", fixture::Serialize(fixture::WaveFile(2, 44100, 16, 0.5)));
  const Outcome one = Run({"info", "sound.wav"});
  // The missing file sits between the two readable ones to show that a failure leaves an empty
  // section and the next file still follows.
  const Outcome outcome = Run({"info", "sound.wav", "missing.avi", "clip.avi"});
  EXPECT_EQ(outcome.exitCode, 1);
  // rfind with position 0 checks that the output starts with this text. The first section must be
  // exactly what "info sound.wav" printed alone, under a "==> name <==" header, and the sections
  // are separated by an empty line.
  EXPECT_EQ(outcome.out.rfind("==> sound.wav <==\n" + one.out +
                                  "\n==> missing.avi <==\n\n==> "
                                  "clip.avi <==\nTotal    3 Frames",
                              0),
            0u)
      << outcome.out;
  EXPECT_TRUE(Contains(outcome.err, "cannot open 'missing.avi'")) << outcome.err;
}

// SIGTERM to a batch: every running conversion stops and leaves nothing, the
// finished files stay and are named, and the status tells the signal.
TEST_F(BatchTest, TermStopsEveryConversionAndNamesTheFinishedFiles) {
  Write("small.avi", Clip("QX62"));
  fixture::ClipSpec spec;
  spec.width = 720;
  // The link targets all share this one large file, so the three large inputs cost the disk space
  // of one.
  spec.frames = 3000;  // about 150 MB: long enough to be caught running
  spec.audio = true;
  spec.comment = "QX62";
  spec.distinctFrames = 4;
  fixture::WriteMotionJpegClip((dir_ / "large1.avi").string(), spec);
  fs::create_hard_link(dir_ / "large1.avi", dir_ / "large2.avi");
  fs::create_hard_link(dir_ / "large1.avi", dir_ / "large3.avi");
  fs::create_directories(dir_ / "out");

  // With two jobs, at least one large file is still running when the small one finishes.
  const std::vector<std::string> args = {CLIPMILL_CLI, "convert",      "--jobs",    "2",
                                         "0",          "--output-dir", "out",       "small.avi",
                                         "large1.avi", "large2.avi",   "large3.avi"};
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null and standard error goes to a file, so the program has no terminal
  // to ask or draw on, and its messages can be read after it ends.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string errName = (dir_ / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errName.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const fs::path home = fs::current_path();
  // posix_spawn starts the child in the caller's current folder, so the test moves into its folder
  // just for the call and moves back at once.
  fs::current_path(dir_);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  fs::current_path(home);
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);

  // The first output appears when the small clip is done.
  for (int i = 0; i < 60000 && !fs::exists(dir_ / "out/small.avi"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 143 is 128 plus the number of SIGTERM (15), the usual status of a process that ended on that
  // signal.
  EXPECT_EQ(WEXITSTATUS(status), 143);
  const std::string err = Read("stderr.txt");
  EXPECT_TRUE(Contains(err, "cancelled; ")) << err;
  // Whatever is in the output folder was finished, whole, and is named.
  const std::vector<std::string> outputs = Listing("out");
  ASSERT_FALSE(outputs.empty());
  // At least the small clip was finished, and not all four files were.
  EXPECT_LT(outputs.size(), 4u);
  for (const std::string& name : outputs) {
    // No name may begin with ".clipmill-", so nothing half written is left in the output folder.
    EXPECT_EQ(name.rfind(".clipmill-", 0), std::string::npos) << name;
    EXPECT_TRUE(Contains(err, "] converted '" + name + "' -> 'out/" + name + "'")) << err;
    // Each finished file must have its own line, and must also be named in the text that follows
    // "cancelled; ".
    EXPECT_TRUE(Contains(err.substr(err.find("cancelled; ")), "'" + name + "'")) << err;
  }
  // The count is taken from the listing, and "small.avi" is named first because it was named first
  // on the command line.
  EXPECT_TRUE(
      Contains(err, std::to_string(outputs.size()) + " of 4 files were finished: 'small.avi'"))
      << err;
}

// Runs `args` on a new terminal in `dir`, answering each question with the
// next of `answers`; returns what the terminal showed and the exit status.
Outcome RunOnTerminal(const fs::path& dir, const std::vector<std::string>& args,
                      std::vector<std::string> answers) {
  int terminal = -1;
  // forkpty gives the child a new pseudo-terminal as its standard input, output and error. The
  // parent gets the other end in `terminal`.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // _exit, not exit or return: the child must not go on into the test runner's code if chdir or
    // execv fails. 127 marks that failure.
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  size_t asked = 0;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    // Gives up after 60 seconds without output, so a program that hangs cannot block the test
    // forever.
    if (poll(&ready, 1, 60000) <= 0) break;
    char bytes[4096];
    const ssize_t n = read(terminal, bytes, sizeof bytes);
    if (n <= 0) break;  // EIO once the program has ended
    shown.append(bytes, static_cast<size_t>(n));
    size_t questions = 0;
    // The count is taken over everything shown so far. A prompt split across two reads is counted
    // once it is complete, and one already answered is not answered again.
    for (size_t at = shown.find("[y/N]"); at != std::string::npos;
         at = shown.find("[y/N]", at + 1)) {
      ++questions;
    }
    // Each new prompt gets the next answer followed by a line break, as if typed. Once the answers
    // run out, later prompts get nothing.
    if (questions > asked && asked < answers.size()) {
      const std::string line = answers[asked++] + "\n";
      if (write(terminal, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    }
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  // Both streams of the child share the terminal, so all of its text is in the out part and err
  // stays empty. -1 stands for a child that did not exit normally.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown, ""};
}

// A question on a terminal was answered No at once (the progress had put the
// terminal into key-by-key mode), and the answer typed went to the shell.
TEST_F(BatchTest, QuestionsOnATerminalWaitForTheAnswerTyped) {
  Write("standard.avi", Clip("QX63"));
  Write("other.avi", Clip("QX63"));
  Outcome outcome =
      RunOnTerminal(dir_, {CLIPMILL_CLI, "convert", "0", "standard.avi", "single.avi"}, {"y"});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.out;
  EXPECT_TRUE(fs::exists(dir_ / "single.avi")) << outcome.out;

  // In a batch, one question at a time.
  fs::create_directories(dir_ / "out");
  // Each question must wait for its own answer. "y" converts the first QX63 clip and "n" declines
  // the second: one output, "1 of 2", exit code 1.
  outcome = RunOnTerminal(
      dir_, {CLIPMILL_CLI, "convert", "0", "--output-dir", "out", "standard.avi", "other.avi"},
      {"y", "n"});
  EXPECT_EQ(outcome.exitCode, 1) << outcome.out;
  EXPECT_EQ(Listing("out").size(), 1u) << outcome.out;
  EXPECT_TRUE(Contains(outcome.out, "1 of 2 files converted")) << outcome.out;
}

// The batch line adds up the files' bytes; a signal cancels every file.
TEST(BatchProgress, AddsUpTheFilesAndHearsTheSignals) {
  // The two sizes total 4,000,000 bytes, which the status line shows as "4.0 MB".
  cli::BatchProgress batch("Converting", {1000000, 3000000});
  cli::FileProgress first(&batch, 0);
  cli::FileProgress second(&batch, 1);
  second.SetRange(0x8000);
  // Position 0x4000 of range 0x8000 is half of the second file: 1,500,000 of its 3,000,000 bytes,
  // so 1.5 of 4.0 MB.
  second.SetPosition(0x4000);
  EXPECT_EQ(batch.StatusLine(), "Converting 0/2 files, 1.5/4.0 MB");
  second.SetPosition(0x9000);  // past the range: the file's size at most
  EXPECT_EQ(batch.StatusLine(), "Converting 0/2 files, 3.0/4.0 MB");
  // Finishing file 0 counts all of its 1,000,000 bytes, though its FileProgress never reported
  // any: 3.0 + 1.0 = 4.0 MB.
  batch.FileFinished(0, "converted 'a.avi' -> 'out/a.avi'");
  EXPECT_EQ(batch.StatusLine(), "Converting 1/2 files, 4.0/4.0 MB");

  int key = 0;
  EXPECT_FALSE(second.TakeKeyUp(&key));
  // The batch hears the ending signals, so raising SIGTERM here does not end the test process. The
  // signal only becomes a cancel once Poll has read it.
  std::raise(SIGTERM);
  batch.Poll();
  EXPECT_TRUE(batch.cancelled());
  // After the cancel, every file's progress reports Escape, whichever file is asked.
  ASSERT_TRUE(first.TakeKeyUp(&key));
  EXPECT_EQ(key, riff::kVkEscape);
  ASSERT_TRUE(second.TakeKeyUp(&key));
  EXPECT_EQ(batch.endingSignal(), SIGTERM);
}

}  // namespace
