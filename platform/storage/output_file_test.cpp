#include "platform/storage/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "fixture/test_support.h"
#include "platform/error_text.h"
#include "platform/storage/text_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A process id that is no longer alive.
pid_t GonePid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// The cleaner once judged a run by its process id: a live run in another
// PID namespace (a container sharing the folder) saw the id as free and lost
// its file. A run is judged by the lock it holds on its own file now, and
// only names written exactly as runs write them are touched.
TEST(OutputFile, LeftoversOfKilledRunsGoAndNothingElse) {
  const fs::path dir = fixture::FreshTestFolder("output_file");
  const std::string dead = OutputFile::TemporaryPrefix(GonePid());
  fs::create_directory(dir / "elsewhere");
  Write(dir / "elsewhere/keep.txt", "keep");
  const struct {
    std::string name;
    bool removed;
  } files[] = {
      {dead + "abc123.part", true},
      {OutputFile::TemporaryPrefix(getpid()) + "old456.part", true},  // an id seen again
      {dead + "held00.part", false},                                  // locked by a live run
      {".clipmill-otherhost-" + dead.substr(dead.rfind('-', dead.size() - 2) + 1) + "x.part",
       false},
      {".clipmill-" + dead.substr(10, dead.find('-', 10) - 10) + "- 31989-abc.part", false},
      {".clipmill-" + dead.substr(10, dead.find('-', 10) - 10) + "-+31988-abc.part", false},
      {".clipmill-" + dead.substr(10, dead.find('-', 10) - 10) + "-4294967291-abc.part", false},
      {"notes.part", false},
  };
  for (const auto& f : files) Write(dir / f.name, "bytes");
  fs::create_symlink(dir / "elsewhere/keep.txt", dir / (dead + "link.part"));
  const int held = open((dir / (dead + "held00.part")).c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  OutputFile::RemoveLeftovers(dir.string());
  for (const auto& f : files) EXPECT_EQ(fs::exists(dir / f.name), !f.removed) << f.name;
  EXPECT_TRUE(fs::is_symlink(dir / (dead + "link.part")));
  EXPECT_EQ(Read(dir / "elsewhere/keep.txt"), "keep");
  close(held);

  // A live OutputFile's own file stays while another run cleans the folder.
  OutputFile live((dir / "out.avi").string());
  ASSERT_TRUE(live.Create());
  OutputFile other((dir / "other.avi").string());
  ASSERT_TRUE(other.Create());
  size_t ours = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ours += entry.path().filename().string().starts_with(OutputFile::TemporaryPrefix(getpid()));
  }
  EXPECT_EQ(ours, 2u);
}

// Jobs of one batch writing into one folder: each cleans the folder as it
// creates its file. A file made but not yet locked was once taken for a
// leftover by another job's cleaner and removed under it, and its output
// could not be put in place ("No such file or folder").
TEST(OutputFile, AFileJustMadeIsNotTakenForALeftover) {
  const fs::path dir = fixture::FreshTestFolder("output_file_race");
  std::atomic<bool> done{false};
  std::thread cleaner([&] {
    while (!done) OutputFile::RemoveLeftovers(dir.string());
  });
  int failures = 0;
  for (int i = 0; i < 3000 && failures == 0; ++i) {
    const fs::path name = dir / ("out" + std::to_string(i % 4) + ".avi");
    OutputFile out(name.string());
    const bool created = out.Create();
    if (created) Write(out.temporaryName(), "bytes");
    if (!created || !out.Commit() || Read(name) != "bytes") ++failures;
  }
  done = true;
  cleaner.join();
  EXPECT_EQ(failures, 0);
}

