// Each verdict the engine can give a file, as every front end words it:
// clipmill-cli's line and JSON words, the exit status, a batch's last line,
// and the desktop's message box, queue row and queue summary (the desktop
// shows the texts/verdict_texts.h words these cases read).
#include <gtest/gtest.h>

#include <string>

#include "cli/command.h"
#include "cli/job_report.h"
#include "convert/conversion_job.h"
#include "texts/string_table.h"
#include "texts/verdict_texts.h"

namespace cli {
namespace {

using convert::JobFailure;
using convert::JobResult;
using convert::Verdict;

// Fills only the fields the wordings read: byte 1234 for a cut-off file, and 5 of 6 frames with 1
// damaged for a recovered one. The expected texts below quote these numbers.
JobResult ResultOf(Verdict verdict, JobFailure failure = JobFailure::kNone) {
  JobResult result;
  result.verdict = verdict;
  result.failure = failure;
  if (verdict == Verdict::kCutOff) result.inputEnd = 1234;
  if (verdict == Verdict::kRecovered) {
    result.recovery.framesFound = 5;
    result.recovery.framesClaimed = 6;
    result.recovery.damagedFrames = 1;
  }
  return result;
}

// A prefix test. A text shorter than `start` never matches, and an empty `start` matches any text,
// so the checks below pair an empty expectation with an emptiness test.
bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

TEST(VerdictWording, EachVerdictIsWordedAlikeByEveryFrontEnd) {
  // One verdict under one job kind, with the expected wording for each front end. Several fields
  // hold only a prefix, because the full text goes on with details.
  struct Case {
    JobResult result;
    texts::JobKind kind;
    const char* line;  // a batch's line about the file (the start of it)
    const char* json;  // the JSON's result and code
    const char* code;
    int exitStatus;
    const char* counts;  // a batch's last line with this one file; null: not printed
    const char* box;     // the desktop's box after one file (the start of it)
    const char* row;     // the desktop queue's row (the start of it)
  };
  using K = texts::JobKind;
  // Where a verdict appears under two kinds its wording changes with the kind; a converted file
  // under repair reads "copied ...: it was sound, nothing to repair" and is counted as "sound and
  // copied".
  const Case cases[] = {
      {ResultOf(Verdict::kConverted), K::kConvert, "converted 'in.avi' -> 'out.avi'", "done", "ok",
       kExitOk, "1 of 1 files converted", "", "Done"},
      {ResultOf(Verdict::kConverted), K::kRepair,
       "copied 'in.avi' -> 'out.avi': it was sound, nothing to repair", "done", "ok", kExitOk,
       "1 of 1 files sound and copied", "", "Done"},
      {ResultOf(Verdict::kRecovered), K::kConvert,
       "recovered 'in.avi' -> 'out.avi': recovered 5 of 6 frames; ", "recovered", "damaged",
       kExitFailed,
       "0 of 1 files converted, 1 recovered (frames lost or pictures damaged); not converted in "
       "full: 'in.avi'",
       "The file:\nin.avi\nis damaged; the output holds what could be kept:\nrecovered 5 of 6 "
       "frames; ",
       "Recovered: recovered 5 of 6 frames; "},
      {ResultOf(Verdict::kRecovered), K::kRepair,
       "recovered 'in.avi' -> 'out.avi': recovered 5 of 6 frames; ", "recovered", "damaged",
       kExitFailed,
       "0 of 1 files sound and copied, 1 recovered (frames lost or pictures damaged); not "
       "repaired in full: 'in.avi'",
       "The file:\nin.avi\nis damaged", "Recovered: "},
      {ResultOf(Verdict::kCutOff), K::kConvert,
       "cut short 'in.avi' -> 'out.avi': it ends early, at byte 1234; the output holds what was "
       "there, as a complete file",
       "cut-off", "cut-off", kExitFailed,
       "0 of 1 files converted, 1 cut off (the file ended early); not converted in full: "
       "'in.avi'",
       "The file:\nin.avi\nends early; the output holds what was there.",
       "Cut off: the file ends early, at byte 1234"},
      {ResultOf(Verdict::kCutOff), K::kMap,
       "mapped 'in.avi' -> 'out.avi': it ends early, at byte 1234, inside a list; the map stops "
       "there",
       "cut-off", "cut-off", kExitFailed,
       "0 of 1 files mapped, 1 cut off (the file ended early); not mapped in full: 'in.avi'",
       "The file:\nin.avi\nends early", "Cut off: "},
      {ResultOf(Verdict::kSkipped), K::kConvert, "skipped 'in.avi': 'out.avi' exists", "skipped",
       "skipped-existing", kExitOk, "0 of 1 files converted, 1 skipped (the output exists)", "",
       "'out.avi' exists; left alone, nothing was written"},
      {ResultOf(Verdict::kRefused, JobFailure::kNoMotionJpeg), K::kConvert,
       "not converted 'in.avi': 'in.avi' has no Motion-JPEG video; nothing was written", "refused",
       "no-motion-jpeg", kExitFailed, "0 of 1 files converted; not converted in full: 'in.avi'",
       "File:\nin.avi\nhas no MJPG Video.", "'in.avi' has no Motion-JPEG video"},
      {ResultOf(Verdict::kDeclined), K::kConvert,
       "not converted 'in.avi': not converted; nothing was written", "declined", "declined",
       kExitFailed, "0 of 1 files converted; not converted in full: 'in.avi'", "", "Declined"},
      {ResultOf(Verdict::kFailed, JobFailure::kNoFrames), K::kRepair,
       "not repaired 'in.avi': 'in.avi' holds no frames; nothing was written", "failed",
       "no-frames", kExitFailed, "0 of 1 files sound and copied; not repaired in full: 'in.avi'",
       "The file:\nin.avi\nholds no frames.", "'in.avi' holds no frames; nothing was written"},
      {ResultOf(Verdict::kCancelled), K::kConvert, "", "cancelled", "cancelled", kExitCancelled,
       nullptr, "", "Stopped"},
  };
  for (const Case& c : cases) {
    const JobResult& result = c.result;
    // Names the failing case in messages by its result word and the kind's enum number.
    const std::string what = std::string(convert::ResultWord(result.verdict)) + " / " +
                             std::to_string(static_cast<int>(c.kind));
    // The batch style; the style for a file named alone differs only in its second flag.
    const ReportStyle batch{c.kind, false, false, texts::kEnglishBase};
    const FileReport report = ReportFile(result, "", "in.avi", "out.avi", batch);
    // An empty expected line requires an empty report line; otherwise the report line only has to
    // begin with the expected text.
    EXPECT_TRUE(StartsWith(report.line, c.line) && (*c.line != '\0' || report.line.empty()))
        << what << ": " << report.line;
    // The JSON is checked by substring search for exact "key":"value" pairs, so these fields must
    // be written with no space around the colon.
    const std::string json = FileJson("convert", 0, "in.avi", "out.avi", result, report).Text();
    EXPECT_NE(json.find(std::string("\"result\":\"") + c.json + "\""), std::string::npos)
        << what << ": " << json;
    EXPECT_NE(json.find(std::string("\"code\":\"") + c.code + "\""), std::string::npos)
        << what << ": " << json;
    // The exit status depends on the verdict alone. In this table, converted and skipped files
    // give kExitOk, a cancelled run gives its own status, and the rest give kExitFailed.
    EXPECT_EQ(ExitStatus(result.verdict), c.exitStatus) << what;

    // A file named alone prints nothing when it is whole and was written,
    // and otherwise no more than its batch line says.
    const FileReport single =
        ReportFile(result, "", "in.avi", "out.avi", {c.kind, true, false, texts::kEnglishBase});
    // Skipped files still print a line when named alone; only converted and cancelled ones stay
    // silent.
    EXPECT_EQ(single.line.empty(),
              result.verdict == Verdict::kConverted || result.verdict == Verdict::kCancelled)
        << what << ": " << single.line;

    if (c.counts != nullptr) {
      texts::VerdictTally tally;
      tally.Add(result.verdict);
      // The file is named only for a verdict convert::Whole calls not whole, which yields the "not
      // converted in full: 'in.avi'" tail of the expected counts.
      const std::string notWhole = convert::Whole(result.verdict) ? "" : "'in.avi'";
      EXPECT_EQ(texts::CountsLine(tally, c.kind, notWhole, texts::kEnglishBase), c.counts) << what;
    }
    const std::string box = texts::BoxText(result, "in.avi", "out.avi", texts::kEnglishBase);
    // The same prefix-or-empty rule applies to the desktop's box text.
    EXPECT_TRUE(StartsWith(box, c.box) && (*c.box != '\0' || box.empty())) << what << ": " << box;
    const std::string row = texts::QueueStateText(result, "in.avi", "out.avi", texts::kEnglishBase);
    EXPECT_TRUE(StartsWith(row, c.row)) << what << ": " << row;
  }
}

// The JSON's result and code words are the engine's, one per verdict, and
// a check's verdicts have theirs in the same table.
TEST(VerdictWording, EveryVerdictHasItsStableWords) {
  struct Case {
    Verdict verdict;
    const char* result;
    const char* code;
  };
  const Case cases[] = {
      {Verdict::kConverted, "done", "ok"},       {Verdict::kRecovered, "recovered", "damaged"},
      {Verdict::kCutOff, "cut-off", "cut-off"},  {Verdict::kSkipped, "skipped", "skipped-existing"},
      {Verdict::kRefused, "refused", "refused"}, {Verdict::kDeclined, "declined", "declined"},
      {Verdict::kFailed, "failed", "failed"},    {Verdict::kCancelled, "cancelled", "cancelled"},
      {Verdict::kSound, "sound", "sound"},       {Verdict::kDamaged, "damaged", "damaged"},
  };
  // Ties this table to convert::kVerdicts, so a verdict added without its words listed here fails
  // the test.
  ASSERT_EQ(std::size(cases), std::size(convert::kVerdicts));
  for (const Case& c : cases) {
    EXPECT_STREQ(convert::ResultWord(c.verdict), c.result);
    EXPECT_STREQ(convert::VerdictCode(c.verdict), c.code);
  }
  // The code word is refined by the failure: failed with kCannotOpenInput gives
  // "cannot-open-input", while failed alone gives "failed".
  EXPECT_STREQ(convert::VerdictCode(Verdict::kFailed, JobFailure::kCannotOpenInput),
               "cannot-open-input");
  EXPECT_STREQ(convert::VerdictCode(Verdict::kRefused, JobFailure::kNotReadable),
               "not-avi-or-wave");
}

// Files of a run counted apart by their verdicts, in every language.
TEST(VerdictWording, ABatchCountsEachVerdictApart) {
  texts::VerdictTally tally;
  // 10 converted plus five others make 15 files. The expected lines list recovered, cut off and
  // skipped, but the one failed file appears only in the total.
  for (int i = 0; i < 10; ++i) tally.Add(Verdict::kConverted);
  for (const Verdict verdict : {Verdict::kRecovered, Verdict::kRecovered, Verdict::kCutOff,
                                Verdict::kSkipped, Verdict::kFailed}) {
    tally.Add(verdict);
  }
  // An empty list of files not whole gives no "not converted in full" tail.
  EXPECT_EQ(texts::CountsLine(tally, texts::JobKind::kConvert, "", texts::kEnglishBase),
            "10 of 15 files converted, 2 recovered (frames lost or pictures damaged), 1 cut off "
            "(the file ended early), 1 skipped (the output exists)");
  // The same tally in German, with the same numbers in the same order.
  EXPECT_EQ(texts::CountsLine(tally, texts::JobKind::kConvert, "", texts::kGermanBase),
            "10 von 15 Dateien konvertiert, 2 gerettet (Bilder verloren oder beschädigt), 1 "
            "gekürzt (die Datei endete vorzeitig), 1 übersprungen (die Ausgabe gibt es schon)");
  // And in French, where the count stands before the noun in each part.
  EXPECT_EQ(texts::CountsLine(tally, texts::JobKind::kConvert, "", texts::kFrenchBase),
            "10 fichiers sur 15 convertis, 2 récupérés (images perdues ou abîmées), 1 tronqués (le "
            "fichier se terminait trop tôt), 1 sautés (la sortie existe déjà)");
}

}  // namespace
}  // namespace cli
