#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/error_text.h"
#include "texts/file_summary.h"
#include "texts/job_texts.h"
#include "texts/languages.h"
#include "texts/string_table.h"

namespace texts {
namespace {

// Both front ends take the language from the locale through the one table.
TEST(LanguageTable, TheLocaleChoosesTheLanguage) {
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* language;  // LANGUAGE, the GNU list of preferences
    const char* tag;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", nullptr, nullptr, "GER"},
      {nullptr, "fr_CA", nullptr, "FRE"},
      {"it_IT", "de_DE", nullptr, "ENG"},
      {"", "de_AT", nullptr, "GER"},
      {nullptr, nullptr, nullptr, "ENG"},
      {"C", nullptr, nullptr, "ENG"},
      // LANGUAGE comes first: its first known entry wins ...
      {"en_US.UTF-8", nullptr, "de", "GER"},
      {nullptr, "de_DE.UTF-8", "es_ES:fr_FR:de", "FRE"},
      {nullptr, "de_DE.UTF-8", "en", "ENG"},
      {nullptr, "fr_FR", "es:it", "FRE"},
      {nullptr, "fr_FR", "", "FRE"},
      // ... except under the C locale, as GNU programs read it.
      {"C", nullptr, "de", "ENG"},
      {nullptr, nullptr, "fr", "ENG"},
      {nullptr, "C.UTF-8", "fr", "FRE"},
  };
  const char* const variables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
  for (const Case& c : cases) {
    for (const char* variable : variables) unsetenv(variable);
    if (c.lcAll != nullptr) setenv("LC_ALL", c.lcAll, 1);
    if (c.lang != nullptr) setenv("LANG", c.lang, 1);
    if (c.language != nullptr) setenv("LANGUAGE", c.language, 1);
    const LanguageEntry& language = LanguageFromLocale();
    EXPECT_STREQ(language.tag, c.tag) << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-")
                                      << " " << (c.language ? c.language : "-");
  }
  for (const char* variable : variables) unsetenv(variable);
  for (const LanguageEntry& language : kLanguages) {
    EXPECT_EQ(FindLanguageTag(language.tag), &language);
    EXPECT_EQ(&LanguageByCode(language.code), &language);
    EXPECT_NE(LoadString(language.nameId + language.base), nullptr);
  }
  EXPECT_EQ(FindLanguageTag("eng"), nullptr);
  EXPECT_STREQ(LanguageByCode(10).tag, "ENG");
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
                 {EDOM, kEnglishBase, "System error 33"},
                 {EDOM, kFrenchBase, "Erreur système 33"},
                 {ELOOP, kGermanBase, "Zu viele symbolische Links (eine Schleife?)"},
                 // Our own codes, past every errno value.
                 {platform::kErrorNotRegularFile, kGermanBase,
                  "Es ist keine gewöhnliche Datei (ein FIFO, ein Gerät oder ein Socket)"},
                 {platform::kErrorRiffTooLarge, kEnglishBase,
                  "The file would pass 4 GiB, the most one RIFF form can hold"}};
  for (const auto& r : reasons) EXPECT_EQ(ReasonText(r.error, r.base), r.text) << r.error;
  // Every reason that opening, reading, writing, locking and renaming files
  // can meet has words of its own, not a number.
  for (const int error : {EACCES,
                          EPERM,
                          ENOSPC,
                          EDQUOT,
                          ENOENT,
                          ENOTDIR,
                          EROFS,
                          EISDIR,
                          EIO,
                          EFBIG,
                          ENAMETOOLONG,
                          ELOOP,
                          EXDEV,
                          EMFILE,
                          ENFILE,
                          ENOMEM,
                          EPIPE,
                          ENXIO,
                          ENODEV,
                          EBUSY,
                          ETXTBSY,
                          EEXIST,
                          EINVAL,
                          EOVERFLOW,
                          ESTALE,
                          EAGAIN,
                          EINTR,
                          ENOTEMPTY,
                          EMLINK,
                          ENOLCK,
                          EOPNOTSUPP,
                          ETIMEDOUT,
                          platform::kErrorDescriptorName,
                          platform::kErrorNotFolder}) {
    EXPECT_NE(ReasonId(error), kReasonOther) << error;
  }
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
      {JobFailure::kCannotCreateOutput, {ENOSPC, false}},  // EACCES: AFolderThatTakesNoFileIsNamed
      {JobFailure::kCannotWriteOutput, {ENOSPC, false}},
      {JobFailure::kCannotCommit, {EXDEV, false}},
      {JobFailure::kInputChanged, {0, true}},
      {JobFailure::kInputRefused, {0, true}},
      {JobFailure::kNoFrames, {0, true}},
      {JobFailure::kReferenceMismatch, {0, true}},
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
      result.verdict = convert::Verdict::kFailed;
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

TEST(JobTexts, ProgressFiguresInEachLanguage) {
  const struct {
    int64_t done;
    int64_t total;
    int64_t secondsLeft;
    int base;
    const char* text;
  } cases[] = {
      {0, 29'000'000, -1, kEnglishBase, "0% \u00b7 0.0 of 29.0 MB"},
      {12'345'678, 29'000'000, 75, kEnglishBase, "42% \u00b7 12.3 of 29.0 MB \u00b7 1:15 left"},
      {29'000'000, 29'000'000, 0, kGermanBase, "100% \u00b7 29.0 von 29.0 MB \u00b7 noch 0:00"},
      {1'500'000, 3'000'000, 3605, kFrenchBase, "50% \u00b7 1.5 sur 3.0 Mo \u00b7 encore 60:05"},
      {5, 0, -1, kEnglishBase, "0% \u00b7 0.0 of 0.0 MB"},  // an empty input
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressFigures(c.done, c.total, c.secondsLeft, c.base), c.text) << c.text;
  }
}

