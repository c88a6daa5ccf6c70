#include "convert/conversion_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "convert/clip_checker.h"
#include "fixture/clip.h"
#include "fixture/riff_builder.h"
#include "fixture/shell.h"
#include "fixture/test_support.h"
#include "platform/error_text.h"
#include "platform/storage/output_file.h"

namespace convert {
namespace {

namespace fs = std::filesystem;

// Answers every question with `answer`, keeps the questions it was asked.
class RecordingHost : public JobHost {
 public:
  bool answer = true;
  std::vector<std::string> asked;
  const char* LoadString(int id) override {
    switch (id) {
      case 220:
        return "File: %s has not QX62 format.";
      case 221:
        return "File: %s has not QX63 format.";
      case 222:
        return "Cannot open: %s for writing.";
      case 223:
        return "File: %s has no MJPG Video.";
      case 224:
        return " Should I convert it ?";
      default:
        return nullptr;
    }
  }
  bool AskYesNo(const std::string& text) override {
    asked.push_back(text);
    return answer;
  }
};

class ConversionJobTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fixture::FreshTestFolder("job");
    fixture::ClipSpec spec;
    spec.frames = 4;
    spec.comment = "QX62";
    clip_ = fixture::Serialize(fixture::MotionJpegClip(spec));
    fixture::WriteFile(Path("clip.avi"), clip_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  bool TemporaryFilesLeft() const {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().starts_with(".clipmill-")) return true;
    }
    return false;
  }

  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  fs::path dir_;
  fixture::Bytes clip_;
  RecordingHost host_;
  fixture::ScriptedProgress progress_;
};

// The front ends find modes by number or name, and only the six there are.
TEST(ModeTable, NumbersAndNamesFindTheirModes) {
  for (const ModeInfo& mode : kModes) {
    EXPECT_EQ(FindMode(mode.name), &mode);
    EXPECT_EQ(FindMode(std::to_string(mode.number())), &mode);
    EXPECT_EQ(ModeByNumber(mode.number()), &mode);
    EXPECT_EQ(ModeWritesText(mode.number()), mode.flavourName == nullptr);
  }
  for (const char* text : {"6", "-1", "05", "", "AVI-TO-TXT", "avi-to-txt "}) {
    EXPECT_EQ(FindMode(text), nullptr) << text;
  }
  EXPECT_EQ(ModeByNumber(kModeCount), nullptr);
  EXPECT_FALSE(ModeWritesText(-1));
  EXPECT_TRUE(TextMode().writesText);
}

// A capture still being written once lost every byte appended during an
// in-place conversion: the output was renamed over the grown input.
TEST_F(ConversionJobTest, InPlaceLeavesAnInputThatChangedDuringTheRun) {
  bool appended = false;
  progress_.onPosition = [&] {
    if (appended) return;
    std::ofstream(Path("clip.avi"), std::ios::binary | std::ios::app) << "more frames";
    appended = true;
  };
  ConversionJob job(&host_, &progress_);
  const JobResult changed = job.ExecuteInPlace(Path("clip.avi"), 0);
  EXPECT_EQ(changed.verdict, Verdict::kFailed);
  EXPECT_EQ(changed.failure, JobFailure::kInputChanged);
  EXPECT_EQ(fs::file_size(Path("clip.avi")), clip_.size() + 11);
  EXPECT_FALSE(TemporaryFilesLeft());

  // Unchanged, the same run replaces the input.
  fixture::WriteFile(Path("clip.avi"), clip_);
  progress_.onPosition = nullptr;
  EXPECT_EQ(job.ExecuteInPlace(Path("clip.avi"), 0).verdict, Verdict::kConverted);
  EXPECT_NE(fs::file_size(Path("clip.avi")), clip_.size());
}

// The map was written straight into OUTPUT, so a kill or a full disk left a
// partial map in place of the old file.
TEST_F(ConversionJobTest, TheMapReplacesAnOldFileOnlyWhenComplete) {
  WriteText(Path("map.txt"), "old map");
  bool oldMapStayedDuringTheRun = true;
  progress_.onPosition = [&] {
    oldMapStayedDuringTheRun &= fixture::ReadText(Path("map.txt")) == "old map";
  };
  progress_.cancel = true;
  ConversionJob job(&host_, &progress_);
  EXPECT_EQ(job.Execute(Path("clip.avi"), Path("map.txt"), 5).verdict, Verdict::kCancelled);
  EXPECT_EQ(fixture::ReadText(Path("map.txt")), "old map");

  progress_.cancel = false;
  EXPECT_EQ(job.Execute(Path("clip.avi"), Path("map.txt"), 5).verdict, Verdict::kConverted);
  EXPECT_TRUE(oldMapStayedDuringTheRun);
  EXPECT_TRUE(fixture::ReadText(Path("map.txt")).ends_with("End of File\r\n"));
  EXPECT_FALSE(TemporaryFilesLeft());
}

