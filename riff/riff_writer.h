// RiffWriter: writes the output file of a conversion in step with a walk of
// the input. For every input chunk the walker begins the corresponding output
// chunk, writes its bytes and ends it, in input order. The writer reproduces
// the chunk tree, drops the input's "JUNK" chunks, places frame chunks on
// 512-byte boundaries with filler of its own, and writes a new "idx1" index
// built from the chunks it actually wrote.
//
// By default the output's tree mirrors the input's. A FormLayout changes
// that for inputs of several RIFF forms and for outputs too large for one:
// the writer then keeps one movie list open across the input's forms, and
// either stays in one form (with one "idx1" for all of it) or goes on in
// "AVIX" forms of a set size the OpenDML way, with an "indx" super index in
// every stream's header list, an "ix##" standard index per stream and form,
// an "odml" list with the true frame total, and the legacy "idx1" for the
// first form.
//
// The writer owns its RiffFile, the records of the chunks it has open and the
// collected index entries (of the first form only, once it writes several).
// It holds no chunk data: bytes go to the file as they are handed over.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/mmio.h"
#include "riff/chunk_record.h"
#include "riff/opendml_index.h"
#include "riff/riff_file.h"

namespace riff {

class RiffWriter {
 public:
  // One entry of the "idx1" chunk, written as four little-endian 32-bit values.
  struct IndexEntry {
    FourCC ckid;
    uint32_t dwFlags = 0;
    uint32_t dwChunkOffset = 0;
    uint32_t dwChunkLength = 0;
  };
  static constexpr uint32_t AVIIF_LIST = 0x01;
  static constexpr uint32_t AVIIF_TWOCC = 0x02;
  static constexpr uint32_t AVIIF_KEYFRAME = 0x10;

  // How the output's RIFF forms are laid out.
  struct FormLayout {
    // The input's forms are joined: the caller hands over only the first
    // form's RIFF and movie list, never their ends, nor the input's "idx1";
    // FinishForms closes what the writer keeps open.
    bool joinForms = false;
    // 0 keeps the output in one form. Otherwise a form's movie list ends
    // once it would pass this many bytes and the output goes on in "AVIX"
    // forms (OpenDML). REQUIRES: joinForms.
    int64_t formSize = 0;
  };

  RiffWriter() = default;
  ~RiffWriter();
  RiffWriter(const RiffWriter&) = delete;
  RiffWriter& operator=(const RiffWriter&) = delete;

  // Sets the layout of the next output. Call before Open.
  void SetLayout(const FormLayout& layout) { layout_ = layout; }

  // How an output file is written.
  struct Hints {
    // It will replace another file when done: its bytes are handed to the
    // disk as they are written (the file system would write it all out when
    // it is renamed over the other, and the run would wait for that).
    bool replaces = false;
  };
  // Creates (or truncates) `name` for reading and writing. On failure
  // error() tells why.
  bool Open(const std::string& name, Hints hints);
  bool Open(const std::string& name) { return Open(name, Hints()); }
  // The same on storage the caller supplies (tests).
  bool Open(std::unique_ptr<platform::MmioStorage> storage);
  // Ends the open plain chunk and closes the file. Lists still open keep the
  // size 0 they were begun with (see FinishOpenLists). False, with error()
  // set, when anything written could not be stored.
  bool Close();

  // Begins the output chunk for input chunk `record`: "idx1" writes the
  // rebuilt index in its place, "JUNK" is dropped, a "movi" LIST keeps the
  // input's placement modulo 512 (512 bytes further on where its first index
  // offset would otherwise not lie below its file offset), and a frame chunk
  // (isFrame) outside a "rec " list starts on a 512-byte boundary.
  bool BeginChunk(const ChunkRecord& record, bool isFrame);
  bool WriteBytes(const void* bytes, size_t count);
  // WriteBytes of bytes that stay unchanged and readable until Settle or
  // Close (a view of the input): they may go out from where they lie.
  bool WriteLastingBytes(const void* bytes, size_t count);
  // Writes out everything handed over, so that lasting bytes may go away.
  bool Settle();
  // Ends the output chunk or list that corresponds to input chunk `record`.
  bool EndChunk(const ChunkRecord& record);
  // BeginChunk with isFrame = (count != 0), then the bytes. RIFF forms and
  // LISTs are begun this way, with no bytes.
  enum class Bytes { kCopied, kLasting };
  bool WriteChunk(const ChunkRecord& record, const void* bytes, size_t count,
                  Bytes kind = Bytes::kCopied);
  // Index offsets count from the innermost open list (the "movi" list just
  // begun); entries are collected from now on.
  void MarkMovi();
  void StopIndexing() { indexing_ = false; }
  // Writes the "idx1" chunk from the collected entries and forgets them.
  bool WriteIndex();
  // Ends every list still open, innermost first, with its true size, so that
  // an output cut short by an input that ended early is a valid file: the
  // movie list gets its index, and the headers count what was written.
  bool FinishOpenLists();
  // Ends a joined output (FormLayout::joinForms): the last movie list with
  // its indexes and the last form, then fills in the header counts.
  bool FinishForms();
  // Number of RIFF forms written so far.
  int formCount() const { return formCount_; }

