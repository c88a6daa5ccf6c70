#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fixture/shell.h"
#include "fixture/test_support.h"
#include "kovoreg/reg_file.h"
#include "kovoreg/values.h"
#include "platform/storage/output_file.h"
#include "platform/storage/registry.h"

namespace {

namespace fs = std::filesystem;

// Runs kovoreg against stores in the test's own folder.
class KovoregTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fixture::FreshTestFolder("kovoreg");
    fixture::UsePrivateSettingsStore(dir_);
  }

  std::string Command(const std::vector<std::string>& args) const {
    std::string command =
        "cd " + fixture::ShellQuoted(dir_.string()) + " && " + fixture::ShellQuoted(KOVOREG);
    for (const std::string& arg : args) command += " " + fixture::ShellQuoted(arg);
    return command;
  }

  // Exit code; stdout and stderr in out_ and err_.
  int Run(const std::vector<std::string>& args) {
    const int status = std::system((Command(args) + " >out.txt 2>err.txt").c_str());
    out_ = fixture::ReadText((dir_ / "out.txt").string());
    err_ = fixture::ReadText((dir_ / "err.txt").string());
    return WEXITSTATUS(status);
  }

  // The content of `path` below HKEY_CURRENT_USER, or "<missing>".
  static std::string Tree(const char* path) {
    platform::RegistryTransaction snapshot(platform::RegistryTransaction::Mode::kRead);
    snapshot.Include(platform::HKEY_CURRENT_USER);
    platform::ScopedKey key;
    if (platform::RegOpenKeyA(platform::HKEY_CURRENT_USER, path, key.Receive()) !=
        platform::ERROR_SUCCESS)
      return "<missing>";
    return kovoreg::CanonicalTree(key.get());
  }
  static void Set(const char* path, const std::string& name, uint32_t type,
                  const std::string& data) {
    platform::ScopedKey key;
    ASSERT_EQ(platform::RegCreateKeyA(platform::HKEY_CURRENT_USER, path, key.Receive()),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::RegSetValueExA(key.get(), name.c_str(), 0, type,
                                       reinterpret_cast<const uint8_t*>(data.data()),
                                       static_cast<uint32_t>(data.size())),
              platform::ERROR_SUCCESS);
  }
  void Write(const char* name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }

  fs::path dir_;
  std::string out_;
  std::string err_;
};