// Kept outputs: one there when the run starts is not even read for; one
// that another program writes while the run goes on is not replaced at its
// end, by a conversion or a map (the output was checked only before the run,
// and the rename replaced what appeared meanwhile).
TEST_F(ConversionJobTest, AnOutputToKeepIsKeptWhenItAppearsDuringTheRun) {
  for (const int mode : {0, 5}) {
    const std::string out = Path("out" + std::to_string(mode));
    fs::remove(out);
    progress_.onPosition = [&] {
      if (!fs::exists(out)) WriteText(out, "theirs");
    };
    ConversionJob job(&host_, &progress_);
    job.KeepExistingOutput();
    EXPECT_EQ(job.Execute(Path("clip.avi"), out, mode).verdict, Verdict::kSkipped);
    EXPECT_EQ(fixture::ReadText(out), "theirs");
    EXPECT_FALSE(TemporaryFilesLeft());

    bool walked = false;
    progress_.onPosition = [&] { walked = true; };
    EXPECT_EQ(job.Execute(Path("clip.avi"), out, mode).verdict, Verdict::kSkipped);
    EXPECT_FALSE(walked);
    fs::remove(out);
    EXPECT_EQ(job.Execute(Path("clip.avi"), out, mode).verdict, Verdict::kConverted);
  }
}

TEST_F(ConversionJobTest, DestinationsThatAreNotPlainFiles) {
  // A folder is refused before any work.
  fs::create_directory(Path("folder.avi"));
  ConversionJob job(&host_, &progress_);
  const JobResult folder = job.Execute(Path("clip.avi"), Path("folder.avi"), 0);
  EXPECT_EQ(folder.verdict, Verdict::kFailed);
  EXPECT_EQ(folder.failure, JobFailure::kUnusableDestination);
  EXPECT_EQ(folder.error, EISDIR);
  EXPECT_TRUE(host_.asked.empty()) << "refused before the input was classified";

  // A conversion needs a file it can go back in; a FIFO is refused and stays.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  const JobResult pipe = job.Execute(Path("clip.avi"), Path("pipe"), 0);
  EXPECT_EQ(pipe.failure, JobFailure::kUnusableDestination);
  EXPECT_EQ(pipe.error, platform::kErrorNotRegularFile);
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));

  // The map streams into it.
  std::string received;
  std::thread reader([&] { received = fixture::ReadText(Path("pipe")); });
  EXPECT_EQ(job.Execute(Path("clip.avi"), Path("pipe"), 5).verdict, Verdict::kConverted);
  reader.join();
  EXPECT_TRUE(received.ends_with("End of File\r\n"));
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));

  // A symbolic link stays a link; its target receives the output.
  fs::create_directory(Path("elsewhere"));
  WriteText(Path("elsewhere/target.avi"), "old");
  fs::create_symlink(Path("elsewhere/target.avi"), Path("link.avi"));
  EXPECT_EQ(job.Execute(Path("clip.avi"), Path("link.avi"), 0).verdict, Verdict::kConverted);
  EXPECT_TRUE(fs::is_symlink(Path("link.avi")));
  EXPECT_GT(fs::file_size(Path("elsewhere/target.avi")), clip_.size());
  EXPECT_FALSE(TemporaryFilesLeft());
}

