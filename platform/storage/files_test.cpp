/*
 * Tests files.h on a fresh folder that holds "sub", "a.txt" and "noext", using paths in backslash
 * form. It covers searching (with "." and ".."), the OF_DELETE rules, the paths OpenedFolder
 * accepts, its confinement to its own entries, and temporary names.
 */
#include "platform/storage/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
 protected:
  // Each test gets its own folder, so the listed names are exactly these plus "." and "..".
  void SetUp() override {
    dir_ = fixture::FreshTestFolder("files");
    fs::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "a.txt") << "a";
    std::ofstream(dir_ / "noext") << "b";
  }
  // The folder in the platform's own form, with backslashes.
  std::string Windowsy(const fs::path& path) const {
    std::string text = path.string();
    // The calls under test must undo this through NativePath.
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
  }
  fs::path dir_;
};

TEST_F(FilesTest, SearchReportsEveryEntryWithDotAndDotDot) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((Windowsy(dir_) + "\\*.*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::string> names;
  do {
    names.push_back(found.cFileName);
    if (names.back() == "sub") {
      EXPECT_TRUE(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  // Sorted because readdir order is not fixed; "noext" shows that "*.*" also matches names without
  // a dot.
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.txt", "noext", "sub"}));
  EXPECT_EQ(FindFirstFileA((dir_ / "missing" / "*.*").c_str(), &found), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, DeleteFollowsOpenFileRules) {
  std::ofstream(dir_ / "locked") << "c";
  // With no write bit set, the file counts as read-only, so its deletion is refused although the
  // owner could unlink it.
  fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::group_read);
  const struct {
    std::string name;
    int result;
  } cases[] = {
      {"a.txt", 1}, {"sub", HFILE_ERROR}, {"locked", HFILE_ERROR}, {"missing", HFILE_ERROR}};
  for (const auto& c : cases) {
    EXPECT_EQ(OpenFile((Windowsy(dir_) + "\\" + c.name).c_str(), OF_DELETE), c.result) << c.name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "locked"));
  // "locked" keeps the test folder non-empty, while "sub" is already empty.
  EXPECT_FALSE(RemoveDirectoryA(Windowsy(dir_).c_str()));  // not empty
  EXPECT_TRUE(RemoveDirectoryA((Windowsy(dir_) + "\\sub").c_str()));
}

// An opened folder works on its own entries only, and is only opened when
// its path leads to it without "..", without links and not at the root.
TEST_F(FilesTest, OpenedFolderStaysInsideItself) {
  // A link to the test folder inside itself, for the cases where a part of the path is a link.
  fs::create_directory_symlink(dir_, dir_ / "link");
  std::ofstream(dir_ / "sub" / "inner") << "i";
  const std::string base = dir_.string();
  const struct {
    std::string path;
    bool opens;
  } cases[] = {
      {"/", false},
      {"/../", false},
      {"\\", false},
      {"//./", false},
      {base + "/sub/../sub", false},
      {base + "\\..\\" + dir_.filename().string(), false},
      {base + "/link", false},
      {base + "/link/sub", false},
      {base + "/a.txt", false},
      {base + "/missing", false},
      {"sub", false},
      {"", false},
      {base, true},
      {Windowsy(dir_) + "\\sub\\", true},
      {base + "/./sub", true},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenedFolder(c.path).IsOpen(), c.opens) << c.path;

  const OpenedFolder folder(base + "/sub");
  ASSERT_TRUE(folder.IsOpen());
  // Here a backslash is an ordinary name character, so this creates one entry in "sub" named
  // "..\a.txt".
  std::ofstream(dir_ / "sub" / "..\\a.txt") << "n";
  WIN32_FIND_DATAA found;
  HANDLE search = folder.FindFirst("*.*", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::string> names;
  do names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "..\\a.txt", "inner"}));
  for (const char* refused : {"", ".", "..", "../a.txt", "missing"}) {
    EXPECT_EQ(folder.DeleteEntry(refused), HFILE_ERROR) << refused;
  }
  // Only the odd entry in "sub" goes; the parent's a.txt stays.
  EXPECT_EQ(folder.DeleteEntry("..\\a.txt"), 1);
  EXPECT_TRUE(fs::exists(dir_ / "a.txt"));
  EXPECT_FALSE(folder.Remove());  // not empty
  EXPECT_EQ(folder.DeleteEntry("inner"), 1);
  EXPECT_TRUE(folder.Remove());
  EXPECT_FALSE(fs::exists(dir_ / "sub"));
}

TEST_F(FilesTest, TemporaryNamesAreNewFiles) {
  const auto first = TemporaryFileName(Windowsy(dir_), "Clmill");
  const auto second = TemporaryFileName(Windowsy(dir_), "Clmill");
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  // Each call with number 0 creates its file, so the second cannot get the first name.
  EXPECT_NE(*first, *second);
  const std::string name = fs::path(NativePath(*first)).filename().string();
  EXPECT_EQ(name.substr(0, 3), "Clm");
  // "Clmill" is cut to "Clm", followed by four hex digits and then ".TMP".
  EXPECT_EQ(name.substr(7), ".TMP");
  EXPECT_TRUE(fs::exists(NativePath(*first)));
  EXPECT_TRUE(fs::exists(NativePath(*second)));
  // With a number given, the name is only composed.
  EXPECT_EQ(TemporaryFileName("C:\\TEMP\\", "abcdef", 0x1A2B), "C:\\TEMP\\abc1A2B.TMP");
  char composed[MAX_PATH];
  // The low 16 bits of 0x12345 are returned, and a backslash is added after "C:\TEMP".
  EXPECT_EQ(GetTempFileNameA("C:\\TEMP", "ab", 0x12345, composed), 0x2345u);
  EXPECT_STREQ(composed, "C:\\TEMP\\ab2345.TMP");
  // The composed name has 267 characters, more than the 259 that MAX_PATH leaves beside the
  // terminator.
  EXPECT_EQ(TemporaryFileName(std::string(255, 'x'), "abc", 1), std::nullopt);
}

}  // namespace
}  // namespace platform