constexpr char kHead[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// Whatever the store holds, export writes it so that import gives it back.
TEST_F(KovoregTest, ExportThenImportGivesBackTheStore) {
  using std::string_literals::operator""s;
  Set("Trip", "two\nlines", platform::REG_SZ, "first\nsecond\r\n\0"s);
  Set("Trip", "quote\"back\\slash", platform::REG_SZ, "C:\\dir\\\"x\"\0"s);
  Set("Trip", "", platform::REG_SZ, "default\0"s);
  Set("Trip", "@", platform::REG_SZ, "a value named @\0"s);
  Set("Trip", "no terminator", platform::REG_SZ, "abc"s);
  Set("Trip", "zero inside", platform::REG_SZ, "ab\0cd\0"s);
  Set("Trip", "two zeros", platform::REG_SZ, "ab\0\0"s);
  Set("Trip", "empty text", platform::REG_SZ, ""s);
  Set("Trip", "control \x01\t\x1f", platform::REG_SZ, "\x01\t\x7f\xff\0"s);
  Set("Trip", "kind 16", 16, "\x10\x20"s);
  Set("Trip", "kind 0", platform::REG_NONE, ""s);
  Set("Trip", "short dword", platform::REG_DWORD, "\x01\x02"s);
  Set("Trip", "dword", platform::REG_DWORD, "\x01\x02\x03\x04"s);
  Set("Trip", "big", platform::REG_BINARY, std::string(100000, '\xab'));
  Set("Trip\\odd ]\" [-names@=;\\x", "v", platform::REG_DWORD, "\0\0\0\0"s);
  Set("Trip\\empty\\deeper\\still", "", platform::REG_BINARY, ""s);
  {
    platform::ScopedKey empty;
    ASSERT_EQ(platform::RegCreateKeyA(platform::HKEY_CURRENT_USER, "Trip\\leaf\\also empty",
                                      empty.Receive()),
              platform::ERROR_SUCCESS);
  }
  const std::string before = Tree("Trip");

  ASSERT_EQ(Run({"export", "HKCU\\Trip", "trip.reg"}), 0) << err_;
  const std::string text = fixture::ReadText((dir_ / "trip.reg").string());
  EXPECT_NE(text.find("\"two\\nlines\"=\"first\\nsecond\\r\\n\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"kind 16\"=hex(10):10,20\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"two zeros\"=hex(1):61,62,00,00\r\n"), std::string::npos);
  // Long lists wrap as registry editors wrap them.
  EXPECT_NE(text.find("ab,ab,\\\r\n  ab,ab,"), std::string::npos);
  ASSERT_EQ(Run({"delete", "HKCU\\Trip"}), 0);
  ASSERT_EQ(Run({"import", "trip.reg"}), 0) << err_;
  EXPECT_EQ(Tree("Trip"), before);
  ASSERT_FALSE(fs::exists(dir_ / "trip.reg.kovoreg-XXXXXX"));
}

// A hex list goes on over as many lines as end in a backslash.
TEST_F(KovoregTest, HexListsGoOnOverAnyNumberOfLines) {
  Write("long.reg", std::string(kHead) +
                        "[HKCU\\Hex]\r\n"
                        "\"three\"=hex:01,02,\\\r\n"
                        "  03,04,\\\r\n"
                        "  05,\\\r\n"
                        "\t06\r\n"
                        "\"empty first\"=hex(2):\\\r\n"
                        "  41,00\r\n"
                        "\"after\"=dword:00000007\r\n"
                        "\"at the end\"=hex:0a,\\\r\n");
  ASSERT_EQ(Run({"import", "long.reg"}), 0) << err_;
  EXPECT_EQ(Tree("Hex"),
            "[0:]\n5:after 4 07000000\n10:at the end 3 0a\n11:empty first 2 4100\n"
            "5:three 3 010203040506\n");
}

// A file with a bad line changes nothing; the message names the line.
TEST_F(KovoregTest, ABadLineChangesNothing) {
  using std::string_literals::operator""s;
  Set("Keep", "v", platform::REG_SZ, "kept\0"s);
  const std::string before = Tree("Keep");
  const std::string good = std::string(kHead) +
                           "[-HKCU\\Keep]\r\n"
                           "[HKCU\\Keep\\New]\r\n"
                           "\"v\"=\"new\"\r\n"
                           "[HKLM\\Software\\New]\r\n"
                           "@=dword:1\r\n";
  const struct {
    std::string bad;
    std::string message;
  } cases[] = {
      {"\"v\"=dword:xyz\r\n", "bad.reg:8: the value's data is not"},
      {"[HKCU\\Keep\\a\0b]\r\n"s, "bad.reg:8: a key name holds a NUL character"},
      {"\"a\0b\"=dword:1\r\n"s, "bad.reg:8: a value name holds a NUL character"},
      {"\"a\\x\"=hex:01,\\\r\n  02,zz\r\n", "bad.reg:9: the value's data is not"},
      {"[HKCU\\Keep\\cr\rx]\r\n", "bad.reg:8: cannot create 'HKEY_CURRENT_USER\\Keep\\cr\rx'"},
      {"\"v\"=\"" + std::string(kovoreg::kMaxLine, 'x') + "\"\r\n",
       "bad.reg:8: the line is longer than 16 MiB"},
  };
  for (const auto& c : cases) {
    Write("bad.reg", good + c.bad + "\"after\"=dword:2\r\n");
    EXPECT_EQ(Run({"import", "bad.reg"}), 1) << c.message;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_NE(err_.find("nothing was imported"), std::string::npos) << err_;
    EXPECT_EQ(Tree("Keep"), before) << c.message;
    platform::HKEY key = nullptr;
    EXPECT_EQ(platform::RegOpenKeyA(platform::HKEY_LOCAL_MACHINE, "Software\\New", &key),
              platform::ERROR_FILE_NOT_FOUND);
  }
  Write("bad.reg", good);
  EXPECT_EQ(Run({"import", "bad.reg"}), 0) << err_;
  EXPECT_EQ(Tree("Keep"), "[0:]\n[1:New]\n1:v 1 6e657700\n");
}

// Keys nest without limit: a chain far deeper than a stack allows for one
// frame a level is exported and imported again.
TEST_F(KovoregTest, DeepKeysExportWithoutRecursion) {
  using std::string_literals::operator""s;
  Set("Deep", "top", platform::REG_SZ, "t\0"s);
  constexpr int kDepth = 100000;
  sqlite3* db = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(platform::UserRegistryPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
      SQLITE_OK);
  const std::string chain =
      "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
      std::to_string(kDepth) +
      ") INSERT INTO keys(id, parent, name) SELECT 1000 + i, CASE WHEN i = 1 THEN "
      "(SELECT id FROM keys WHERE name = 'Deep') ELSE 999 + i END, 'k' FROM c;"
      "INSERT INTO reg_values VALUES(1000 + " +
      std::to_string(kDepth) + ", 'leaf', 4, x'01000000');";
  ASSERT_EQ(sqlite3_exec(db, chain.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  const std::string before = Tree("Deep");

  ASSERT_EQ(Run({"export", "HKCU\\Deep", "deep.reg"}), 0) << err_;
  // The keys between hold nothing and are made by the one below them.
  std::string leafPath = "HKEY_CURRENT_USER\\Deep";
  for (int i = 0; i < kDepth; ++i) leafPath += "\\k";
  EXPECT_EQ(fixture::ReadText((dir_ / "deep.reg").string()),
            std::string(kHead) + "[HKEY_CURRENT_USER\\Deep]\r\n\"top\"=\"t\"\r\n\r\n[" + leafPath +
                "]\r\n\"leaf\"=dword:00000001\r\n\r\n");
  ASSERT_EQ(Run({"delete", "HKCU\\Deep"}), 0);
  ASSERT_EQ(Run({"import", "deep.reg"}), 0) << err_;
  EXPECT_EQ(Tree("Deep"), before);
}

TEST_F(KovoregTest, AddQueryExportDeleteImport) {
  const std::string key = "HKCU\\Software\\Kovo Computer Products\\RUV Izadaveve";
  EXPECT_EQ(Run({"add", key, "/v", "Mode", "/t", "REG_DWORD", "/d", "0x2"}), 0) << err_;
  EXPECT_EQ(Run({"add", "hkey_current_user\\software\\kovo computer products\\ruv izadaveve", "/v",
                 "LastDirectory", "/d", "C:\\clips \"new\""}),
            0);
  EXPECT_EQ(Run({"add", key, "/ve", "/t", "REG_BINARY", "/d", "00ff10"}), 0);
  EXPECT_EQ(Run({"add", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup"}), 0);
  EXPECT_EQ(Run({"query", key}), 0);
  EXPECT_EQ(out_,
            "HKEY_CURRENT_USER\\Software\\Kovo Computer Products\\RUV Izadaveve\n"
            "    Mode    REG_DWORD    0x2\n"
            "    LastDirectory    REG_SZ    C:\\clips \"new\"\n"
            "    (Default)    REG_BINARY    00FF10\n");
  EXPECT_EQ(Run({"export", "HKCU\\Software\\Kovo Computer Products", "saved.reg"}), 0) << err_;
  EXPECT_EQ(fixture::ReadText((dir_ / "saved.reg").string()),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Kovo Computer Products]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Kovo Computer Products\\RUV Izadaveve]\r\n"
            "\"Mode\"=dword:00000002\r\n"
            "\"LastDirectory\"=\"C:\\\\clips \\\"new\\\"\"\r\n"
            "@=hex:00,ff,10\r\n\r\n");
  EXPECT_EQ(Run({"delete", "HKCU\\Software\\Kovo Computer Products"}), 0);
  EXPECT_EQ(Run({"query", key}), 1);
  EXPECT_EQ(Run({"import", "saved.reg"}), 0) << err_;
  EXPECT_EQ(Run({"query", key, "/v", "lastdirectory"}), 0);
  EXPECT_EQ(out_,
            "HKEY_CURRENT_USER\\Software\\Kovo Computer Products\\RUV Izadaveve\n"
            "    LastDirectory    REG_SZ    C:\\clips \"new\"\n");
  EXPECT_EQ(Run({"delete", key, "/v", "Mode"}), 0);
  EXPECT_EQ(Run({"query", key, "/v", "Mode"}), 1);
  EXPECT_NE(err_.find("not found"), std::string::npos);
}

TEST_F(KovoregTest, BadInputIsRefusedWithAReason) {
  std::ofstream(dir_ / "bad.reg")
      << "Windows Registry Editor Version 5.00\n\n[HKCU\\X]\n\"a\"=dword:xyz\n";
  std::ofstream(dir_ / "nohead.reg") << "[HKCU\\X]\n";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"add", "HKXX\\Software"}, "does not start with HKCU, HKLM or HKCR"},
      {{"add", "HKCU\\S", "/v", "n", "/t", "REG_DWORD", "/d", "4294967296"},
       "not valid REG_DWORD data"},
      {{"add", "HKCU\\S", "/v", "n", "/t", "REG_BINARY", "/d", "abc"}, "not valid REG_BINARY data"},
      {{"add", "HKCU\\S", "/t", "REG_QWORD"}, "unknown type 'REG_QWORD'"},
      {{"query", "HKCU\\Missing"}, "cannot open 'HKEY_CURRENT_USER\\Missing': not found"},
      {{"delete", "HKCU"}, "a root key cannot be deleted"},
      {{"import", "bad.reg"}, "bad.reg:4: the value's data is not"},
      {{"import", "nohead.reg"}, "is not a registry file"},
      {{"import", "missing.reg"}, "cannot read 'missing.reg': No such file or directory"},
      {{"import", "/dev/null"},
       "cannot read '/dev/null': It is not a regular file (a FIFO, a device or a socket)"},
      {{"import", "."}, "cannot read '.': Is a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args[0];
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
}

// A command line kovoreg cannot run is named in one line with a pointer to
// --help (exit 2). "kovoreg bogus" once said "KEY missing", and a missing
// argument printed the whole usage and exited with 1.
TEST_F(KovoregTest, UsageErrorsSayWhatIsWrongInOneLine) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no command given"},
      {{"bogus"}, "unknown command 'bogus'"},
      {{"bogus", "HKCU\\S"}, "unknown command 'bogus'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"query"}, "query needs KEY"},
      {{"query", "HKCU\\S", "extra"}, "unexpected argument 'extra'"},
      {{"add", "HKCU\\S", "/v"}, "/v needs NAME"},
      {{"add", "HKCU\\S", "/x"}, "unexpected argument '/x'"},
      {{"add", "HKCU\\S", "-x"}, "unknown option '-x'"},
      {{"export", "HKCU\\S"}, "export needs KEY and FILE"},
      {{"export", "HKCU\\S", "saved.reg", "/v", "n"}, "export takes no /v, /ve, /t or /d"},
      {{"import"}, "import needs FILE"},
      {{"import", "-x.reg"}, "unknown option '-x.reg'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << err_;
    EXPECT_EQ(err_, "kovoreg: " + c.message + "\nTry 'kovoreg --help' for more information.\n");
    EXPECT_EQ(out_, "");
  }
  // Nothing was written: no store, no file.
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "out.txt" || name == "err.txt") << entry.path();
  }
}

// "export KEY -" wrote a file named "-"; it writes standard output. After
// "--" a name beginning with '-' is a name.
TEST_F(KovoregTest, ADashExportsToStandardOutputAndDoubleDashEndsTheSwitches) {
  ASSERT_EQ(Run({"add", "HKCU\\Software\\Kept", "/v", "Mode", "/d", "2"}), 0) << err_;
  ASSERT_EQ(Run({"export", "HKCU\\Software\\Kept", "-"}), 0) << err_;
  EXPECT_TRUE(out_.starts_with(kHead)) << out_;
  EXPECT_NE(out_.find("\"Mode\"=\"2\""), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(dir_ / "-"));
  const std::string exported = out_;

  ASSERT_EQ(Run({"export", "--", "HKCU\\Software\\Kept", "-saved.reg"}), 0) << err_;
  EXPECT_EQ(fixture::ReadText((dir_ / "-saved.reg").string()), exported);
  ASSERT_EQ(Run({"delete", "HKCU\\Software\\Kept"}), 0) << err_;
  ASSERT_EQ(Run({"import", "--", "-saved.reg"}), 0) << err_;
  ASSERT_EQ(Run({"query", "HKCU\\Software\\Kept", "/v", "Mode"}), 0) << err_;

  // A full standard output is named as such.
  EXPECT_EQ(
      std::system(
          (Command({"export", "HKCU\\Software\\Kept", "-"}) + " >/dev/full 2>err.txt").c_str()),
      256);
  EXPECT_NE(fixture::ReadText((dir_ / "err.txt").string())
                .find("cannot write standard output: No space left on device"),
            std::string::npos);
}

// An export that cannot be written names the cause the system gave for it:
// a full disk once showed whatever an earlier call had left behind.
TEST_F(KovoregTest, AnExportThatCannotBeWrittenSaysWhy) {
  ASSERT_EQ(Run({"add", "HKCU\\Software\\Kept", "/v", "Mode", "/d", "2"}), 0) << err_;
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"/dev/full", "cannot write '/dev/full': No space left on device"},
      {"missing/saved.reg", "cannot write 'missing/saved.reg': No such file or directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run({"export", "HKCU\\Software\\Kept", c.file}), 1) << c.file;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
}

// An export followed a link to judge FILE and then renamed over the link,
// wrote /dev/stdout by renaming over what the shell had opened, and left
// "FILE.kovoreg-XXXXXX" behind when it was killed. It writes as clipmill-cli
// does now.
TEST_F(KovoregTest, AnExportWritesByTheSuitesDestinationRules) {
  ASSERT_EQ(Run({"add", "HKCU\\Software\\Kept", "/v", "Mode", "/d", "2"}), 0) << err_;
  fs::create_directory(dir_ / "elsewhere");
  Write("elsewhere/saved.reg", "old");
  fs::create_symlink(dir_ / "elsewhere/saved.reg", dir_ / "link.reg");
  ASSERT_EQ(Run({"export", "HKCU\\Software\\Kept", "link.reg"}), 0) << err_;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.reg"));
  EXPECT_TRUE(fixture::ReadText((dir_ / "elsewhere/saved.reg").string()).starts_with(kHead));

  // Standard output appended to by the shell: written through, not replaced.
  Write("log.txt", "earlier\n");
  const std::string appended = Command({"export", "HKCU\\Software\\Kept", "/dev/stdout"});
  ASSERT_EQ(std::system((appended + " >>log.txt").c_str()), 0);
  EXPECT_TRUE(
      fixture::ReadText((dir_ / "log.txt").string()).starts_with("earlier\n" + std::string(kHead)));

  // What a killed export left is removed by the next one into the folder.
  const std::string leftover = platform::OutputFile::TemporaryPrefix(1) + "abc123.part";
  Write(leftover.c_str(), "left by a killed run");
  ASSERT_EQ(Run({"export", "HKCU\\Software\\Kept", "saved.reg"}), 0) << err_;
  EXPECT_FALSE(fs::exists(dir_ / leftover));
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_FALSE(entry.path().filename().string().find("kovoreg-") != std::string::npos)
        << entry.path();
  }
}

