#include "converter-ui/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "converter-ui/language_setting.h"
#include "fixture/test_support.h"
#include "platform/storage/registry.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = fixture::FreshTestFolder("settings");
    fixture::UsePrivateSettingsStore(dir);
  }
};

TEST_F(SettingsTest, LanguageComesFromTheStoredChoiceElseTheSystem) {
  struct Case {
    const char* stored;  // none: no "Language" value
    uint16_t system;
    uint16_t code;
    int base;
  };
  const Case cases[] = {
      {nullptr, 0x0407, 7, 1000},  {nullptr, 0x0807, 7, 1000},  // German, Swiss German
      {nullptr, 0x0C0C, 12, 2000},                              // Canadian French
      {nullptr, 0x0410, 9, 0},                                  // Italian: English
      {"FRE", 0x0407, 12, 2000},                                // the stored choice wins
      {"fre", 0x040C, 9, 0},                                    // tags match case-sensitively
      {"GER", 0x0409, 7, 1000},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.stored != nullptr) {
      ASSERT_TRUE(Settings::Language().StoreText(c.stored));
    }
    LanguageSetting setting;
    setting.Detect(c.system);
    EXPECT_EQ(setting.languageCode(), c.code) << (c.stored ? c.stored : "-") << " " << c.system;
    EXPECT_EQ(setting.languageBase(), c.base);
  }
  LanguageSetting german;
  german.SelectCode(7);
  ASSERT_TRUE(german.StoreChoice());
  EXPECT_EQ(Settings::Language().LoadText(Settings::kLongestLanguageTag), "GER");
}

// The desktop's language id comes from the locale through the one table.
TEST(UserLanguage, TheLocaleGivesTheLanguageId) {
  const struct {
    const char* lcAll;
    uint16_t id;
  } cases[] = {{"de_DE.UTF-8", 0x0407}, {"fr_CA", 0x040C}, {"it_IT", 0x0409}, {"C", 0x0409}};
  for (const auto& c : cases) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(variable);
    setenv("LC_ALL", c.lcAll, 1);
    EXPECT_EQ(UserLanguageFromLocale(), c.id) << c.lcAll;
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(variable);
}

TEST_F(SettingsTest, TextsOverAHundredCharactersAreNotStored) {
  ASSERT_TRUE(Settings::LastDirectory().StoreText(std::string(100, 'a')));
  EXPECT_FALSE(Settings::LastDirectory().StoreText(std::string(101, 'b')));
  EXPECT_EQ(Settings::LastDirectory().LoadText(Settings::kLongestFolder), std::string(100, 'a'));
  // A text longer than the reader takes is not read; one that fits exactly is.
  EXPECT_EQ(Settings::LastDirectory().LoadText(99), std::nullopt);
  EXPECT_EQ(Settings::LastDirectory().LoadText(100), std::string(100, 'a'));
  ASSERT_TRUE(Settings::Mode().StoreNumber(0x01020303));
  EXPECT_EQ(Settings::Mode().LoadNumber(), 0x01020303u);
  EXPECT_EQ(Settings::LastOutputDir().LoadNumber(), std::nullopt);
}

// A text is read up to its first zero, whether or not it was stored with
// one, and only when it fits the longest length asked for (with a zero).
TEST_F(SettingsTest, StoredTextsAreReadUpToTheirZeroAndTheLimit) {
  struct Case {
    std::string stored;
    size_t maxLength;
    std::optional<std::string> read;
  };
  const std::vector<Case> cases = {
      {std::string("GER\0", 4), 3, "GER"},
      {"GER", 3, "GER"},                           // no zero stored
      {std::string("GER\0", 4), 2, std::nullopt},  // 4 bytes do not fit 2 + 1
      {"GERM", 3, "GER"},                          // fits the bytes, cut to the length
      {std::string("GE\0R", 4), 3, "GE"},
      {std::string("\0", 1), 5, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    platform::ScopedKey key;
    ASSERT_EQ(platform::RegCreateKeyA(platform::HKEY_CURRENT_USER,
                                      "Software\\Kovo Computer Products\\Montage", key.Receive()),
              platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::RegSetValueExA(key.get(), "Language", 0, platform::REG_SZ,
                                       reinterpret_cast<const uint8_t*>(c.stored.data()),
                                       static_cast<uint32_t>(c.stored.size())),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(Settings::Language().LoadText(c.maxLength), c.read) << c.stored << " " << c.maxLength;
  }
  EXPECT_EQ(Settings::LastDirectory().LoadText(Settings::kLongestFolder), std::nullopt);
  EXPECT_EQ(Settings::Mode().LoadNumber(), std::nullopt);
  ASSERT_TRUE(Settings::Language().StoreText("ab"));  // 3 bytes: a number of them
  EXPECT_EQ(Settings::Language().LoadNumber(), 0x6261u);
}

TEST(WindowPlacement, TextRoundTripsAndDamageIsRefused) {
  const WindowPlacement place{-20, 35, 900, 560, true};
  const auto back = WindowPlacement::FromText(place.ToText());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->x, -20);
  EXPECT_EQ(back->y, 35);
  EXPECT_EQ(back->width, 900);
  EXPECT_EQ(back->height, 560);
  EXPECT_TRUE(back->maximised);
  for (const char* damaged : {"", "1 2 3 4", "1 2 0 4 0", "1 2 3 -4 0", "1 2 3 4 2",
                              "1 2 3 4 0 extra", "1 2 200000 4 0", "a b c d e"}) {
    EXPECT_FALSE(WindowPlacement::FromText(damaged).has_value()) << damaged;
  }
}

}  // namespace
}  // namespace ui
