#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixture/test_support.h"
#include "platform/error_text.h"
#include "texts/colour_bar.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"
#include "texts/language_setting.h"
#include "texts/registry_value.h"
#include "texts/string_table.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = fixture::FreshTestFolder("texts");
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

// Both front ends take the language from the locale through the one table.
TEST(LanguageTable, TheLocaleChoosesTheLanguage) {
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* tag;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", nullptr, "GER"}, {nullptr, "fr_CA", "FRE"},
      {"it_IT", "de_DE", "ENG"},       {"", "de_AT", "GER"},
      {nullptr, nullptr, "ENG"},       {"C", nullptr, "ENG"},
  };
  for (const Case& c : cases) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(variable);
    if (c.lcAll != nullptr) setenv("LC_ALL", c.lcAll, 1);
    if (c.lang != nullptr) setenv("LANG", c.lang, 1);
    const LanguageEntry& language = LanguageFromLocale();
    EXPECT_STREQ(language.tag, c.tag)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
    EXPECT_EQ(UserLanguageFromLocale(), 0x0400 | language.code);
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(variable);
  for (const LanguageEntry& language : kLanguages) {
    EXPECT_EQ(FindLanguageTag(language.tag), &language);
    EXPECT_EQ(&LanguageByCode(language.code), &language);
    EXPECT_NE(LoadString(language.nameId + language.base), nullptr);
  }
  EXPECT_EQ(FindLanguageTag("eng"), nullptr);
  EXPECT_STREQ(LanguageByCode(10).tag, "ENG");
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

TEST(StringTable, EveryLanguageHasItsTexts) {
  EXPECT_STREQ(LoadString(kModeText + 2), "AVI     -> AVIQX62");
  EXPECT_STREQ(LoadString(kModeText + 1 + kGermanBase), "AVIQX62 -> AVI (Standbilder)");
  EXPECT_STREQ(LoadString(kModeText + 4 + kFrenchBase), "AVI     -> AVI images");
  EXPECT_STREQ(LoadString(kLanguageNames + 2 + kGermanBase), "Französisch");
  EXPECT_STREQ(LoadString(kAudioInitial), "%c%c%c%c       Initial %d Frames");
  EXPECT_EQ(LoadString(207), nullptr);
  EXPECT_STREQ(DialogText(kMainLayout + kFrenchBase, 1000), "&Démarrage");
  EXPECT_STREQ(DialogText(kAboutLayout + kGermanBase, kCaption), "Zu Ihrer Information");
}

// The conversions a text takes ("%s", "%4d", "%.2lf", "%r" ...), in order.
std::vector<std::string> Conversions(const char* text) {
  std::vector<std::string> conversions;
  for (const char* at = text; *at != '\0'; ++at) {
    if (*at != '%') continue;
    const size_t length = std::strspn(at + 1, "-+ #0123456789.l") + 2;
    conversions.emplace_back(at, std::min(length, std::strlen(at)));
    at += conversions.back().size() - 1;
  }
  return conversions;
}

// Each text the table holds, in whatever language, is there in all three,
// taking the same conversions as the English one, so a translation fills in
// what the English text does.
TEST(StringTable, EveryTextIsInEveryLanguageWithTheSameConversions) {
  EXPECT_EQ(Conversions("%4d of %.2lf [%%] %s%c"),
            (std::vector<std::string>{"%4d", "%.2lf", "%%", "%s", "%c"}));
  const std::vector<int> ids = StringIds();
  ASSERT_GT(ids.size(), 3u * 50u);  // far from an empty table
  // LoadString searches the table, so it must be in ascending order.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an identifier twice";
  for (const int id : ids) {
    const int base = id / 1000 * 1000;
    ASSERT_TRUE(base == kEnglishBase || base == kGermanBase || base == kFrenchBase) << id;
    const char* english = LoadString(id - base);
    ASSERT_NE(english, nullptr) << id - base << " (the English of " << id << ")";
    for (const int other : {kEnglishBase, kGermanBase, kFrenchBase}) {
      const char* text = LoadString(id - base + other);
      ASSERT_NE(text, nullptr) << id - base + other << " (beside " << id << ")";
      EXPECT_EQ(Conversions(text), Conversions(english)) << id - base + other << ": " << text;
    }
  }
}