// `( clipmill-cli map clip.avi /dev/stdout ) >> log.txt` once resolved the
// link to log.txt and renamed the map over it: the log's lines were gone.
TEST(OutputFile, ADescriptorsNameIsWrittenThroughTheDescriptor) {
  const fs::path dir = fixture::FreshTestFolder("output_file");
  Write(dir / "log.txt", "earlier lines\n");
  const int log = open((dir / "log.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  struct stat before {};
  ASSERT_EQ(fstat(log, &before), 0);
  const std::string name = "/dev/fd/" + std::to_string(log);
  ASSERT_EQ(OwnDescriptorNamed(name), log);
  ASSERT_EQ(OwnDescriptorNamed("/proc/self/fd/" + std::to_string(log)), log);
  EXPECT_EQ(OwnDescriptorNamed((dir / "log.txt").string()), std::nullopt);

  // A conversion goes back in its output: refused before any work.
  EXPECT_EQ(CheckDestination(name, false), kErrorDescriptorName);
  EXPECT_EQ(CheckDestination(name, true), 0);

  OutputFile out(name);
  ASSERT_TRUE(out.Create());
  EXPECT_TRUE(out.IsStream());
  TextFile text;
  ASSERT_TRUE(text.Create(out.temporaryName()));
  ASSERT_TRUE(text.Write("the map\n"));
  ASSERT_TRUE(text.Close());
  ASSERT_TRUE(out.Commit());
  close(log);
  EXPECT_EQ(Read(dir / "log.txt"), "earlier lines\nthe map\r\n");
  struct stat after {};
  ASSERT_EQ(stat((dir / "log.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "renamed over";
  EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "log.txt");
}

// The temporary file is written through the descriptor that created it: a
// name swapped in its folder meanwhile receives nothing.
TEST(OutputFile, TheTemporaryFileIsUsedThroughItsDescriptor) {
  const fs::path dir = fixture::FreshTestFolder("output_file");
  OutputFile out((dir / "out.txt").string());
  ASSERT_TRUE(out.Create());
  fs::path temporary;
  for (const auto& entry : fs::directory_iterator(dir)) temporary = entry.path();
  ASSERT_FALSE(temporary.empty());
  fs::rename(temporary, dir / "moved.part");
  Write(temporary, "swapped in");
  TextFile text;
  ASSERT_TRUE(text.Create(out.temporaryName()));
  ASSERT_TRUE(text.Write("output"));
  ASSERT_TRUE(text.Close());
  EXPECT_EQ(Read(temporary), "swapped in");
  EXPECT_EQ(Read(dir / "moved.part"), "output");
}

// Whether a run will replace a file decides how early its bytes go to the
// disk: a file, or a link to one, is replaced; a new name is not.
TEST(OutputFile, KnowsWhetherItReplacesAFile) {
  const fs::path dir = fixture::FreshTestFolder("output_file");
  Write(dir / "old.avi", "old");
  fs::create_symlink(dir / "old.avi", dir / "link.avi");
  for (const auto& [name, replaces] :
       {std::pair{"old.avi", true}, std::pair{"link.avi", true}, std::pair{"new.avi", false}}) {
    OutputFile out((dir / name).string());
    ASSERT_TRUE(out.Create()) << name;
    EXPECT_EQ(out.Replaces(), replaces) << name;
  }
}

// The temporary file is never more open than the file it replaces, and the
// finished file gets the mode the user's file had, or what the mask leaves of
// 0666 for a new name, however many threads create files at once (the mask
// is read, never changed: changing it for a moment once left it at 0 for
// every file created after two such moments crossed).
TEST(OutputFile, ModesFollowTheReplacedFileAndTheMaskUnderThreads) {
  const fs::path dir = fixture::FreshTestFolder("output_file");
  const mode_t oldMask = umask(022);
  Write(dir / "private.avi", "secret");
  fs::permissions(dir / "private.avi", fs::perms::owner_read | fs::perms::owner_write);
  {
    OutputFile out((dir / "private.avi").string());
    ASSERT_TRUE(out.Create());
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".part") {
        EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
      }
    }
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(fs::status(dir / "private.avi").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  constexpr int kThreads = 8;
  constexpr int kFilesEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&dir, t] {
      for (int i = 0; i < kFilesEach; ++i) {
        OutputFile out((dir / ("new-" + std::to_string(t) + "-" + std::to_string(i))).string());
        if (out.Create()) out.Commit();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("new-", 0) != 0) continue;
    ++files;
    EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read)
        << entry.path();
  }
  EXPECT_EQ(files, kThreads * kFilesEach);
  EXPECT_EQ(umask(oldMask), 022) << "the mask was left changed";
}

}  // namespace
}  // namespace platform
