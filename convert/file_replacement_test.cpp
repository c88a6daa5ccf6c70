/*
 * Runs ReplacementTarget against real files, each test in its own fresh folder under /tmp. Every
 * replacement goes Resolve, CreateTemporary, write, ReplaceWith, and the checks read back the
 * content and the permission bits. Refusals are checked by the errno value Resolve leaves in
 * error().
 */
#include "convert/file_replacement.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

namespace convert {
namespace {

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/clipmill-replace-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern names the created folder only once it
    // succeeds.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // One test leaves the folder at 0500; giving it back write permission lets rm remove its
    // entries.
    chmod(dir_.c_str(), 0700);
    (void)std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    // lstat, not stat, so a symbolic link reports its own type and the link test can see that the
    // link survives.
    lstat(path.c_str(), &st);
    return st.st_mode;
  }
  // Replaces `name` with a file holding `text` the way an in-place
  // conversion does.
  static bool Replace(const std::string& name, const std::string& text) {
    // The order matters: CreateTemporary needs the folder that Resolve found, and ReplaceWith
    // needs the mode and owner that Resolve recorded.
    ReplacementTarget target;
    if (!target.Resolve(name)) return false;
    const std::string temporary = target.CreateTemporary();
    if (temporary.empty()) return false;
    Write(temporary, text);
    return target.ReplaceWith(temporary);
  }

  std::string dir_;
};

TEST_F(FileReplacementTest, ReplacementKeepsThePermissionBits) {
  // Each round replaces the file the previous round produced, so it is the mode just set that must
  // come back.
  for (const mode_t mode : {0640, 0600, 0664, 0755}) {
    const std::string clip = Path("clip.avi");
    Write(clip, "old");
    ASSERT_EQ(chmod(clip.c_str(), mode), 0);
    ASSERT_TRUE(Replace(clip, "new"));
    EXPECT_EQ(Read(clip), "new");
    EXPECT_EQ(Mode(clip) & 07777, mode) << std::oct << mode;
  }
}

TEST_F(FileReplacementTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  ASSERT_EQ(mkdir(Path("store").c_str(), 0700), 0);
  const std::string real = Path("store/clip.avi");
  const std::string link = Path("link.avi");
  Write(real, "old");
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ReplacementTarget target;
  ASSERT_TRUE(target.Resolve(link));
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(real.c_str(), resolved), nullptr);
  EXPECT_EQ(target.path(), resolved);
  const std::string temporary = target.CreateTemporary();
  // rfind at position 0 is a prefix test: the temporary must sit in the resolved target's folder,
  // store/, where the rename replaces the real file.
  EXPECT_EQ(temporary.rfind(target.folder() + "/", 0), 0u);  // beside the target, not the link
  Write(temporary, "new");
  ASSERT_TRUE(target.ReplaceWith(temporary));
  EXPECT_TRUE(S_ISLNK(Mode(link)));
  EXPECT_EQ(Read(real), "new");
  EXPECT_EQ(Mode(real) & 07777, 0640u);
}

TEST_F(FileReplacementTest, WhatCannotBeReplacedIsRefusedUpFront) {
  ASSERT_EQ(mkdir(Path("folder.avi").c_str(), 0700), 0);
  ASSERT_EQ(symlink(Path("gone.avi").c_str(), Path("dangling.avi").c_str()), 0);
  // Missing and dangling names both fail in realpath with ENOENT. The empty name is refused with
  // ENOENT before any system call. The folder passes realpath and stat but fails S_ISREG.
  const struct {
    std::string name;
    int error;
  } cases[] = {{Path("missing.avi"), ENOENT},
               {Path("folder.avi"), EISDIR},
               {Path("dangling.avi"), ENOENT},
               {"", ENOENT}};
  for (const auto& c : cases) {
    ReplacementTarget target;
    EXPECT_FALSE(target.Resolve(c.name)) << c.name;
    EXPECT_EQ(target.error(), c.error) << c.name;
  }
}

TEST_F(FileReplacementTest, FileTheUserMayNotWriteIsRefusedAndKept) {
  if (geteuid() == 0) GTEST_SKIP() << "a privileged user may write every file";
  const std::string clip = Path("readonly.avi");
  Write(clip, "old");
  chmod(clip.c_str(), 0444);
  ReplacementTarget target;
  EXPECT_FALSE(target.Resolve(clip));
  EXPECT_EQ(target.error(), EACCES);
  Write(Path("other.avi"), "old");
  chmod(dir_.c_str(), 0500);  // a folder that takes no new file
  // The same target is reused, which works because Resolve clears its state first. This time the
  // file is writable, but the folder lacks W_OK, so the folder check sets EACCES.
  EXPECT_FALSE(target.Resolve(Path("other.avi")));
  EXPECT_EQ(target.error(), EACCES);
  EXPECT_EQ(Read(clip), "old");
}

}  // namespace
}  // namespace convert