TEST(StringTable, SystemReasonsInTheTablesWords) {
  const struct {
    int error;
    int base;
    const char* text;
  } reasons[] = {{EACCES, kEnglishBase, "Permission denied"},
                 {EPERM, kGermanBase, "Zugriff verweigert"},
                 {ENOSPC, kFrenchBase, "Le disque est plein"},
                 {ENOENT, kGermanBase, "Datei oder Ordner nicht gefunden"},
                 {EXDEV, kEnglishBase, "System error 18"},
                 {EXDEV, kFrenchBase, "Erreur système 18"},
                 // Our own codes, past every errno value.
                 {platform::kErrorNotRegularFile, kGermanBase,
                  "Es ist keine gewöhnliche Datei (ein FIFO, ein Gerät oder ein Socket)"},
                 {platform::kErrorRiffTooLarge, kEnglishBase,
                  "The file would pass 4 GiB, the most one RIFF form can hold"}};
  for (const auto& r : reasons) EXPECT_EQ(ReasonText(r.error, r.base), r.text) << r.error;
  // The name fills the "%s"; a "%" in it is printed as it stands.
  EXPECT_EQ(MessageText(kCannotWriteOutput, "/tmp/100%d.avi", kGermanBase),
            "Kann nicht schreiben:\n/tmp/100%d.avi");
}

// Regression: an audio handler of 0x01 was drawn as a box glyph.
// Every failure of the job has its box and its line in every language, naming
// the file it is about; the desktop and the command line word it alike.
TEST(JobTexts, EveryFailureIsWordedInEveryLanguage) {
  using convert::JobFailure;
  // What each failure comes with and which file it is about. Every worded
  // failure must be here, so a new one is not left untested.
  struct Expected {
    int error;
    bool namesInput;
  };
  const std::map<JobFailure, Expected> expected = {
      {JobFailure::kNotReadable, {0, true}},
      {JobFailure::kAlreadyBoardFlavour, {0, true}},
      {JobFailure::kNoMotionJpeg, {0, true}},
      {JobFailure::kOutputIsInput, {0, false}},
      {JobFailure::kMapOverInput, {0, false}},
      {JobFailure::kUnusableDestination, {platform::kErrorNotRegularFile, false}},
      {JobFailure::kCannotOpenInput, {ENOENT, true}},
      {JobFailure::kOutOfMemory, {0, true}},
      {JobFailure::kCannotCreateOutput, {EACCES, false}},
      {JobFailure::kCannotWriteOutput, {ENOSPC, false}},
      {JobFailure::kCannotCommit, {EXDEV, false}},
      {JobFailure::kInputChanged, {0, true}},
      {JobFailure::kInputRefused, {0, true}},
      {JobFailure::kNoFrames, {0, true}},
  };
  const std::vector<JobFailure> worded = WordedFailures();
  EXPECT_EQ(worded.size(), expected.size()) << "an expected failure without words";
  EXPECT_EQ(std::count(worded.begin(), worded.end(), JobFailure::kNone), 0);
  for (int base : {kEnglishBase, kGermanBase, kFrenchBase}) {
    for (const JobFailure failure : worded) {
      const auto found = expected.find(failure);
      ASSERT_NE(found, expected.end())
          << "no expectation for failure " << static_cast<int>(failure);
      const Expected& f = found->second;
      convert::JobResult result;
      result.outcome = convert::JobOutcome::kFailed;
      result.failure = failure;
      result.error = f.error;
      result.text = "a frame of 4 GiB";
      const std::string name = f.namesInput ? "in.avi" : "out.avi";
      const std::string line = JobFailureLine(result, "in.avi", "out.avi", base);
      EXPECT_NE(line.find("'" + name + "'"), std::string::npos) << base << ": " << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      EXPECT_EQ(line.find('%'), std::string::npos) << line;
      if (f.error != 0) {
        EXPECT_NE(line.find(ReasonText(f.error, base)), std::string::npos) << line;
      }
      const std::string box = JobFailureMessage(result, "in.avi", "out.avi", base);
      EXPECT_NE(box.find(name), std::string::npos) << base << ": " << box;
      if (f.error != 0) {
        EXPECT_NE(box.find(ReasonText(f.error, base)), std::string::npos) << box;
      }
    }
  }
  convert::JobResult folder;
  folder.failure = JobFailure::kUnusableDestination;
  folder.error = EISDIR;
  EXPECT_EQ(JobFailureLine(folder, "in.avi", "out", kEnglishBase),
            "cannot write 'out': It is a folder; name a file, so nothing was read or written");
  EXPECT_EQ(JobFailureMessage(folder, "in.avi", "out", kEnglishBase),
            "The output:\nout\nis a folder. Please name a file.");
  EXPECT_EQ(JobFailureLine(convert::JobResult{}, "in.avi", "out", kEnglishBase), "");
  EXPECT_EQ(CannotOpenLine("100%s.avi", ENOENT, kFrenchBase),
            "impossible d'ouvrir '100%s.avi': " + ReasonText(ENOENT, kFrenchBase));
}

