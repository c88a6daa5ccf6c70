/*
 * Writes an AVI-style RIFF file by replaying a walk over an input file. Callers open an output,
 * pass each input chunk through BeginChunk or WriteChunk and then EndChunk, and finish with
 * FinishOpenLists (or FinishForms) and Close. Plain chunks stay pending in openChunk_ until the
 * next call ends them, while lists stay on listStack_. Ending a chunk records its idx1 entry,
 * tallies its stream and, when layout_.formSize is set, feeds the OpenDML index. The input's own
 * "idx1" and "JUNK" are dropped: a new index is built from the recorded entries, and filler is
 * regenerated to keep the movie list and its frames on a 512-byte phase. Header fields known only
 * at the end are remembered by file offset and patched by PatchHeaders.
 */
#include "riff/riff_writer.h"

#include <cerrno>

#include "platform/byte_order.h"
#include "platform/error_text.h"
#include "riff/chunk_scanner.h"

namespace riff {
namespace {
// Each idx1 entry is four little-endian 32-bit words: id, flags, offset and length.
constexpr size_t kIndexEntrySize = 16;
constexpr int64_t kTotalFramesOffset = 16;  // in "avih"
constexpr int64_t kLengthOffset = 32;       // in "strh"
constexpr size_t kSampleSizeOffset = 44;    // in "strh"
constexpr int64_t kJunkPhase = 512;         // the alignment of the movie list and its frames
}  // namespace

// Close ends only the pending plain chunk; lists still on the stack are not finished here.
RiffWriter::~RiffWriter() {
  Close();
}

// Records the file's last error, or EIO when there is no file or it reports none, and returns
// false so callers can return its result directly.
bool RiffWriter::Fail() {
  return Fail(file_ != nullptr && file_->lastError() != 0 ? file_->lastError() : EIO);
}

// Keeps only the first error: later failures set failed_ but leave error_ as it was. Always
// returns false.
bool RiffWriter::Fail(int error) {
  failed_ = true;
  if (error_ == 0) error_ = error;
  return false;
}

// Any earlier output is closed and the per-file state cleared before the new file opens. On
// failure error_ takes the open error directly, without going through Fail.
bool RiffWriter::Open(const std::string& name, Hints hints) {
  Close();
  file_ = std::make_unique<RiffFile>();
  ResetState();
  const uint32_t flags = hints.replaces ? platform::MMIO_WRITEBACK_EARLY : 0;
  if (!file_->Open(name, OpenMode::kCreate, flags)) {
    error_ = file_->openError();
    return false;
  }
  return true;
}

// As the named overload, over storage whose ownership passes to the writer's file.
bool RiffWriter::Open(std::unique_ptr<platform::MmioStorage> storage) {
  Close();
  file_ = std::make_unique<RiffFile>();
  ResetState();
  if (!file_->Open(std::move(storage), OpenMode::kCreate)) {
    error_ = file_->openError();
    return false;
  }
  return true;
}

// A writer that is not open still reports an earlier failure. A close error, or EIO when none is
// reported, marks failure.
bool RiffWriter::Close() {
  if (!IsOpen()) {
    file_.reset();
    return !failed_;
  }
  if (openChunk_) EndPlainChunk();
  if (!file_->Close()) Fail(file_->closeError() != 0 ? file_->closeError() : EIO);
  file_.reset();
  return !failed_;
}

// Each call first ends the pending plain chunk, so a caller need not end one chunk before
// beginning the next.
bool RiffWriter::BeginChunk(const ChunkRecord& record, bool isFrame) {
  if (!IsOpen()) return false;
  if (openChunk_) EndPlainChunk();

  const FourCC id = record.ckid;
  // The input's index is not copied: the writer's own entries are written in its place.
  if (id == FourCC("idx1")) return WriteIndex();
  // Input filler is dropped; EndChunk for it asks the next chunk to be padded instead.
  if (id == FourCC("JUNK")) return true;

  // A form that has grown to its size goes on in the next one, between two
  // children of its movie list.
  if (layout_.formSize > 0 && moviOpen_ && !listStack_.empty() && IsMovieList(listStack_.back()) &&
      file_->Position() > listStack_.back().record.dataOffset + 4 &&
      file_->Position() - formStart_ + ChunkRecord::kHeaderSize + record.cksize >
          layout_.formSize &&
      !StartNextForm()) {
    // For example, with a form size of 1000 and a form starting at 0, a 10-byte chunk begun at 990
    // needs 990 plus the header size plus 10 bytes, more than 1000, so the movie list and form end
    // and a new AVIX form takes the chunk. The list must already hold a child past its type, so an
    // empty movie list never starts a form.
    return false;
  }

  std::optional<ChunkRecord> created;
  if (record.IsRiff()) {
    created = file_->CreateRiff(record.fccType);
    if (!created) return Fail();
    listStack_.push_back({*created, -1});
    openChunk_ = listStack_.back();
    ++formCount_;
    // formStart_ is where the size limit for splitting is measured from.
    formStart_ = created->Start();
    return true;
  }
  // Checked before any padding, while the position may still be just past the movie list's type.
  const bool firstInMovie = IsFirstMovieChunk();
  if (record.IsList()) {
    int64_t anchor = 0;
    // A movie list is always preceded by filler, given the input list's start; other lists are
    // padded only when a dropped filler asked for it.
    if (record.fccType == FourCC("movi")) {
      alignNext_ = true;
      anchor = record.Start();
    }
    // Where the filler before a movie list begins, so KeepIndexBelowMovie can later rewrite the
    // filler and list header from here.
    const int64_t fillerStart = file_->Position();
    if (alignNext_ && !file_->PadWithJunk(anchor)) return Fail();
    const bool padded = alignNext_;
    alignNext_ = false;
    // Only a "rec " list has an index entry of its own.
    if (firstInMovie && record.IsListOf(FourCC("rec ")) && !KeepIndexBelowMovie(padded)) {
      return false;
    }
    created = file_->CreateList(record.fccType);
    if (!created) return Fail();
    // Each stream list of the header list declares a stream, as the walk
    // counts them, whatever it holds.
    if (record.fccType == FourCC("strl") && headerList_ >= 0 && !listStack_.empty() &&
        listStack_.back().record.dataOffset == headerList_) {
      ++declaredStreams_;
    }
    listStack_.push_back({*created, -1});
    openChunk_ = listStack_.back();
    // Only the first "hdrl" of the first form becomes the header list that streams and the main
    // header are read from.
    if (record.fccType == FourCC("hdrl") && headerList_ < 0 && formCount_ == 1) {
      headerList_ = created->dataOffset;
    }
    // The form's own movie list; one nested deeper is copied as any list.
    const bool formMovie = listStack_.size() == 2 && listStack_.front().record.IsRiff();
    // The OpenDML index restarts at this list's data offset.
    if (record.fccType == FourCC("movi") && !moviOpen_ && formMovie) {
      moviOpen_ = true;
      listStack_.back().movie = true;
      movieFillerStart_ = fillerStart;
      openDml_.BeginForm(created->dataOffset);
    }
    return true;
  }
  // A stream chunk that the input held outside its movie list stays outside
  // the output's: a filler keeps it from reading as the list's next child.
  if (listStack_.size() == 1 && file_->Position() == movieEndedAt_ &&
      OpenDmlIndex::StreamOf(id) >= 0) {
    // An empty "JUNK" chunk, created and ascended at once.
    std::optional<ChunkRecord> junk = file_->CreateChunk(FourCC("JUNK"));
    if (!junk || !file_->Ascend(&*junk)) return Fail();
  }
  const bool inRecList = !listStack_.empty() && listStack_.back().record.IsListOf(FourCC("rec "));
  // A frame chunk with data outside a "rec " list asks for alignment; a request left by a dropped
  // filler applies to any chunk.
  if (isFrame && record.IsFrame() && !inRecList) alignNext_ = true;
  if (alignNext_ && !file_->PadWithJunk(0)) return Fail();
  const bool padded = alignNext_;
  alignNext_ = false;
  // The movie list's first child may move the list; see KeepIndexBelowMovie.
  if (firstInMovie && !KeepIndexBelowMovie(padded)) return false;
  created = file_->CreateChunk(id);
  if (!created) return Fail();
  // A plain chunk is not pushed: it stays pending until EndChunk or the next BeginChunk ends it.
  openChunk_ = OpenChunk{*created, -1};
  return true;
}

// True only when indexing has begun with no entry yet, and the writer stands just after the type
// of the movie list whose data offset is the index base, that is, before its first child.
bool RiffWriter::IsFirstMovieChunk() {
  if (!indexing_ || !indexEntries_.empty() || !moviOpen_ || listStack_.empty()) return false;
  const ChunkRecord& list = listStack_.back().record;
  return list.IsListOf(FourCC("movi")) && list.dataOffset == moviBase_ &&
         file_->Position() == moviBase_ + 4;
}

// Returns true when the first child needs no move, or after rewriting the filler, the list header
// and the child's own filler; false on a failed write or when the child would not land where
// expected.
bool RiffWriter::KeepIndexBelowMovie(bool padded) {
  // Some readers (GStreamer's among them) take "idx1" offsets for absolute
  // file offsets when the first one is not below the movie list's own file
  // offset. A frame aligned to 512 bytes can lie that far into a list that
  // starts early in the file: the list then moves on by 512 bytes, behind a
  // larger filler, which keeps its phase and every offset inside it.
  const int64_t firstOffset = file_->Position() - moviBase_;
  OpenChunk& movie = listStack_.back();
  const int64_t listAt = movie.record.Start();
  if (firstOffset < listAt) return true;
  // moved is the first point a whole number of 512-byte steps past the list's start that lies
  // above firstOffset. For example, with the list at 2048 and its data at 2056, a frame padded to
  // 4608 gives firstOffset 2552, so moved is 2560. The child then goes to 5120, again 2552 past
  // the new data offset of 2568, and 2552 is now below 2560.
  const int64_t moved = listAt + (((firstOffset - listAt) / kJunkPhase) + 1) * kJunkPhase;
  const int64_t childAt = file_->Position() + (moved - listAt);
  // Rewriting from where the old filler began overwrites the old list header; only filler lies
  // between it and the current position, since no child has been written yet.
  if (file_->Seek(movieFillerStart_, platform::SEEK_FROM_START) != movieFillerStart_ ||
      !file_->PadWithJunk(moved)) {
    return Fail();
  }
  std::optional<ChunkRecord> created = file_->CreateList(FourCC("movi"));
  // The child's own filler is redone when it had one, so the child keeps its alignment.
  if (!created || (padded && !file_->PadWithJunk(0))) return Fail();
  // Any other landing point would change the offsets the shift is meant to keep.
  if (file_->Position() != childAt) return Fail(EIO);
  movie.record = *created;
  // The index base and the OpenDML form follow the moved list.
  moviBase_ = created->dataOffset;
  openDml_.BeginForm(created->dataOffset);
  return true;
}

// A short write counts as a failure.
bool RiffWriter::WriteBytes(const void* bytes, size_t count) {
  if (!IsOpen()) return false;
  if (file_->Write(bytes, static_cast<int64_t>(count)) != static_cast<int64_t>(count)) {
    return Fail();
  }
  return true;
}

bool RiffWriter::WriteLastingBytes(const void* bytes, size_t count) {
  if (!IsOpen()) return false;
  if (file_->WriteLasting(bytes, static_cast<int64_t>(count)) != static_cast<int64_t>(count)) {
    return Fail();
  }
  return true;
}

// Flushes the file; true when nothing is open, otherwise the flush result, with a failed flush
// recorded by Fail.
bool RiffWriter::Settle() {
  return !IsOpen() || file_->Flush() || Fail();
}

// A chunk with no bytes is begun without frame alignment. The bodies of input "idx1" and "JUNK"
// chunks are discarded once BeginChunk has handled them.
bool RiffWriter::WriteChunk(const ChunkRecord& record, const void* bytes, size_t count,
                            Bytes kind) {
  if (!BeginChunk(record, count != 0)) return false;
  if (record.ckid == FourCC("idx1") || record.ckid == FourCC("JUNK")) return true;
  const auto write = [&] {
    return kind == Bytes::kLasting ? WriteLastingBytes(bytes, count) : WriteBytes(bytes, count);
  };
  // On a failed write the pending chunk is dropped, so it is neither ascended nor indexed later.
  if (count != 0 && !write()) {
    openChunk_.reset();
    return false;
  }
  // Plain chunks are examined for header fields to patch at the end.
  if (openChunk_ && !record.HoldsChildren()) NoteHeader(openChunk_->record, bytes, count);
  if (record.HoldsChildren()) {
    // A "rec " list gets its index entry when it begins; the list stays open
    // on the list stack.
    AddIndexEntry(&listStack_.back(), true);
    // openChunk_ held a copy of the list; clearing it keeps the next call from ending the list as
    // a pending plain chunk.
    openChunk_.reset();
  }
  return true;
}

// A list is ended through EndList, after any OpenDML records that belong at its end. A plain chunk
// ends only if it is pending; otherwise the call does nothing.
bool RiffWriter::EndChunk(const ChunkRecord& record) {
  if (!IsOpen()) return false;
  if (record.HoldsChildren()) {
    // A pending plain child of the list is ended first; a pending copy of the list itself, with
    // the same id, is just dropped.
    if (openChunk_ && openChunk_->record.ckid != record.ckid) EndPlainChunk();
    openChunk_.reset();
    // Only a stream list whose stream NoteHeader recorded, and which has no super index yet, gets
    // one. A stream list without a usable "strh" leaves the previous stream at the back, which
    // already has its index, so nothing is added.
    if (layout_.formSize > 0 && record.IsListOf(FourCC("strl")) && !streams_.empty() &&
        streams_.back().superIndex < 0) {
      // Room for the stream's super index, filled in when the output ends.
      StreamRecord& stream = streams_.back();
      const std::vector<uint8_t> empty =
          OpenDmlIndex::EmptySuperIndex(static_cast<int>(streams_.size() - 1), stream.type);
      std::optional<ChunkRecord> indx = file_->CreateChunk(FourCC("indx"));
      if (!indx || !WriteBytes(empty.data(), empty.size()) || !file_->Ascend(&*indx)) {
        return Fail();
      }
      // PatchHeaders overwrites this data offset with the final super index.
      stream.superIndex = indx->dataOffset;
    }
    // One "odml" list with a "dmlh" header goes at the end of the first header list to end; its
    // frame count stays zero until patched.
    if (layout_.formSize > 0 && record.IsListOf(FourCC("hdrl")) && odmlHeaderOffset_ < 0) {
      const std::vector<uint8_t> header = OpenDmlIndex::OdmlHeader(0);
      std::optional<ChunkRecord> odml = file_->CreateList(FourCC("odml"));
      std::optional<ChunkRecord> dmlh = file_->CreateChunk(FourCC("dmlh"));
      if (!odml || !dmlh || !WriteBytes(header.data(), header.size()) || !file_->Ascend(&*dmlh) ||
          !file_->Ascend(&*odml)) {
        return Fail();
      }
      odmlHeaderOffset_ = dmlh->dataOffset;
    }
    return EndList();
  }
  if (record.ckid == FourCC("JUNK")) {
    // The next chunk takes the place of the dropped filler.
    alignNext_ = true;
    return true;
  }
  if (openChunk_) return EndPlainChunk();
  return true;
}

// The chunk is indexed before Ascend, so its entry length counts only the bytes written. It is
// cleared first, so a failing Ascend leaves nothing pending.
bool RiffWriter::EndPlainChunk() {
  OpenChunk chunk = *openChunk_;
  openChunk_.reset();
  AddIndexEntry(&chunk, false);
  if (!file_->Ascend(&chunk.record)) return Fail();
  // Only chunks ended while a movie list is open count as frames or stream data.
  if (moviOpen_) CountStreamChunk(chunk.record);
  return true;
}

// Pops the top list even when Ascend fails, so each call shrinks the stack.
bool RiffWriter::EndList() {
  if (listStack_.empty()) return false;
  OpenChunk list = listStack_.back();
  listStack_.pop_back();
  const bool movie = IsMovieList(list);
  if (movie) moviOpen_ = false;
  // The frame count at the end of the first form is what the main header reports when more forms
  // follow.
  if (list.record.IsRiff() && formCount_ == 1) firstFormFrames_ = frames_;
  // A form that ends with nothing indexed leaves the base to the next.
  if (list.record.IsRiff() && indexEntries_.empty()) moviBaseSet_ = false;
  if (!file_->Ascend(&list.record)) return Fail();
  // Remembered so a stream chunk that comes right after the movie list can be kept apart from it
  // by a filler.
  if (movie) movieEndedAt_ = file_->Position();
  // A "rec " list's entry got a provisional length when it began. Its offset plus moviBase_ is the
  // list's start, so the new length comes to the end minus the list's data offset, which is the
  // size of its data.
  if (list.indexEntry >= 0 && static_cast<size_t>(list.indexEntry) < indexEntries_.size()) {
    IndexEntry& entry = indexEntries_[static_cast<size_t>(list.indexEntry)];
    entry.dwChunkLength = static_cast<uint32_t>(file_->Position() - ChunkRecord::kHeaderSize -
                                                moviBase_ - entry.dwChunkOffset);
  }
  return true;
}

// Closes everything still open, innermost first, then patches the headers. It keeps closing after
// a failure and reports false if any step failed.
bool RiffWriter::FinishOpenLists() {
  if (!IsOpen()) return false;
  if (openChunk_ && !openChunk_->record.HoldsChildren()) EndPlainChunk();
  openChunk_.reset();
  bool ended = true;
  while (!listStack_.empty()) {
    // A movie list that the input's end closed before its "idx1" came still
    // gets its index, after the list, in the form.
    if (!indexEntries_.empty() && listStack_.back().record.IsRiff()) {
      ended = WriteIndex() && ended;
    }
    // A movie list is ended through EndMovie, so its OpenDML standard indexes and the idx1 after
    // it are written without closing the form.
    ended = (IsMovieList(listStack_.back()) ? EndMovie(false) : EndList()) && ended;
  }
  return PatchHeaders() && ended;
}

bool RiffWriter::FinishForms() {
  return FinishOpenLists();
}

// Clears the per-file state; layout_ is left as set.
void RiffWriter::ResetState() {
  alignNext_ = indexing_ = moviOpen_ = moviBaseSet_ = false;
  movieEndedAt_ = -1;
  declaredStreams_ = 0;
  frames_ = 0;
  streams_.clear();
  tallies_ = {};
  openDml_ = OpenDmlIndex();
  // -1 marks an offset not yet seen; each is set from its first occurrence.
  mainHeaderOffset_ = odmlHeaderOffset_ = lastStreamList_ = headerList_ = -1;
  formStart_ = 0;
  formCount_ = 0;
  firstFormFrames_ = 0;
  moviBase_ = 0;
  movieFillerStart_ = 0;
  listStack_.clear();
  indexEntries_.clear();
}

// A list flagged as the movie counts as one only while moviOpen_ holds.
bool RiffWriter::IsMovieList(const OpenChunk& list) const {
  return moviOpen_ && list.movie;
}

void RiffWriter::NoteHeader(const ChunkRecord& created, const void* bytes, size_t count) {
  // Only the first header list describes the file.
  if (listStack_.empty() || headerList_ < 0) return;
  const ChunkRecord& parent = listStack_.back().record;
  // A header too short to hold the field patched at the end is never
  // patched: the bytes after it belong to other chunks.
  if (created.ckid == FourCC("avih") && parent.dataOffset == headerList_ && mainHeaderOffset_ < 0 &&
      count >= static_cast<size_t>(kTotalFramesOffset) + 4) {
    // Only the first such "avih" in the header list is kept.
    mainHeaderOffset_ = created.dataOffset;
  } else if (created.ckid == FourCC("strh") && parent.IsListOf(FourCC("strl")) && count >= 4 &&
             listStack_.size() >= 2 &&
             listStack_[listStack_.size() - 2].record.dataOffset == headerList_ &&
             parent.dataOffset != lastStreamList_) {
    // Only the header list declares streams, one for each stream list; a
    // stream list elsewhere, or a second header in one, declares nothing.
    lastStreamList_ = parent.dataOffset;
    // The stream type is the first four bytes of "strh". The sample size is taken only when the
    // header holds 48 bytes or more, and the length's place only when it holds 36 or more.
    const auto* at = static_cast<const uint8_t*>(bytes);
    StreamRecord stream;
    stream.type = FourCC(platform::ReadLE32(at));
    if (count >= kSampleSizeOffset + 4)
      stream.sampleSize = platform::ReadLE32(at + kSampleSizeOffset);
    if (count >= static_cast<size_t>(kLengthOffset) + 4) stream.headerOffset = created.dataOffset;
    // The position in streams_ is the stream number that chunk ids and tallies are matched
    // against.
    streams_.push_back(stream);
  }
}

// frames_ counts the chunks the scanner treats as frames, given the declared streams. Each
// stream's tally counts its chunks, its frame chunks and its data bytes, indexed by the stream
// number in the chunk id.
void RiffWriter::CountStreamChunk(const ChunkRecord& record) {
  if (ChunkScanner::CountsAsFrame(record.ckid, declaredStreams_)) ++frames_;
  const int stream = OpenDmlIndex::StreamOf(record.ckid);
  if (stream < 0) return;
  StreamTally& tally = tallies_[static_cast<size_t>(stream)];
  ++tally.chunks;
  if (record.IsFrame()) ++tally.frames;
  tally.bytes += record.cksize;
  // OpenDML entries are kept only for streams that have a recorded header.
  if (layout_.formSize > 0 && static_cast<size_t>(stream) < streams_.size()) {
    openDml_.Add(stream, record.ckid, record.dataOffset, record.cksize);
  }
}

// For each stream with chunks in this form, writes its standard index chunk and adds it to the
// stream's super index with its full size and the duration it covers.
bool RiffWriter::WriteStandardIndexes() {
  for (const int stream : openDml_.StreamsInForm()) {
    const std::vector<uint8_t> bytes = openDml_.StandardIndex(stream);
    std::optional<ChunkRecord> ix = file_->CreateChunk(OpenDmlIndex::StandardIndexId(stream));
    if (!ix || !WriteBytes(bytes.data(), bytes.size()) || !file_->Ascend(&*ix)) return Fail();
    const StreamRecord& s = streams_[static_cast<size_t>(stream)];
    uint32_t duration = openDml_.EntriesInForm(stream);
    // An audio stream with a sample size covers bytes divided by sample size, for example 17640
    // bytes at 4 bytes a sample give 4410. Other streams count one per entry.
    if (s.type == FourCC("auds") && s.sampleSize != 0) {
      duration = static_cast<uint32_t>(openDml_.BytesInForm(stream) / s.sampleSize);
    }
    if (!openDml_.AddToSuperIndex(stream, ix->Start(),
                                  static_cast<uint32_t>(ix->cksize + ChunkRecord::kHeaderSize),
                                  duration)) {
      // A super index that cannot take another entry fails with a too-large error.
      return Fail(platform::kErrorRiffTooLarge);
    }
  }
  return true;
}

// Order matters: standard indexes go inside the movie list before it closes, idx1 goes after it
// within the form, and the form closes last when another follows.
bool RiffWriter::EndMovie(bool formFollows) {
  if (openChunk_ && !openChunk_->record.HoldsChildren()) EndPlainChunk();
  openChunk_.reset();
  if (layout_.formSize > 0 && !WriteStandardIndexes()) return false;
  if (!EndList()) return false;
  if (indexing_ && !WriteIndex()) return false;
  if (formFollows) return EndList();
  return true;
}

// Closes the current movie list and form, then opens an AVIX form holding a movie list flagged as
// the movie, so chunks go on into it and the OpenDML index restarts there.
bool RiffWriter::StartNextForm() {
  if (!EndMovie(true)) return false;
  std::optional<ChunkRecord> form = file_->CreateRiff(FourCC("AVIX"));
  if (!form) return Fail();
  listStack_.push_back({*form, -1});
  ++formCount_;
  formStart_ = form->Start();
  std::optional<ChunkRecord> movi = file_->CreateList(FourCC("movi"));
  if (!movi) return Fail();
  listStack_.push_back({*movi, -1, true});
  moviOpen_ = true;
  openDml_.BeginForm(movi->dataOffset);
  return true;
}

// Writes at an earlier offset and returns to the end; a failed seek or a short write is recorded
// by Fail.
bool RiffWriter::WriteAt(int64_t offset, const void* bytes, size_t count) {
  const int64_t end = file_->Position();
  const bool written =
      file_->Seek(offset, platform::SEEK_FROM_START) == offset &&
      file_->Write(bytes, static_cast<int64_t>(count)) == static_cast<int64_t>(count) &&
      file_->Seek(end, platform::SEEK_FROM_START) == end;
  return written ? true : Fail();
}

// Nothing is patched after a failure.
bool RiffWriter::PatchHeaders() {
  if (!IsOpen() || failed_) return false;
  uint8_t field[4];
  for (size_t i = 0; i < streams_.size(); ++i) {
    const StreamRecord& stream = streams_[i];
    const StreamTally tally = i < tallies_.size() ? tallies_[i] : StreamTally{};
    // A video stream's length counts its frames, not its other chunks
    // (palette changes, or names no writer uses).
    uint32_t length = stream.type == FourCC("vids") ? tally.frames : tally.chunks;
    // Audio with a sample size counts samples instead: 176400 bytes at 4 bytes each give 44100.
    if (stream.type == FourCC("auds") && stream.sampleSize != 0) {
      length = static_cast<uint32_t>(tally.bytes / stream.sampleSize);
    }
    // Only streams whose "strh" held the length field are patched.
    platform::WriteLE32(field, length);
    if (stream.headerOffset >= 0 &&
        !WriteAt(stream.headerOffset + kLengthOffset, field, sizeof field)) {
      return false;
    }
  }
  if (mainHeaderOffset_ >= 0) {
    // With more than one form, the main header counts only the first form's frames; the "dmlh"
    // header counts all of them.
    platform::WriteLE32(field, formCount_ > 1 ? firstFormFrames_ : frames_);
    if (!WriteAt(mainHeaderOffset_ + kTotalFramesOffset, field, sizeof field)) return false;
  }
  if (odmlHeaderOffset_ >= 0) {
    platform::WriteLE32(field, frames_);
    if (!WriteAt(odmlHeaderOffset_, field, sizeof field)) return false;
  }
  // Each super index gets its final entries in the room left for it.
  for (size_t i = 0; i < streams_.size(); ++i) {
    if (streams_[i].superIndex < 0) continue;
    const std::vector<uint8_t> bytes = openDml_.SuperIndex(static_cast<int>(i), streams_[i].type);
    if (!WriteAt(streams_[i].superIndex, bytes.data(), bytes.size())) return false;
  }
  return true;
}

// The base is taken from the list on top of the stack only once, until a written index or a form
// ending without entries clears moviBaseSet_.
void RiffWriter::MarkMovi() {
  // A second movie list in one form (no writer makes one) is indexed from
  // the first, as a reader of the index counts.
  if (!moviBaseSet_) moviBase_ = listStack_.empty() ? 0 : listStack_.back().record.dataOffset;
  moviBaseSet_ = true;
  indexing_ = true;
}

// An entry's offset runs from moviBase_ to the chunk's header. Its length is the bytes written
// since the chunk's data began; EndList fixes it later for a "rec " list.
void RiffWriter::AddIndexEntry(OpenChunk* chunk, bool isList) {
  if (!indexing_) return;
  const ChunkRecord& record = chunk->record;
  uint32_t flags = 0;
  // Of the lists, only "rec " gets an entry; filler is never indexed.
  if (isList || record.HoldsChildren()) {
    if (!record.IsListOf(FourCC("rec "))) return;
    flags = AVIIF_LIST;
  } else if (record.ckid == FourCC("JUNK")) {
    return;
  } else if (record.IsFrame()) {
    flags = AVIIF_KEYFRAME | AVIIF_TWOCC;
  } else if (record.ckid.EndsWith('w', 'b') || record.ckid.EndsWith('p', 'c')) {
    flags = AVIIF_TWOCC;
  }
  IndexEntry entry;
  // A list is indexed by its type, so a "rec " list's entry id is "rec ".
  entry.ckid = record.IsList() ? record.fccType : record.ckid;
  entry.dwFlags = flags;
  entry.dwChunkOffset = static_cast<uint32_t>(record.Start() - moviBase_);
  entry.dwChunkLength = static_cast<uint32_t>(file_->Position() - record.dataOffset);
  indexEntries_.push_back(entry);
  chunk->indexEntry = static_cast<int>(indexEntries_.size() - 1);
}

// Writes the collected entries as one "idx1" chunk at the current position and stops indexing. A
// trailing "rec " entry is dropped, and the entries and base flag are cleared even when writing
// fails.
bool RiffWriter::WriteIndex() {
  if (!IsOpen()) return false;
  StopIndexing();
  std::optional<ChunkRecord> index = file_->CreateChunk(FourCC("idx1"));
  if (!indexEntries_.empty() && indexEntries_.back().ckid == FourCC("rec ")) {
    indexEntries_.pop_back();
  }
  bool written = index.has_value();
  if (index) {
    // Each entry takes 16 bytes, so n entries make a chunk of 16n bytes.
    std::vector<uint8_t> bytes(indexEntries_.size() * kIndexEntrySize);
    uint8_t* at = bytes.data();
    for (const IndexEntry& entry : indexEntries_) {
      platform::WriteLE32(at, entry.ckid.value());
      platform::WriteLE32(at + 4, entry.dwFlags);
      platform::WriteLE32(at + 8, entry.dwChunkOffset);
      platform::WriteLE32(at + 12, entry.dwChunkLength);
      at += kIndexEntrySize;
    }
    written = WriteBytes(bytes.data(), bytes.size()) && file_->Ascend(&*index);
  }
  indexEntries_.clear();
  moviBaseSet_ = false;
  return written ? true : Fail();
}

}  // namespace riff
