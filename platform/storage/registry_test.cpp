/*
 * Tests the registry calls of registry.h against stores kept in a folder made for each test. They
 * cover key and value names that ignore case, parents made along a created path, query sizing,
 * deletion rules, RegistryTransaction rollback and commit across roots, names refused for line
 * breaks, and enumeration by index that goes on from the item the handle answered last. Every test
 * starts in RegistryTest::SetUp, so no test sees keys written by another.
 */
#include "platform/storage/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture/test_support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Points both stores at a folder of the test's own.
class RegistryTest : public testing::Test {
 protected:
  // Runs before each test, so each test's keys go to its own folder and one test's writes never
  // reach the next.
  void SetUp() override {
    dir_ = fixture::FreshTestFolder("registry");
    fixture::UsePrivateSettingsStore(dir_);
  }

  // The size counts the terminating zero, so 300 characters are stored as 301 bytes, which is the
  // size QueriesRespectTheCallersBuffer expects back.
  static void SetText(HKEY key, const char* name, const std::string& text) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                             static_cast<uint32_t>(text.size() + 1)),
              ERROR_SUCCESS);
  }
  // Any failure reads as "<missing>", including ERROR_MORE_DATA for a value too long for the
  // 256-byte buffer, so a test can compare the result like any other text.
  static std::string Text(HKEY key, const char* name) {
    char buffer[256] = {};
    uint32_t size = sizeof buffer;
    uint32_t type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<uint8_t*>(buffer), &size) !=
        ERROR_SUCCESS) {
      return "<missing>";
    }
    return buffer;
  }

  fs::path dir_;
};

TEST_F(RegistryTest, KeyPathsIgnoreCaseAndCreateTheirParents) {
  HKEY written = nullptr;
  uint32_t disposition = 0;
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kovo Computer Products\\install", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &written, &disposition),
      ERROR_SUCCESS);
  // The store is new, so the last key of the path is reported as newly made.
  EXPECT_EQ(disposition, static_cast<uint32_t>(REG_CREATED_NEW_KEY));
  SetText(written, "KovoTmpPath", "C:\\TEMP\\KOVO");
  RegCloseKey(written);

  HKEY read = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "software\\kovo computer products\\INSTALL", &read),
            ERROR_SUCCESS);
  // Value names also match without regard to case.
  EXPECT_EQ(Text(read, "kovotmppath"), "C:\\TEMP\\KOVO");
  RegCloseKey(read);
  HKEY parent = nullptr;
  // The intermediate key exists, so RegCreateKeyExA made every missing parent on the path.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Kovo Computer Products", &parent),
            ERROR_SUCCESS);
  RegCloseKey(parent);
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Nobody", &read), ERROR_FILE_NOT_FOUND);
  // The roots are separate trees, the user's in its own database.
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Kovo Computer Products", &read),
            ERROR_FILE_NOT_FOUND);
  // The current user's database is a file of its own under the test folder.
  EXPECT_TRUE(fs::exists(dir_ / "user" / "kovo" / "registry.db"));
}

