#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "clipmill_version.h"
#include "fixture/test_support.h"
#include "platform/storage/registry.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr char kInstall[] = "Software\\Kovo Computer Products\\install";
constexpr char kSetup[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";

// tmpsweep against a store and a folder of the test's own.
class TmpsweepTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fixture::FreshTestFolder("tmpsweep");
    fs::create_directories(dir_ / "setup-tmp" / "keep");
    std::ofstream(dir_ / "setup-tmp" / "one.cab") << "1";
    std::ofstream(dir_ / "setup-tmp" / "two.dll") << "2";
    std::ofstream(dir_ / "setup-tmp" / "keep" / "inner.txt") << "3";
    fixture::UsePrivateSettingsStore(dir_);
  }

  static void Set(HKEY root, const char* path, const char* name, uint32_t type, const void* data,
                  uint32_t size) {
    ScopedKey key;
    ASSERT_EQ(RegCreateKeyA(root, path, key.Receive()), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key.get(), name, 0, type, static_cast<const uint8_t*>(data), size),
              ERROR_SUCCESS);
  }
  static void SetText(HKEY root, const char* path, const char* name, const std::string& text) {
    Set(root, path, name, REG_SZ, text.c_str(), static_cast<uint32_t>(text.size() + 1));
  }
  // Size of the value, or -1 when it is missing.
  static int64_t SizeOf(HKEY root, const char* path, const char* name) {
    ScopedKey key;
    if (RegOpenKeyA(root, path, key.Receive()) != ERROR_SUCCESS) return -1;
    uint32_t size = 0;
    const LONG result = RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, &size);
    return result == ERROR_SUCCESS ? static_cast<int64_t>(size) : -1;
  }

  // The usual setup: folder, saved source path and type, the Setup key.
  void SaveEverything() {
    SetText(HKEY_CURRENT_USER, kInstall, "KovoTmpPath", (dir_ / "setup-tmp").string());
    SetText(HKEY_CURRENT_USER, kInstall, "SourcePath", "D:\\WIN95\\");
    const uint8_t type[4] = {2, 0, 0, 0};
    Set(HKEY_CURRENT_USER, kInstall, "SourcePathType", REG_BINARY, type, 4);
    ScopedKey setup;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kSetup, setup.Receive()), ERROR_SUCCESS);
  }

  int Sweep(const std::string& arguments = "ignored arguments") {
    const std::string command = "cd '" + dir_.string() + "' && '" + TMPSWEEP + "' " + arguments;
    return WEXITSTATUS(std::system(command.c_str()));
  }

  bool Swept() const { return !fs::exists(dir_ / "setup-tmp" / "one.cab"); }

  fs::path dir_;
};

TEST_F(TmpsweepTest, RestoresTheSourcePathAndEmptiesTheFolderOneLevelDeep) {
  SaveEverything();
  EXPECT_EQ(Sweep(), 0);
  EXPECT_EQ(SizeOf(HKEY_CURRENT_USER, kInstall, "SourcePath"), -1);
  EXPECT_EQ(SizeOf(HKEY_CURRENT_USER, kInstall, "SourcePathType"), -1);
  EXPECT_EQ(SizeOf(HKEY_LOCAL_MACHINE, kSetup, "SourcePath"), 256);
  EXPECT_EQ(SizeOf(HKEY_LOCAL_MACHINE, kSetup, "SourcePathType"), 4);
  EXPECT_NE(SizeOf(HKEY_CURRENT_USER, kInstall, "KovoTmpPath"), -1);
  EXPECT_TRUE(Swept());
  EXPECT_FALSE(fs::exists(dir_ / "setup-tmp" / "two.dll"));
  EXPECT_TRUE(fs::exists(dir_ / "setup-tmp" / "keep" / "inner.txt"));

  // Without the subfolder the folder itself goes.
  fs::remove_all(dir_ / "setup-tmp" / "keep");
  EXPECT_EQ(Sweep(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "setup-tmp"));
}

// "tmpsweep --help" swept as any other command line did: --help and
// --version are answered instead, every other argument is still ignored.
TEST_F(TmpsweepTest, HelpAndVersionAreAnsweredWithoutSweeping) {
  SaveEverything();
  for (const char* arguments : {"--help", "--version", "ignored --version"}) {
    EXPECT_EQ(Sweep(std::string(arguments) + " >out.txt"), 0) << arguments;
    EXPECT_FALSE(Swept()) << arguments;
    EXPECT_NE(SizeOf(HKEY_CURRENT_USER, kInstall, "SourcePath"), -1) << arguments;
  }
  std::ifstream printed(dir_ / "out.txt");
  std::string line;
  EXPECT_TRUE(std::getline(printed, line));
  EXPECT_EQ(line, std::string("tmpsweep (clipmill) ") + CLIPMILL_VERSION);
}

TEST_F(TmpsweepTest, ShortPathsAreNeverEmptied) {
  SaveEverything();
  SetText(HKEY_CURRENT_USER, kInstall, "KovoTmpPath", "C:\\");
  EXPECT_EQ(Sweep(), 0);
  EXPECT_NE(SizeOf(HKEY_CURRENT_USER, kInstall, "SourcePath"), -1);
  EXPECT_EQ(SizeOf(HKEY_LOCAL_MACHINE, kSetup, "SourcePath"), -1);
}