  bool IsOpen() const { return file_ != nullptr && file_->IsOpen(); }
  // errno of the first open, write or close failure, else 0.
  int error() const { return error_; }
  // True once any write has failed: the output is incomplete.
  bool failed() const { return failed_; }
  const std::vector<IndexEntry>& indexEntries() const { return indexEntries_; }

 private:
  struct OpenChunk {
    ChunkRecord record;
    int indexEntry = -1;  // number of its index entry, -1 while it has none
    bool movie = false;   // the movie list being indexed (not one nested in it)
  };

  // What the header patches at the end need of each stream.
  struct StreamRecord {
    FourCC type;                // "vids", "auds", ...
    uint32_t sampleSize = 0;    // strh dwSampleSize
    int64_t headerOffset = -1;  // data offset of the output's "strh"
    int64_t superIndex = -1;    // data offset of its reserved "indx", -1 for none
  };
  // What was written of one stream number ("01wb" is 1), counted whether
  // its header came before its chunks or (in a damaged input) after them.
  struct StreamTally {
    uint32_t chunks = 0;  // chunks written
    uint32_t frames = 0;  // of them frame chunks ("db", "dc")
    uint64_t bytes = 0;   // payload bytes of all its chunks
  };
  // Two digits number the streams.
  static constexpr size_t kStreamNumbers = 100;

  // True when the chunk about to begin is the first in the indexed movie
  // list.
  bool IsFirstMovieChunk();
  // Called at the position where the movie list's first chunk begins (after
  // its filler, when `padded`): when that chunk's index offset would not lie
  // below the list's own file offset, the list moves on behind a larger
  // filler.
  bool KeepIndexBelowMovie(bool padded);
  bool EndPlainChunk();
  bool EndList();
  void AddIndexEntry(OpenChunk* chunk, bool isList);
  // Notes a movie chunk that was just written for the stream counts.
  void CountStreamChunk(const ChunkRecord& record);
  void NoteHeader(const ChunkRecord& created, const void* bytes, size_t count);
  bool IsMovieList(const OpenChunk& list) const;
  // Ends the current movie list: its standard indexes (OpenDML), the list,
  // and for the first form the "idx1" and, with a form to follow, the form.
  bool EndMovie(bool formFollows);
  // Ends the current form and begins an "AVIX" form with its movie list.
  bool StartNextForm();
  bool WriteStandardIndexes();
  bool WriteAt(int64_t offset, const void* bytes, size_t count);
  // Fills in the frame totals and lengths of what was written.
  bool PatchHeaders();
  void ResetState();
  bool Fail();
  bool Fail(int error);

  std::unique_ptr<RiffFile> file_;
  std::optional<OpenChunk> openChunk_;
  std::vector<OpenChunk> listStack_;
  std::vector<IndexEntry> indexEntries_;
  int64_t moviBase_ = 0;
  bool moviBaseSet_ = false;      // the form's first movie list set moviBase_
  int64_t movieEndedAt_ = -1;     // where the last movie list ended
  int64_t movieFillerStart_ = 0;  // where the filler before the movie list begins
  FormLayout layout_;
  OpenDmlIndex openDml_;
  std::vector<StreamRecord> streams_;
  std::array<StreamTally, kStreamNumbers> tallies_;
  int64_t mainHeaderOffset_ = -1;  // data offset of the output's "avih"
  int64_t headerList_ = -1;        // data offset of the first form's first "hdrl"
  int64_t lastStreamList_ = -1;    // data offset of the "strl" that declared the last stream
  int64_t odmlHeaderOffset_ = -1;  // data offset of its "dmlh"
  int64_t formStart_ = 0;
  int formCount_ = 0;
  // Stream lists the header list holds so far, and the frames written,
  // both as a walk of the output counts them (ChunkScanner::CountsAsFrame):
  // the header totals must agree with what a check of the output finds.
  int declaredStreams_ = 0;
  uint32_t frames_ = 0;
  uint32_t firstFormFrames_ = 0;
  bool moviOpen_ = false;
  bool indexing_ = false;
  bool alignNext_ = false;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace riff