// What the job does with each kind of input in each mode: whether it refuses,
// asks, or writes, and what it shows on the way.
TEST_F(ConversionJobTest, EachInputAndModeEndsAsTheChecksSay) {
  auto clip = [](const std::string& comment, const std::string& handler) {
    fixture::ClipSpec spec;
    spec.frames = 2;
    spec.comment = comment;
    spec.handler = handler;
    return fixture::Serialize(fixture::MotionJpegClip(spec));
  };
  fixture::WriteFile(Path("board.avi"), clip("QX62", "MJPG"));
  fixture::WriteFile(Path("standard.avi"), clip("QX63", "MJPG"));
  fixture::WriteFile(Path("plain.avi"), clip("", "MJPG"));
  fixture::WriteFile(Path("jpeg.avi"), clip("QX62", "JPEG"));
  fixture::WriteFile(Path("sound.wav"), fixture::Serialize(fixture::WaveFile(2, 22050, 16, 0.1)));
  fixture::WriteFile(Path("notes.txt"), fixture::Bytes(100, 'x'));
  // Cut inside its headers before the stream headers say what it holds.
  const fixture::Bytes board = clip("QX62", "MJPG");
  fixture::WriteFile(Path("cut.avi"), fixture::Bytes(board.begin(), board.begin() + 100));

  struct Case {
    const char* input;
    int mode;
    bool answer;
    Verdict verdict;
    JobFailure failure;
    size_t asked;  // questions
    bool written;
  };
  using O = Verdict;
  using F = JobFailure;
  const Case cases[] = {
      {"board.avi", 0, true, O::kConverted, F::kNone, 0, true},
      {"plain.avi", 1, true, O::kConverted, F::kNone, 0, true},
      {"standard.avi", 0, true, O::kConverted, F::kNone, 1, true},   // asked: not QX62
      {"standard.avi", 1, false, O::kDeclined, F::kNone, 1, false},  // ... and declined
      {"jpeg.avi", 0, true, O::kRefused, F::kNoMotionJpeg, 0, false},
      {"sound.wav", 1, true, O::kRefused, F::kNoMotionJpeg, 0, false},
      {"notes.txt", 0, true, O::kRefused, F::kNoMotionJpeg, 0, false},
      {"board.avi", 2, true, O::kRefused, F::kAlreadyBoardFlavour, 0, false},
      {"board.avi", 3, true, O::kRefused, F::kAlreadyBoardFlavour, 0, false},
      {"standard.avi", 2, true, O::kConverted, F::kNone, 0, true},
      {"plain.avi", 3, true, O::kConverted, F::kNone, 1, true},   // asked: not QX63
      {"plain.avi", 2, false, O::kDeclined, F::kNone, 1, false},  // ... and declined
      {"jpeg.avi", 3, true, O::kRefused, F::kNoMotionJpeg, 0, false},
      {"board.avi", 4, true, O::kConverted, F::kNone, 0, true},
      {"standard.avi", 4, false, O::kConverted, F::kNone, 0, true},
      {"jpeg.avi", 4, true, O::kRefused, F::kNoMotionJpeg, 0, false},
      {"board.avi", 5, true, O::kConverted, F::kNone, 0, true},
      {"sound.wav", 5, true, O::kConverted, F::kNone, 0, true},
      {"notes.txt", 5, true, O::kRefused, F::kNotReadable, 0, false},
      {"cut.avi", 0, true, O::kFailed, F::kNoFrames, 0, false},
      {"cut.avi", 2, true, O::kFailed, F::kNoFrames, 0, false},
      {"cut.avi", 4, true, O::kFailed, F::kNoFrames, 0, false},
      {"missing.avi", 0, true, O::kFailed, F::kCannotOpenInput, 0, false},
      {"missing.avi", 5, true, O::kFailed, F::kCannotOpenInput, 0, false},
      {"board.avi", 7, true, O::kRefused, F::kNone, 0, false},  // 6 is the repair
      {"board.avi", -1, true, O::kRefused, F::kNone, 0, false},
  };
  for (const Case& c : cases) {
    const std::string output = Path("out");
    fs::remove(output);
    RecordingHost host;
    host.answer = c.answer;
    ConversionJob job(&host, &progress_);
    const JobResult result = job.Execute(Path(c.input), output, c.mode);
    const std::string what = std::string(c.input) + " in mode " + std::to_string(c.mode);
    EXPECT_EQ(result.verdict, c.verdict) << what;
    EXPECT_EQ(result.failure, c.failure) << what;
    EXPECT_EQ(host.asked.size(), c.asked) << what;
    EXPECT_EQ(fs::exists(output), c.written) << what;
    EXPECT_EQ(result.written(), c.written) << what;
    EXPECT_EQ(result.error, c.failure == F::kCannotOpenInput ? ENOENT : 0) << what;
    EXPECT_FALSE(TemporaryFilesLeft()) << what;
  }
}