// The saved folder path is the one thing that decides what is deleted: only
// an absolute path to a real folder of its own is emptied ("C:\T", four
// characters, is the folder T of a folder "C:" in the working folder here).
TEST_F(TmpsweepTest, SavedPathsThatDoNotNameAFolderOfTheirOwnAreLeftAlone) {
  fs::create_directories(dir_ / "C:" / "T");
  std::ofstream(dir_ / "C:" / "T" / "f") << "x";
  fs::create_directory_symlink(dir_ / "setup-tmp", dir_ / "alias");
  fs::create_directory_symlink(dir_, dir_ / "via");
  const std::string base = dir_.string();
  const std::string cases[] = {
      "C:\\T",                       // relative
      "setup-tmp",                   // relative
      base + "/C:/../setup-tmp",     // through ".."
      base + "\\C:\\..\\setup-tmp",  // the same in the saved form
      base + "/alias",               // a symbolic link to the folder
      base + "/alias/",              //
      base + "/via/setup-tmp",       // reached through a symbolic link
      base + "/setup-tmp/one.cab",   // a file
  };
  for (const std::string& path : cases) {
    SaveEverything();
    SetText(HKEY_CURRENT_USER, kInstall, "KovoTmpPath", path);
    EXPECT_EQ(Sweep(), 0);
    EXPECT_FALSE(Swept()) << path;
    EXPECT_TRUE(fs::exists(dir_ / "C:" / "T" / "f")) << path;
  }
  // The same folder by its own path goes.
  SetText(HKEY_CURRENT_USER, kInstall, "KovoTmpPath", base + "//setup-tmp/./");
  EXPECT_EQ(Sweep(), 0);
  EXPECT_TRUE(Swept());
}

// Names in the folder are names, not paths: "..\victim.txt" and "sub\ln\x"
// are entries of the folder like any other, and a symbolic link goes as a
// link.
TEST_F(TmpsweepTest, EntriesAreDeletedByNameAndNothingOutsideIsTouched) {
  const fs::path folder = dir_ / "setup-tmp";
  const fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  std::ofstream(dir_ / "victim.txt") << "v";
  std::ofstream(outside / "x") << "x";
  std::ofstream(outside / "y") << "y";
  std::ofstream(folder / "..\\victim.txt") << "1";
  fs::create_directories(folder / "sub");
  fs::create_directory_symlink(outside, folder / "sub" / "ln");
  std::ofstream(folder / "sub\\ln\\x") << "2";
  fs::create_symlink(outside / "y", folder / "file-link");
  fs::create_directory_symlink(outside, folder / "folder-link");
  fs::create_symlink(dir_ / "victim.txt", folder / "..\\link");
  SaveEverything();
  EXPECT_EQ(Sweep(), 0);
  EXPECT_TRUE(Swept());
  for (const char* name :
       {"..\\victim.txt", "sub\\ln\\x", "file-link", "folder-link", "..\\link"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / name))) << name;
  }
  EXPECT_TRUE(fs::exists(dir_ / "victim.txt"));
  EXPECT_TRUE(fs::exists(outside / "x"));
  EXPECT_TRUE(fs::exists(outside / "y"));
  // The sub-folder is not entered: its link stays, and so does the folder.
  EXPECT_TRUE(fs::is_symlink(folder / "sub" / "ln"));
  EXPECT_TRUE(fs::exists(folder));
}

TEST_F(TmpsweepTest, SavedValuesAreNeverLost) {
  // Without its type the saved path stays; the folder is still emptied.
  SaveEverything();
  {
    ScopedKey install;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, kInstall, install.Receive()), ERROR_SUCCESS);
    RegDeleteValueA(install.get(), "SourcePathType");
  }
  EXPECT_EQ(Sweep(), 0);
  EXPECT_EQ(SizeOf(HKEY_CURRENT_USER, kInstall, "SourcePath"), 10);
  EXPECT_EQ(SizeOf(HKEY_LOCAL_MACHINE, kSetup, "SourcePath"), -1);
  EXPECT_TRUE(Swept());

  // Without the Setup key both stay and the folder is left alone.
  SetUp();
  SaveEverything();
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSetup), ERROR_SUCCESS);
  EXPECT_EQ(Sweep(), 0);
  EXPECT_EQ(SizeOf(HKEY_CURRENT_USER, kInstall, "SourcePath"), 10);
  EXPECT_EQ(SizeOf(HKEY_CURRENT_USER, kInstall, "SourcePathType"), 4);
  EXPECT_FALSE(Swept());
}

TEST_F(TmpsweepTest, MissingPiecesEndQuietly) {
  // No install key at all.
  EXPECT_EQ(Sweep(), 0);
  EXPECT_FALSE(Swept());
  // A folder path but nothing saved: the folder is still emptied.
  SetText(HKEY_CURRENT_USER, kInstall, "KovoTmpPath", (dir_ / "setup-tmp").string());
  EXPECT_EQ(Sweep(), 0);
  EXPECT_TRUE(Swept());
  // A folder that is gone.
  SetText(HKEY_CURRENT_USER, kInstall, "KovoTmpPath", (dir_ / "gone").string());
  EXPECT_EQ(Sweep(), 0);
}

TEST_F(TmpsweepTest, PathsThatWouldNotFitAreSkippedNotCut) {
  SaveEverything();
  // A name whose full path passes 255 characters stays; a read-only file too.
  const std::string folder = (dir_ / "setup-tmp").string();
  const std::string longName(255 - folder.size(), 'n');
  std::ofstream(dir_ / "setup-tmp" / longName) << "x";
  std::ofstream(dir_ / "setup-tmp" / "readonly") << "x";
  fs::permissions(dir_ / "setup-tmp" / "readonly", fs::perms::owner_read);
  EXPECT_EQ(Sweep(), 0);
  EXPECT_TRUE(Swept());
  EXPECT_TRUE(fs::exists(dir_ / "setup-tmp" / longName));
  EXPECT_TRUE(fs::exists(dir_ / "setup-tmp" / "readonly"));
}

}  // namespace