// An output its folder takes no new file for names the folder, the thing to
// change; other failures to create it name the file.
TEST(JobTexts, AFolderThatTakesNoFileIsNamed) {
  convert::JobResult result;
  result.verdict = convert::Verdict::kFailed;
  result.failure = convert::JobFailure::kCannotCreateOutput;
  const struct {
    int error;
    std::string output;
    std::string line;
  } cases[] = {
      {EACCES, "/media/cd/out.avi", "cannot create a file in the folder '/media/cd': "},
      {EROFS, "out.avi", "cannot create a file in the folder '.': "},
      {ENOSPC, "/tmp/out.avi", "cannot create '/tmp/out.avi': "},
  };
  for (const auto& c : cases) {
    result.error = c.error;
    EXPECT_EQ(JobFailureLine(result, "in.avi", c.output, kEnglishBase).rfind(c.line, 0), 0u)
        << JobFailureLine(result, "in.avi", c.output, kEnglishBase);
  }
  result.error = EACCES;
  EXPECT_EQ(JobFailureMessage(result, "in.avi", "/media/cd/out.avi", kGermanBase)
                .rfind("Kann im Ordner keine Datei anlegen:\n/media/cd\n\n", 0),
            0u);
}

// Every kind of damage a walk deals with has its part in the account, for
// a run that wrote a file and for a reading that did not.
TEST(JobTexts, TheAccountNamesEveryRepairAndEveryLostStream) {
  riff::WalkRecovery recovery;
  recovery.framesFound = 20;
  recovery.framesClaimed = 19;
  recovery.idsRestored = 1;
  recovery.movieListsRebuilt = 1;
  recovery.streamsLost = {1, 3};
  recovery.lostStreamChunks = 40;
  recovery.headersReplaced = 4096;
  const struct {
    bool wrote;
    int base;
    std::vector<std::string> parts;
  } cases[] = {
      {true,
       kEnglishBase,
       {"recovered 20 of 20 frames", "chunk names given back: 1",
        "movie lists rebuilt around their chunks: 1",
        "stream 1, 3 has lost its header: 40 chunks of it kept",
        "headers read in place of its first 4096 bytes"}},
      {false, kEnglishBase, {"found 20 of 20 frames", "movie list headers lost: 1"}},
      {true, kGermanBase, {"Chunk-Namen wiederhergestellt: 1", "Stream 1, 3 hat seinen Kopf"}},
      {false, kFrenchBase, {"en-têtes de listes de film perdus : 1", "le flux 1, 3 a perdu"}},
  };
  for (const auto& c : cases) {
    const std::string text = RecoveryText(recovery, 0, c.wrote, c.base);
    for (const std::string& part : c.parts) {
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
  }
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

}  // namespace
}  // namespace texts