// An OUTPUT that reached the input by another spelling or a link replaced the
// input with its conversion (with mode 4, every frame lost a field). Only an
// in-place run replaces its input, and a map never does.
TEST_F(ConversionJobTest, AnInputIsReplacedOnlyWhenThatWasAsked) {
  fs::create_symlink(Path("clip.avi"), Path("link.avi"));
  ASSERT_EQ(link(Path("clip.avi").c_str(), Path("hard.avi").c_str()), 0);
  fs::create_directory(Path("folder"));
  struct Case {
    std::string output;  // empty: in place
    int mode;
    JobFailure failure;
  };
  const std::string dotted = (dir_ / "." / "clip.avi").string();
  const Case cases[] = {
      {dotted, 4, JobFailure::kOutputIsInput},
      {Path("link.avi"), 0, JobFailure::kOutputIsInput},
      {Path("hard.avi"), 0, JobFailure::kOutputIsInput},
      {Path("hard.avi"), 6, JobFailure::kOutputIsInput},  // the repair
      {dotted, 5, JobFailure::kMapOverInput},
      {"", 5, JobFailure::kMapOverInput},
  };
  for (const Case& c : cases) {
    int positions = 0;
    progress_.onPosition = [&] { ++positions; };
    ConversionJob job(&host_, &progress_);
    const JobResult result = c.output.empty() ? job.ExecuteInPlace(Path("clip.avi"), c.mode)
                                              : job.Execute(Path("clip.avi"), c.output, c.mode);
    const std::string what = c.output + " in mode " + std::to_string(c.mode);
    EXPECT_EQ(result.verdict, Verdict::kRefused) << what;
    EXPECT_EQ(result.failure, c.failure) << what;
    EXPECT_EQ(positions, 0) << what << ": refused before anything was read";
    EXPECT_EQ(fixture::ReadText(Path("clip.avi")), std::string(clip_.begin(), clip_.end())) << what;
    EXPECT_FALSE(TemporaryFilesLeft()) << what;
  }
  // A folder is no input.
  ConversionJob job(&host_, &progress_);
  const JobResult folder = job.Execute(Path("folder"), Path("out.avi"), 0);
  EXPECT_EQ(folder.failure, JobFailure::kCannotOpenInput);
  EXPECT_EQ(folder.error, EISDIR);
  EXPECT_EQ(InputError(Path("folder")), EISDIR);
  EXPECT_EQ(InputError(Path("clip.avi")), 0);
}

// Found by fuzzing: a clip whose first movie list sat inside a list of
// another type, in the second of several forms. The end of that movie list
// was kept open for the later forms, so the end of the list around it closed
// the movie list instead, and every later chunk went into the outer list,
// where no reader looks: the repair said it kept 3 frames, and the check of
// its output found none.
TEST_F(ConversionJobTest, AMovieListInsideAnotherListIsCopiedAsAnyList) {
  const std::string input =
      std::string(CLIPMILL_SOURCE_DIR) + "/convert/testdata/movie-list-inside-another-list.avi";
  ConversionJob job(&host_, &progress_);
  const JobResult result = job.Execute(input, Path("repaired.avi"), kRepairMode.number());
  ASSERT_EQ(result.verdict, Verdict::kRecovered);
  ClipChecker checker(nullptr);
  const ClipCheck check = checker.Check(Path("repaired.avi"));
  EXPECT_TRUE(check.isRiff);
  EXPECT_FALSE(check.recovery.StructureDamaged());
  EXPECT_EQ(check.indexWrong, 0);
  EXPECT_GE(check.recovery.framesFound, result.recovery.framesFound);
  EXPECT_GT(result.recovery.framesFound, 0);
}

