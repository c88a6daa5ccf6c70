// RiffWalker: the base of every reader that passes over a RIFF file once,
// front to back. The walker owns the traversal: it reads chunk headers where
// they stand, keeps a stack of the RIFF forms and LISTs it is inside, and
// calls five virtual operations that derived walkers override to do their
// work. Payloads are read only by derived walkers that want them.
//
// A file may hold several RIFF forms in a row (an OpenDML file past 1 GiB
// continues its first "AVI " form in "AVIX" forms): the walk goes through
// every one of them, and ends at the first top-level chunk after a form that
// is not another form.
//
// Damaged files are walked by what their bytes show. A form or movie list
// whose size is 0, stale (smaller than what follows it) or past its parent
// takes the size its contents show; a movie chunk whose size runs into
// something no writer put there, past its list or the file, or past any
// frame's size ends where the next real chunk begins; a form header or an
// index met inside a form's lists ends those lists; and where a header is
// not one a writer put there (zeros, garbage), the walk searches for the
// next real chunk and goes on from there: inside the header list for the
// next header list chunk, so that the stream lists after the damage are
// kept; at a form's top for the next movie chunk, which with those after it
// goes into a rebuilt movie list when the form's own was lost. A frame
// chunk whose name lost a bit ("00dC") gets it back. recovery() tells what
// was skipped, repaired and lost. A healthy file costs one look at the
// header after each movie chunk.
//
// The walker owns the records on its stack; `Run` owns the file it opens for
// the length of the walk and borrows the name given to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "riff/chunk_record.h"
#include "riff/chunk_scanner.h"
#include "riff/riff_file.h"
#include "riff/walk_recovery.h"

namespace riff {

class RiffWalker {
 public:
  // Walk status codes.
  static constexpr int kStatusOk = 0;
  static constexpr int kStatusCannotCreateOutput = -3;
  static constexpr int kStatusOutOfMemory = -4;
  static constexpr int kStatusFileError = -5;
  static constexpr int kStatusInputRefused = -6;
  // Lists nested deeper than this are not entered (they stay leaves). Real
  // files nest three or four levels; the bound keeps the walk's stack, its
  // recursion through AfterChunk and the map's indentation small whatever a
  // damaged file claims.
  static constexpr size_t kDeepestNesting = 64;

  RiffWalker() = default;
  virtual ~RiffWalker() = default;
  RiffWalker(const RiffWalker&) = delete;
  RiffWalker& operator=(const RiffWalker&) = delete;

  // Opens `name` with `mode`, walks it and closes it. 1 when the walk
  // succeeded, 0 when it failed (an input that cannot be opened fails with
  // kStatusFileError and inputOpenError() telling why).
  // REQUIRES: `name` stays valid until Run returns.
  int Run(const std::string& name, OpenMode mode);
  // Walks an open file: 1 when End returned 0, else 0.
  int Walk(RiffFile& file);

  // The innermost open RIFF form or LIST, or none.
  const ChunkRecord* Top() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  // Deletes every record on the stack.
  void ClearStack() { stack_.clear(); }

  int status() const { return status_; }
  // errno of the input that Run could not open, else 0.
  int inputOpenError() const { return inputOpenError_; }
  // errno of the file error that ended the walk (kStatusFileError), else 0.
  int fileError() const { return fileError_; }
  // True when the file ended inside a list: a header could not be read
  // while lists were still open, or the last chunk claims bytes past the end.
  bool inputEndedEarly() const { return inputEndedEarly_; }
  // Offset at which the input ended early: the size the file has on disk
  // when the walk found its end (it may have shrunk since it was opened).
  int64_t inputEnd() const { return inputEnd_; }
  // Number of top-level RIFF forms the walk has entered so far.
  int formCount() const { return formCount_; }
  // What made the walk refuse its input (kStatusInputRefused), else empty.
  const std::string& inputProblem() const { return inputProblem_; }
  // What the walk skipped and repaired in a damaged file.
  const WalkRecovery& recovery() const { return recovery_; }

 protected:
  // 0 walks the file; nonzero skips straight to End.
  virtual int Begin(RiffFile& file);
  // 0 when the walk succeeded.
  virtual int End(RiffFile& file);
  // Nonzero stops the walk before the next header is read.
  virtual int BeforeChunk(const ChunkRecord* parent, RiffFile& file);
  // 0: a leaf, leave it; positive: entered (or moved on by itself); negative: stop.
  // REQUIRES: derived versions call this one for chunks they let the walk
  // enter, so that every form and list is pushed here.
  virtual int OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file);
  // Negative stops the walk. The base version reports the end of every list
  // the chunk completes (innermost first) through this same slot.
  // `parent` must not be used after calling the base version: it pops it.
  virtual int AfterChunk(const ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file);

  // The size a walk's progress runs over, given its first form: the form's
  // size, or the file's when more follows the form.
  static int64_t WalkedSize(const ChunkRecord& firstForm, RiffFile& file);

  // Walkers that load a frame's bytes hand them here right after, so that
  // a damaged picture is counted in recovery() (frames of undeclared
  // streams are not counted).
  void NoteFrameBytes(const uint8_t* data, size_t count);
  // True while the walk is inside a form's movie list, at any depth.
  bool InMovieList() const;

  // Name of the file being walked by Run, or none.
  const std::string* fileName() const { return fileName_; }
  void set_status(int status) { status_ = status; }

 private:
  // The steps of a walk through damage; each returns false to stop.
  // Deals with a header read inside a form that cannot stand where it is:
  // 0 to go on with it, 1 after moving on, -1 to stop.
  int Resynchronize(ChunkRecord& chunk, RiffFile& file);
  // Where stream chunks stand at a form's top, `found` being the first, and
  // the form has no movie list yet (its header was destroyed): makes `list`
  // the movie list that holds them and returns true.
  bool RebuildMovieList(const ChunkRecord& found, ChunkRecord& list);
  // Gives a frame chunk in a movie list back the name it lost a bit of.
  void RestoreFrameId(ChunkRecord& chunk, RiffFile& file);
  // Ends the lists from `depth` down at `at` (their sizes were stale).
  bool EndListsAt(int64_t at, size_t depth, RiffFile& file);
  // Ends the innermost open list as the walk does when it is complete.
  bool EndInnermostList(RiffFile& file);
  // Replaces a size field that cannot be true by what the bytes show.
  void RepairSize(ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file);
  void SetEnd(ChunkRecord& chunk, int64_t end);
  // Whether the picture of `frame`, which its size cuts short of an end of
  // image, goes on (without a lost block's zeros) up to the header at `next`.
  static bool PictureGoesOnTo(RiffFile& file, const ChunkRecord& frame, int64_t next);
  // Counts streams, frames and the frame total the headers claim.
  void NoteChunk(const ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file);

  std::vector<std::unique_ptr<ChunkRecord>> stack_;
  ChunkScanner scanner_;
  WalkRecovery recovery_;
  bool totalFromOdml_ = false;
  bool movieInForm_ = false;   // the form being walked has its movie list
  int64_t headerList_ = -1;    // data offset of the first form's first "hdrl"
  bool frameCounted_ = false;  // the chunk being walked counts as a frame
  const std::string* fileName_ = nullptr;
  int status_ = kStatusOk;
  int inputOpenError_ = 0;
  int fileError_ = 0;
  bool inputEndedEarly_ = false;
  int64_t inputEnd_ = 0;
  int formCount_ = 0;
  std::string inputProblem_;
};

}  // namespace riff
