// The converter's string resources: every text that the conversion job, the
// summary lines, the information dialog and the mode list show, in English
// (identifier), German (identifier + 1000) and French (identifier + 2000).
// Shared by clipmill and clipmill-cli. Texts are static; nothing is owned.
#pragma once

#include <string>
#include <vector>

#include "convert/job_messages.h"

namespace texts {

// Language bases: added to an English identifier to reach the other texts.
constexpr int kEnglishBase = 0;
constexpr int kGermanBase = 1000;
constexpr int kFrenchBase = 2000;

// Identifiers of the texts (English; add the base for the others).
enum StringId : int {
  kLanguageNames = 20,  // 20 English, 21 German, 22 French
  kAboutMenuText = 101,
  kAviFilter = 201,
  kTextFilter = 202,
  kNoInformation = 203,
  kSummaryFrames = 204,
  kSummaryLength = 205,
  kSummaryBuffer = 206,
  kVideoInitial = 208,
  kVideoLength = 209,
  kVideoSize = 210,
  kVideoBuffer = 211,
  kAudioInitial = 212,
  kAudioLength = 213,
  kAudioFormat = 214,
  kAudioBuffer = 215,
  kInfoFrames = 216,
  kInfoLength = 217,
  kInfoSize = 218,
  kInfoBuffer = 219,
  // The conversion job's questions, numbered where the job defines them.
  kNotQx62 = convert::kMessageNotQx62,
  kNotQx63 = convert::kMessageNotQx63,
  kConvertAnyway = convert::kMessageConvertAnyway,
  // The message boxes of the desktop program.
  kCannotWrite = 222,
  kNoMjpgVideo = 223,
  kInputEndedEarly = 232,
  kNoHelpFile = 233,
  kCannotRead = 234,
  kOutOfMemory = 235,
  kCannotWriteOutput = 236,
  kMapOverInputBox = 237,
  kOutputIsFolder = 238,
  kCannotCommit = 239,
  kWrittenLine = 240,  // "%s" the file, "%d" its frames
  kMapWrittenLine = 241,
  kAlreadyBoardLine = 242,
  kNotReadableLine = 243,
  kStoppedLine = 244,
  kInputChanged = 245,
  kInputRefused = 246,
  kRecoveredBox = 247,  // "%s" the file; the recovery's line follows
  kNoFramesBox = 248,
  kOutputIsInputBox = 249,
  // The system's reasons for a failure, in the table's own words.
  kReasonDenied = 250,
  kReasonDiskFull = 251,
  kReasonNotFound = 252,
  kReasonReadOnly = 253,
  kReasonFolder = 254,
  kReasonIo = 255,
  kReasonTooLarge = 256,
  kReasonNameTooLong = 257,
  kReasonOther = 258,  // "%d" the system's error number
  kReasonNotRegular = 259,
  kReasonPastFourGiB = 260,
  kReasonNotFolder = 261,  // a name that should be a folder and is something else
  // The desktop program while a conversion runs.
  kStopAndCloseBox = 262,
  kProgressFigures = 263,   // "%d" percent, "%.1f" MB done, "%.1f" MB in all
  kProgressTimeLeft = 264,  // "%s" minutes and seconds, appended to the figures
  kProgressCaption = 265,   // "%d" percent, "%s" the window's caption
  // One line for a terminal naming the file ("%s", quoted) and the cause of a
  // failed or refused run; "%r" is the system's reason or the walker's account.
  kLineNoMotionJpeg = 267,
  kLineOutputIsInput = 268,
  kLineMapOverInput = 269,
  kLineCannotOpen = 270,
  kLineOutOfMemory = 271,
  kLineCannotCreate = 272,
  kLineCannotWrite = 273,
  kLineCannotCommit = 274,
  kLineInputChanged = 275,
  kLineInputRefused = 276,
  kLineNotReadable = 277,
  kLineAlreadyBoard = 278,
  kLineOutputIsFolder = 279,
  kLineNeedsRegularFile = 280,
  kLineNoFrames = 281,
  // The parts of a damaged input's account, joined with "; " ("%d" numbers).
  kRecoveredFrames = 282,  // a conversion or repair: kept of expected
  kFoundFrames = 283,      // the map and the check: found of expected
  kSkippedRange = 284,     // bytes, first byte, end
  kMoreSkipped = 285,      // ranges, bytes
  kSizesRebuilt = 286,
  kSizesWrong = 287,
  kDamagedPictures = 288,
  kCountsRebuilt = 289,  // what the headers claimed
  kCountsWrong = 290,    // what the headers claim
  kEndsEarlyAt = 291,
  kIndexWrong = 292,  // entries that point at no chunk
  kNoIndex = 293,
  // The check of a file: its verdict ("%s" the file) and the details.
  kCheckSound = 294,      // frames
  kCheckDamaged = 295,    // the account follows
  kSizeRepairedAt = 296,  // chunk start, what the file says, what the bytes show
  kDamagedFrameAt = 297,  // frame number (from 0)
  kModeText = 300,        // 300 + mode number (convert::kModes)
  // More of the system's reasons.
  kReasonLinkLoop = 320,
  kReasonOtherDevice = 321,
  kReasonTooManyOpen = 322,
  kReasonNoMemory = 323,
  kReasonPipeClosed = 324,
  kReasonNoDevice = 325,
  kReasonBusy = 326,
  kReasonExists = 327,
  kReasonInvalid = 328,
  kReasonOverflow = 329,
  kReasonStale = 330,
  kReasonTryAgain = 331,
  kReasonNotEmpty = 332,
  kReasonTooManyLinks = 333,
  kReasonNoLocks = 334,
  kReasonNotSupported = 335,
  kReasonTimedOut = 336,
  kReasonDescriptor = 337,  // the name of an open descriptor (/dev/stdout)
  // A damaged clip read behind the headers of a reference clip.
  kLineReferenceMismatch = 340,  // "%s" the file, "%r" the first difference
  kReferenceMismatchBox = 341,
  kDifferencePictureSize = 342,  // theirs, the reference's (width, height each)
  kDifferencePicturesPerFrame = 343,
  kDifferenceUndeclaredStream = 344,  // stream number, streams declared
  kDifferenceStreamKind = 345,        // stream number
  kDifferenceSoundBlocks = 346,       // chunk size, block size
  kHeadersLent = 347,                 // bytes replaced; a part of the recovery's account
  kLineReferenceUnusable = 348,       // "%s" the reference, "%r" why
  kReferenceNotAClip = 349,
  // More of the check's account: pictures that do not decode, chunks that no
  // index names, and frames found where no header gave a total.
  kPicturesNotDecoding = 298,  // frames
  kFrameNotDecodingAt = 299,   // frame number (from 0)
  kChunksUnindexed = 350,      // stream chunks of later forms
  kFoundFramesNoClaim = 351,   // frames found (the map and the check)
  kIdsRestored = 352,          // chunk names given back
  kMovieListsRebuilt = 353,    // a conversion or repair
  kMovieListsLost = 354,       // the map and the check
  kStreamsLost = 355,          // "%s" the streams' numbers, "%d" their chunks
  // A folder that takes no new file ("%s" the folder, "%r" the reason).
  kLineFolderRefuses = 356,
  kFolderRefusesBox = 357,
  // The desktop program's queue of files: its columns, a file's states, and
  // what the queue did.
  kQueueFileColumn = 400,
  kQueueFlavourColumn = 401,
  kQueueFramesColumn = 402,
  kQueueStateColumn = 403,
  kQueueWaiting = 404,
  kQueueConverting = 405,
  kQueueDone = 406,
  kQueueStopped = 407,
  kQueueSameOutput = 408,  // "%s" the earlier file
  // What became of each file (texts/result_strings.h): "%s" the file, "%o"
  // where its output went, "%r" the rest, "%d" a number.
  kCountConverted = 409,  // converted, files; the counts below follow
  kLineConverted = 410,
  kLineMapped = 411,
  kLineSoundCopied = 412,  // a repair of a sound file
  kLineRecovered = 413,    // the account
  kLineMappedDamaged = 414,
  kLineCutShort = 415,  // where the input ended
  kLineMapCutShort = 416,
  kLineWarnCutShort = 417,  // a file named alone
  kLineWarnMapCutShort = 418,
  kLineWarnRecovered = 419,
  kLineSkipped = 420,        // "%r" the output
  kLineSkippedSingle = 421,  // "%s" the output
  kLineCancelled = 422,
  kLineNotConverted = 423,  // the cause
  kLineNotMapped = 424,
  kLineNotRepaired = 425,
  kLineDeclined = 426,  // the question and its answer
  kLineDeclinedUnasked = 427,
  kInPlace = 428,
  kLineRefused = 429,  // a refusal without a cause
  kCountMapped = 430,
  kCountSound = 431,      // a repair's files that were sound
  kCountRecovered = 432,  // each count below: ", N ..."
  kCountCutOff = 433,
  kCountSkipped = 434,
  kCountNotConverted = 435,  // the names
  kCountNotMapped = 436,
  kCountNotRepaired = 437,
  kQueueRecovered = 438,  // the account
  kQueueCutOff = 439,     // where the input ended
  kCancelledNoneFinished = 440,
  kCancelledSomeFinished = 441,  // finished, files, their names
  kQueueDeclined = 442,          // the user answered No
  kQueueEscAgain = 443,          // a file stopped by Esc; the queue goes on
  kQueueReplaceOutputs = 444,    // "%d" files whose outputs exist
  kQueueRemove = 445,            // the queue's menu
  kQueueMoveUp = 446,
  kQueueMoveDown = 447,
  kQueueRunAgain = 448,
  kQueueOpenOutputFolder = 449,
  // clipmill-cli's help: the program's and each command's (printed as they
  // are; a "%" in them is text).
  kHelpProgram = 500,
  kHelpConvert = 501,
  kHelpRepair = 502,
  kHelpMap = 503,
  kHelpCheck = 504,
  kHelpClassify = 505,
  kHelpInfo = 506,
};

// The text of `id` (identifier + language base), or none when there is no
// such text. UTF-8.
const char* LoadString(int id);
// Every identifier the table holds, each language's own, in the table's
// order (ascending, which LoadString's search relies on).
std::vector<int> StringIds();

// The string id (English) that words the system error number `error`.
int ReasonId(int error);
// That text in the language of `languageBase`, the number filled in.
std::string ReasonText(int error, int languageBase);
// Text `id` + `languageBase` with its "%s" replaced by `name` (no other
// conversion is read, so a "%" in the name is harmless).
std::string MessageText(int id, const std::string& name, int languageBase);

// Dialog layouts ("templates"): the main dialog 102, the About dialog 100
// (each + language base) and the information dialog 129 (English only).
constexpr int kMainLayout = 102;
constexpr int kAboutLayout = 100;
constexpr int kInfoLayout = 129;
// Pseudo control ids for texts that belong to no numbered control.
constexpr int kCaption = -1;
constexpr int kInputGroup = -2;
constexpr int kOutputGroup = -3;
constexpr int kAboutName = -4;
constexpr int kAboutFor = -5;
constexpr int kAboutVersion = -6;
constexpr int kParameterGroup = -7;
// The text of `control` in dialog layout `layout` (identifier + base), or "".
const char* DialogText(int layout, int control);

}  // namespace texts