// Replacing a file keeps its permission bits.
TEST_F(ConversionJobTest, AReplacedFileKeepsItsPermissions) {
  fixture::WriteFile(Path("out.avi"), {1, 2, 3});
  ASSERT_EQ(chmod(Path("out.avi").c_str(), 0640), 0);
  ConversionJob job(&host_, &progress_);
  EXPECT_EQ(job.Execute(Path("clip.avi"), Path("out.avi"), 0).verdict, Verdict::kConverted);
  struct stat st {};
  ASSERT_EQ(stat(Path("out.avi").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Converting in place replaces the file behind the name with what was read
// from it: the permission bits stay, and a symbolic link stays a link while
// its target (in another folder) is replaced, with nothing left beside either.
TEST_F(ConversionJobTest, InPlaceReplacesTheFileBehindTheNameKeepingItsMode) {
  fs::create_directory(Path("store"));
  fixture::WriteFile(Path("store/clip.avi"), clip_);
  fs::create_symlink(Path("store/clip.avi"), Path("link.avi"));
  const struct {
    const char* name;
    bool throughLink;
  } names[] = {{"clip.avi", false}, {"link.avi", true}};
  ConversionJob job(&host_, &progress_);
  for (const auto& name : names) {
    const std::string file = Path(name.throughLink ? "store/clip.avi" : name.name);
    for (const mode_t mode : {0640, 0600, 0664, 0755}) {
      SCOPED_TRACE(std::string(name.name) + " " + std::to_string(mode));
      fixture::WriteFile(file, clip_);
      ASSERT_EQ(chmod(file.c_str(), mode), 0);
      EXPECT_EQ(job.ExecuteInPlace(Path(name.name), 0).verdict, Verdict::kConverted);
      EXPECT_NE(fs::file_size(file), clip_.size());
      struct stat st {};
      ASSERT_EQ(stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      EXPECT_TRUE(fs::is_symlink(Path("link.avi")));
      EXPECT_FALSE(TemporaryFilesLeft());
      EXPECT_EQ(std::distance(fs::directory_iterator(Path("store")), fs::directory_iterator()), 1);
    }
  }
}

// What cannot be converted in place is refused without a trace: nothing is
// created, and an existing file stays as it was.
TEST_F(ConversionJobTest, InPlaceRefusalsLeaveEverythingAsItWas) {
  fs::create_directory(Path("folder.avi"));
  fs::create_symlink(Path("gone.avi"), Path("dangling.avi"));
  fs::create_directory(Path("closed"));
  fixture::WriteFile(Path("closed/clip.avi"), clip_);
  const bool privileged = geteuid() == 0;
  if (!privileged) {
    ASSERT_EQ(chmod(Path("closed").c_str(), 0500), 0);  // takes no new file
  }
  const struct {
    std::string name;
    JobFailure failure;
    int error;
  } cases[] = {
      {Path("missing.avi"), JobFailure::kCannotOpenInput, ENOENT},
      {Path("dangling.avi"), JobFailure::kCannotOpenInput, ENOENT},
      {Path("folder.avi"), JobFailure::kCannotOpenInput, EISDIR},
      {"", JobFailure::kCannotOpenInput, ENOENT},
      {Path("closed/clip.avi"), JobFailure::kCannotCreateOutput, EACCES},
  };
  ConversionJob job(&host_, &progress_);
  for (const auto& c : cases) {
    if (privileged && c.error == EACCES) continue;  // a privileged user writes any folder
    SCOPED_TRACE(c.name);
    const JobResult result = job.ExecuteInPlace(c.name, 0);
    EXPECT_EQ(result.verdict, Verdict::kFailed);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.error, c.error);
  }
  chmod(Path("closed").c_str(), 0700);
  EXPECT_EQ(fixture::ReadText(Path("closed/clip.avi")), std::string(clip_.begin(), clip_.end()));
  EXPECT_FALSE(fs::exists(Path("missing.avi")));
  EXPECT_FALSE(fs::exists(Path("gone.avi")));
  EXPECT_TRUE(fs::is_symlink(Path("dangling.avi")));
  EXPECT_TRUE(fs::is_empty(Path("folder.avi")));
  EXPECT_FALSE(TemporaryFilesLeft());
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("closed")), fs::directory_iterator()), 1);
}

// A run killed outright leaves its temporary file; the next run into the
// same folder removes it (which files the cleaner may take is the output
// file's own test).
TEST_F(ConversionJobTest, TheNextRunRemovesALeftover) {
  const std::string leftover = Path(platform::OutputFile::TemporaryPrefix(1) + "abc.part");
  WriteText(leftover, "left by a killed run");
  ConversionJob job(&host_, &progress_);
  EXPECT_EQ(job.Execute(Path("clip.avi"), Path("out.avi"), 0).verdict, Verdict::kConverted);
  EXPECT_FALSE(fs::exists(leftover));
}

// An existing file that its user may not write is refused, not replaced
// through the folder's permission.
TEST_F(ConversionJobTest, AFileTheUserMayNotWriteIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  ASSERT_EQ(chmod(Path("clip.avi").c_str(), 0444), 0);
  ConversionJob job(&host_, &progress_);
  const JobResult result = job.ExecuteInPlace(Path("clip.avi"), 0);
  EXPECT_EQ(result.verdict, Verdict::kFailed);
  EXPECT_EQ(result.error, EACCES);
  EXPECT_EQ(fs::file_size(Path("clip.avi")), clip_.size());
  EXPECT_TRUE(host_.asked.empty()) << "refused before the input was read";
}

}  // namespace
}  // namespace convert