// A FIFO is refused by name, not opened: with no writer the open would wait
// forever. Should the import open it all the same, the test writes nothing
// to it and closes it, which lets the import go on to an empty file.
TEST_F(KovoregTest, AnImportOfAFifoIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((dir_ / "pipe.reg").c_str(), 0600), 0);
  const pid_t importer = fork();
  if (importer == 0) {
    if (chdir(dir_.c_str()) != 0 || !freopen("err.txt", "w", stderr)) _exit(126);
    execl(KOVOREG, KOVOREG, "import", "pipe.reg", static_cast<char*>(nullptr));
    _exit(127);
  }
  bool opened = false;
  int status = 0;
  while (waitpid(importer, &status, WNOHANG) != importer) {
    const int writer = open((dir_ / "pipe.reg").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) {
      opened = true;
      close(writer);
    }
    usleep(1000);
  }
  EXPECT_FALSE(opened) << "the import opened the FIFO";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(fixture::ReadText((dir_ / "err.txt").string())
                .find("cannot read 'pipe.reg': It is not a regular file (a FIFO, a device or a "
                      "socket)"),
            std::string::npos);
}

// [-KEY] deletes a key with everything below it, "name"=- and @=- delete a
// value; deleting what is not there is no error. Like every line, they are
// undone with the rest of the file when a line is bad.
TEST_F(KovoregTest, ImportDeletesKeysAndValues) {
  using std::string_literals::operator""s;
  const std::string before =
      "[0:]\n0: 1 00\n1:a 1 3100\n1:b 1 3200\n[1:Sub]\n1:c 1 3300\n[2:Deeper]\n0: 1 00\n";
  const struct {
    std::string lines;
    int exitCode;
    std::string after;
  } cases[] = {
      {"[-HKEY_CURRENT_USER\\Del\\Sub]\r\n", 0, "[0:]\n0: 1 00\n1:a 1 3100\n1:b 1 3200\n"},
      {"[-HKCU\\del]\r\n", 0, "<missing>"},
      {"[-HKCU\\Del]\r\n[HKCU\\Del\\Sub]\r\n\"n\"=\"new\"\r\n", 0,
       "[0:]\n[1:Sub]\n1:n 1 6e657700\n"},
      {"[HKCU\\Del]\r\n\"A\"=-\r\n@=-\r\n", 0,
       "[0:]\n1:b 1 3200\n[1:Sub]\n1:c 1 3300\n[2:Deeper]\n0: 1 00\n"},
      {"[-HKCU\\Nowhere\\Else]\r\n[HKCU\\Del]\r\n\"missing\"=-\r\n", 0, before},
      {"[-HKCU\\Del]\r\n[HKCU\\Del]\r\n\"a\"=-\r\n\"bad\"=dword:xyz\r\n", 1, before},
      {"[-HKEY_CURRENT_USER]\r\n", 1, before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ASSERT_EQ(Run({"delete", "HKCU\\Del"}) == 0 || err_.find("not found") != std::string::npos,
              true)
        << err_;
    Set("Del", "a", platform::REG_SZ, "1\0"s);
    Set("Del", "b", platform::REG_SZ, "2\0"s);
    Set("Del", "", platform::REG_SZ, "\0"s);
    Set("Del\\Sub", "c", platform::REG_SZ, "3\0"s);
    Set("Del\\Sub\\Deeper", "", platform::REG_SZ, "\0"s);
    Write("del.reg", kHead + c.lines);
    EXPECT_EQ(Run({"import", "del.reg"}), c.exitCode) << err_;
    EXPECT_EQ(Tree("Del"), c.after);
  }
  EXPECT_NE(err_.find("del.reg:3: a root key cannot be deleted (nothing was imported)"),
            std::string::npos)
      << err_;
}

// After a run the store is whole in its database file: the write-ahead log
// is gone, and a copy of the file alone (a backup, a move to another
// machine) holds every setting.
TEST_F(KovoregTest, TheStoreIsWholeInItsFile) {
  Write("some.reg", std::string(kHead) +
                        "[HKCU\\Software\\Kept]\r\n\"Mode\"=dword:00000002\r\n"
                        "[HKLM\\Software\\Kept]\r\n@=\"machine\"\r\n");
  ASSERT_EQ(Run({"import", "some.reg"}), 0) << err_;
  ASSERT_EQ(Run({"add", "HKCU\\Software\\Kept", "/v", "Name", "/d", "user"}), 0) << err_;
  for (const std::string& db : {platform::UserRegistryPath(), platform::MachineRegistryPath()}) {
    EXPECT_TRUE(fs::exists(db));
    EXPECT_FALSE(fs::exists(db + "-wal")) << db;
    EXPECT_FALSE(fs::exists(db + "-shm")) << db;
  }
  fs::create_directories(dir_ / "moved" / "user" / "kovo");
  fs::create_directories(dir_ / "moved" / "machine");
  fs::copy_file(platform::UserRegistryPath(), dir_ / "moved" / "user" / "kovo" / "registry.db");
  fs::copy_file(platform::MachineRegistryPath(), dir_ / "moved" / "machine" / "registry.db");
  fixture::UsePrivateSettingsStore(dir_ / "moved");
  ASSERT_EQ(Run({"query", "HKCU\\Software\\Kept"}), 0) << err_;
  EXPECT_EQ(out_,
            "HKEY_CURRENT_USER\\Software\\Kept\n"
            "    Mode    REG_DWORD    0x2\n"
            "    Name    REG_SZ    user\n");
  ASSERT_EQ(Run({"query", "HKLM\\Software\\Kept", "/ve"}), 0) << err_;
  EXPECT_EQ(out_, "HKEY_LOCAL_MACHINE\\Software\\Kept\n    (Default)    REG_SZ    machine\n");
}

TEST_F(KovoregTest, TwoProcessesWritingAtOnceBothSucceed) {
  // Two imports of 150 values each, every value its own write, at the same time.
  for (int writer = 0; writer < 2; ++writer) {
    std::ofstream file(dir_ / ("w" + std::to_string(writer) + ".reg"));
    file << "Windows Registry Editor Version 5.00\n\n[HKCU\\Software\\Shared]\n";
    for (int i = 0; i < 150; ++i)
      file << "\"w" << writer << "-" << i << "\"=dword:" << std::hex << i << std::dec << "\n";
  }
  const int status = std::system((Command({"import", "w0.reg"}) + " & " +
                                  Command({"import", "w1.reg"}) + " & wait %1 && wait %2")
                                     .c_str());
  EXPECT_EQ(WEXITSTATUS(status), 0);
  platform::ScopedKey key;
  ASSERT_EQ(platform::RegOpenKeyA(platform::HKEY_CURRENT_USER, "Software\\Shared", key.Receive()),
            platform::ERROR_SUCCESS);
  for (int writer = 0; writer < 2; ++writer) {
    for (int i = 0; i < 150; ++i) {
      uint8_t data[4] = {};
      uint32_t size = 4;
      const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(i);
      ASSERT_EQ(platform::RegQueryValueExA(key.get(), name.c_str(), nullptr, nullptr, data, &size),
                platform::ERROR_SUCCESS)
          << name;
      EXPECT_EQ(data[0], i);
    }
  }
}

TEST_F(KovoregTest, AWriterKilledMidwayLeavesTheStoreWhole) {
  {
    std::ofstream file(dir_ / "big.reg");
    file << "Windows Registry Editor Version 5.00\n\n[HKCU\\Software\\Busy]\n";
    std::string hex;
    for (int i = 0; i < 2000; ++i) hex += (i ? ",ab" : "ab");
    for (int i = 0; i < 3000; ++i) file << "\"v" << i << "\"=hex:" << hex << "\n";
  }
  const pid_t writer = fork();
  if (writer == 0) {
    execl(KOVOREG, KOVOREG, "import", (dir_ / "big.reg").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Kill it once its writes have begun, in the middle of the file: its
  // transaction has spilled into the write-ahead log by then. The import
  // writes about 6 MB, so it is still writing when the log passes 2 MiB;
  // the wait is for the log, however long the writer takes.
  const std::string wal = platform::UserRegistryPath() + "-wal";
  constexpr uintmax_t kLogBeforeKill = 2u << 20;
  int status = 0;
  bool finished = false;
  uintmax_t logSize = 0;
  while (!finished) {
    std::error_code error;
    const uintmax_t size = fs::file_size(wal, error);
    if (!error) logSize = size;
    if (logSize > kLogBeforeKill) break;
    finished = waitpid(writer, &status, WNOHANG) == writer;
    if (!finished) usleep(1000);
  }
  ASSERT_FALSE(finished) << "the import finished before it was killed; its log held " << logSize
                         << " bytes";
  ASSERT_GT(logSize, kLogBeforeKill) << "the writer was killed before its log spilled";
  ASSERT_EQ(kill(writer, SIGKILL), 0);
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import ended before the kill reached it";
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  sqlite3* db = nullptr;
  ASSERT_EQ(
      sqlite3_open_v2(platform::UserRegistryPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
      SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);

  // The import was one transaction: none of it is there.
  platform::ScopedKey key;
  EXPECT_EQ(platform::RegOpenKeyA(platform::HKEY_CURRENT_USER, "Software\\Busy", key.Receive()),
            platform::ERROR_FILE_NOT_FOUND);
  // The store still takes writes, and a whole import goes in.
  EXPECT_EQ(Run({"import", "big.reg"}), 0) << err_;
  ASSERT_EQ(platform::RegOpenKeyA(platform::HKEY_CURRENT_USER, "Software\\Busy", key.Receive()),
            platform::ERROR_SUCCESS);
  std::string name;
  uint32_t count = 0;
  while (platform::RegEnumValue(key.get(), count, &name) == platform::ERROR_SUCCESS) ++count;
  EXPECT_EQ(count, 3000u);
}

}  // namespace