TEST(FileSummary, ControlBytesInCodesAreShownReadably) {
  const struct {
    char code[4];
    const char* shown;
  } cases[] = {{{'M', 'J', 'P', 'G'}, "MJPG"},
               {{1, 0, 0, 0}, "\\x01   "},
               {{'a', '\x7f', '\xe9', '\n'}, "a\\x7F\\xE9\\x0A"}};
  for (const auto& c : cases) EXPECT_EQ(ReadableFourCC(c.code), c.shown);
}

class Display : public DisplayCapabilities {
 public:
  Display(bool palette, int colours, int bits)
      : palette_(palette), colours_(colours), bits_(bits) {}
  bool HasPalette() const override { return palette_; }
  int ColourCount() const override { return colours_; }
  int BitsPerPixel() const override { return bits_; }

 private:
  bool palette_;
  int colours_;
  int bits_;
};

TEST(ColourBar, BandColoursRunFromBlueToRed) {
  struct Case {
    int i, n;
    int red, green, blue;
  };
  for (const Case& c :
       {Case{0, 180, 0, 0, 255}, Case{20, 180, 0, 66, 189}, Case{60, 180, 95, 255, 0},
        Case{100, 180, 255, 250, 0}, Case{150, 180, 255, 86, 0}, Case{179, 180, 255, 0, 0},
        Case{37, 200, 0, 160, 95}}) {
    const uint32_t colour = ColourBarModel::BandColour(c.i, c.n);
    EXPECT_EQ(Red(colour), c.red) << c.i << "/" << c.n;
    EXPECT_EQ(Green(colour), c.green) << c.i << "/" << c.n;
    EXPECT_EQ(Blue(colour), c.blue) << c.i << "/" << c.n;
  }
}

TEST(ColourBar, TheDisplayDecidesBandsAndDrawing) {
  struct Case {
    Display display;
    int displayClass;
    int bands;  // of a 201-pixel strip
    bool palette;
  };
  const Case cases[] = {
      {Display(true, 20, 8), 2, 180, true},     // 256-colour palette display
      {Display(false, 16, 4), 0, 180, false},   // 16 colours
      {Display(false, 2, 1), 0, 180, false},    // monochrome
      {Display(false, -1, 24), 1, 201, false},  // true colour
      {Display(false, 65536, 16), 1, 201, false},
  };
  for (const Case& c : cases) {
    ColourBarModel model;
    model.Classify(c.display);
    EXPECT_EQ(model.displayClass(), c.displayClass);
    const auto bands = model.Bands(201);
    ASSERT_EQ(static_cast<int>(bands.size()), c.bands);
    EXPECT_EQ(bands.front().left, 0);
    EXPECT_EQ(bands.back().right, 201);
    EXPECT_EQ(model.BuildPalette().size(), c.palette ? 180u : 0u);
    EXPECT_EQ(bands[1].paletteIndex, c.palette ? 1 : -1);
  }
  // 201 pixels in 180 bands: most one pixel wide, some two.
  ColourBarModel palette;
  palette.Classify(Display(true, 20, 8));
  int twoWide = 0;
  for (const auto& band : palette.Bands(201)) {
    EXPECT_GE(band.right - band.left, 1);
    EXPECT_LE(band.right - band.left, 2);
    twoWide += band.right - band.left == 2;
  }
  EXPECT_EQ(twoWide, 21);
  EXPECT_TRUE(ColourBarModel::CanRealizePalette(Display(true, 20, 8)));
  EXPECT_FALSE(ColourBarModel::CanRealizePalette(Display(false, -1, 32)));
}

}  // namespace
}  // namespace ui