TEST_F(RegistryTest, QueriesRespectTheCallersBuffer) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Test", &key), ERROR_SUCCESS);
  SetText(key, "", "default");
  const uint8_t dword[4] = {1, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(key, "Mode", 0, REG_DWORD, dword, 4), ERROR_SUCCESS);
  SetText(key, "Long", std::string(300, 'x'));

  uint32_t type = 0;
  uint32_t size = 0;
  // A null data buffer asks only for the type and size: 300 characters plus the zero give 301.
  EXPECT_EQ(RegQueryValueExA(key, "Long", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 301u);
  EXPECT_EQ(type, REG_SZ);
  char small[100];
  std::memset(small, '?', sizeof small);
  size = sizeof small;
  // A buffer of 100 for 301 bytes fails with ERROR_MORE_DATA and sets size to what is needed.
  EXPECT_EQ(RegQueryValueExA(key, "Long", nullptr, &type, reinterpret_cast<uint8_t*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 301u);
  EXPECT_EQ(small[0], '?');  // nothing read

  uint8_t mode[4] = {};
  size = 4;
  // "MODE" finds the value written as "Mode".
  EXPECT_EQ(RegQueryValueExA(key, "MODE", nullptr, &type, mode, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(mode[0], 1);
  // A null name reads the default value, which was stored under "" above.
  EXPECT_EQ(Text(key, nullptr), "default");
  EXPECT_EQ(RegDeleteValueA(key, "mode"), ERROR_SUCCESS);
  // The value is gone after the first delete, so the second finds nothing.
  EXPECT_EQ(RegDeleteValueA(key, "mode"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(key, "Mode", nullptr, &type, mode, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeys) {
  HKEY deep = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID\\{1}\\InprocServer32", &deep), ERROR_SUCCESS);
  // RegSetValueA makes the subkey ProgID to hold its default value, so {1} now has two subkeys.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{1}\\ProgID", REG_SZ, "KovoCOM1.01", 0),
            ERROR_SUCCESS);
  // A key with subkeys stays; deepest first works.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{1}"), ERROR_ACCESS_DENIED);
  // This leaves `deep` as a handle to a deleted key, which the next call shows.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{1}\\InprocServer32"), ERROR_SUCCESS);
  // A handle to a deleted key says so.
  EXPECT_EQ(RegSetValueExA(deep, "x", 0, REG_SZ, reinterpret_cast<const uint8_t*>("y"), 2),
            ERROR_KEY_DELETED);
  RegCloseKey(deep);
  // The tree delete removes {1} together with ProgID, which is still below it, and the lowercase
  // path still finds it.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "clsid\\{1}"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID\\{1}\\ProgID", &gone), ERROR_FILE_NOT_FOUND);
  // After the tree delete, deleting {1} again finds nothing.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{1}"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ATransactionAppliesEverythingOrNothing) {
  const auto exists = [](HKEY root, const char* path) {
    HKEY key = nullptr;
    const bool found = RegOpenKeyA(root, path, &key) == ERROR_SUCCESS;
    if (found) RegCloseKey(key);
    return found;
  };
  {
    // This scope ends without Commit, so the destructor undoes the key and its value.
    RegistryTransaction transaction;
    ASSERT_EQ(transaction.Include(HKEY_CURRENT_USER), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Undone", &key), ERROR_SUCCESS);
    SetText(key, "v", "x");
    RegCloseKey(key);
    EXPECT_TRUE(exists(HKEY_CURRENT_USER, "Software\\Undone"));  // seen by this process
  }
  EXPECT_FALSE(exists(HKEY_CURRENT_USER, "Software\\Undone"));
  {
    RegistryTransaction transaction;
    ASSERT_EQ(transaction.Include(HKEY_CURRENT_USER), ERROR_SUCCESS);
    // Each root's database must be included before writes to it become part of the transaction.
    ASSERT_EQ(transaction.Include(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    ASSERT_EQ(transaction.Include(HKEY_CLASSES_ROOT), ERROR_SUCCESS);  // the machine's again
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Done", REG_SZ, "u", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{2}", REG_SZ, "m", 0), ERROR_SUCCESS);
    // A call that fails inside it undoes only itself.
    HKEY deleted = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Gone", &deleted), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Gone"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(deleted, "x", 0, REG_SZ, reinterpret_cast<const uint8_t*>("y"), 2),
              ERROR_KEY_DELETED);
    RegCloseKey(deleted);
    // Commit succeeds despite the failed call, so both databases keep their writes.
    EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
  }
  EXPECT_TRUE(exists(HKEY_CURRENT_USER, "Software\\Done"));
  EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, "CLSID\\{2}"));
}

TEST_F(RegistryTest, KeyNamesHoldNoLineBreaks) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\two\nlines", &key),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\cr\r", &key), ERROR_INVALID_PARAMETER);
  // Not even the parent Software was made, so the name is refused before any key is created.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key), ERROR_FILE_NOT_FOUND);
}

// Enumeration by index goes on from the item answered last: items deleted
// or added between the calls neither repeat nor hide another, an added one
// comes last, and any other index counts from the first.
TEST_F(RegistryTest, EnumerationGoesOnFromTheItemAnsweredLast) {
  // Each step deletes, then adds, then asks for its index. Trace from a b c d e: a and b are
  // answered, then a is deleted; index 2 goes on from b and answers c, where counting from the
  // first over b c d e would give d. Deleting d makes index 3 answer e. After index 7, index 1 is
  // not the next one, so it counts from the first over b c e g.
  const struct {
    uint32_t index;
    const char* deleted;  // before the call
    const char* added;    // after the deletion
    const char* answer;   // "-" for no more items
  } steps[] = {
      {0, nullptr, nullptr, "a"},
      {1, nullptr, nullptr, "b"},
      {2, "a", nullptr, "c"},  // one answered before goes
      {3, "d", nullptr, "e"},  // one still to come goes
      {4, nullptr, "f", "f"},
      {5, "f", "g", "g"},  // the last answered goes, its row is made again
      {6, nullptr, nullptr, "-"},
      {7, nullptr, nullptr, "-"},
      {1, nullptr, nullptr, "c"},  // of b c e g
      {2, nullptr, nullptr, "e"},
      {0, nullptr, nullptr, "b"},
  };
  // The same steps run on subkeys and then on values, each under a key of its own.
  for (const bool values : {false, true}) {
    SCOPED_TRACE(values ? "values" : "subkeys");
    ScopedKey key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, values ? "Values" : "Keys", key.Receive()),
              ERROR_SUCCESS);
    // A value is given its own name as text. A subkey's handle goes to `child`.
    const auto add = [&](const char* name) {
      ScopedKey child;
      if (values) {
        SetText(key.get(), name, name);
      } else {
        ASSERT_EQ(RegCreateKeyA(key.get(), name, child.Receive()), ERROR_SUCCESS);
      }
    };
    // Enumeration answers in the order items were made, so these five start as indexes 0 to 4.
    for (const char* name : {"a", "b", "c", "d", "e"}) add(name);
    for (const auto& step : steps) {
      if (step.deleted != nullptr) {
        ASSERT_EQ(values ? RegDeleteValueA(key.get(), step.deleted)
                         : RegDeleteKeyA(key.get(), step.deleted),
                  ERROR_SUCCESS);
      }
      if (step.added != nullptr) add(step.added);
      // A call that finds no item must leave `name` as it is, so presetting "-" lets one
      // comparison check both outcomes.
      std::string name = "-";
      const LONG result = values ? RegEnumValue(key.get(), step.index, &name)
                                 : RegEnumKey(key.get(), step.index, &name);
      EXPECT_EQ(result, std::string(step.answer) == "-" ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS)
          << step.index;
      EXPECT_EQ(name, step.answer) << step.index;
    }
  }
}

}  // namespace
}  // namespace platform
