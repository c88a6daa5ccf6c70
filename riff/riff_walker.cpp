#include "riff/riff_walker.h"

#include <algorithm>
#include <new>

#include "platform/byte_order.h"
#include "riff/chunk_buffer.h"
#include "riff/frame_check.h"
#include "riff/opendml_index.h"
#include "riff/riff_error.h"

namespace riff {
namespace {
// A list must hold its type field and at least one child header before the
// walk goes into it.
constexpr int64_t kListTypeSize = 4;
// The largest size a repaired chunk can be given.
constexpr int64_t kLargestSize = 0xFFFFFFFE;
constexpr int64_t kTotalFramesOffset = 16;  // in "avih"
// A frame is lengthened to the next header only within these bounds.
constexpr size_t kLargestPicture = size_t{64} << 20;
constexpr size_t kPictureTail = 32;
constexpr int kLongestZeroRun = 16;

// The header at `offset` read without moving the position; false when the
// file holds no whole header there.
bool PeekHeader(RiffFile& file, int64_t offset, ChunkRecord* header) {
  uint8_t bytes[12] = {};
  const int64_t got = file.PeekAt(offset, bytes, sizeof bytes);
  if (got < static_cast<int64_t>(ChunkRecord::kHeaderSize)) return false;
  header->ckid = FourCC(platform::ReadLE32(bytes));
  header->cksize = platform::ReadLE32(bytes + 4);
  header->fccType = got >= 12 ? FourCC(platform::ReadLE32(bytes + 8)) : FourCC();
  header->dataOffset = offset + ChunkRecord::kHeaderSize;
  return true;
}

}  // namespace

int RiffWalker::Run(const std::string& name, OpenMode mode) {
  RiffFile file;
  inputOpenError_ = 0;
  if (!file.Open(name, mode)) {
    inputOpenError_ = file.openError();
    status_ = kStatusFileError;
  }
  fileName_ = &name;
  const int result = Walk(file);
  fileName_ = nullptr;
  file.Close();
  return result;
}

int RiffWalker::Walk(RiffFile& file) {
  inputEndedEarly_ = false;
  inputEnd_ = 0;
  fileError_ = 0;
  inputProblem_.clear();
  recovery_ = WalkRecovery{};
  scanner_.SetStreamCount(0);
  scanner_.Reset();
  totalFromOdml_ = false;
  movieInForm_ = false;
  headerList_ = -1;
  const auto endedEarly = [&] {
    inputEndedEarly_ = true;
    recovery_.endedEarly = true;
    const int64_t stored = file.StoredSize();
    inputEnd_ = stored >= 0 ? std::min(stored, file.Size()) : file.Size();
  };
  if (Begin(file) == 0) {
    ChunkRecord chunk;
    try {
      for (;;) {
        const ChunkRecord* parent = Top();
        if (BeforeChunk(parent, file) != 0) break;
        chunk = ChunkRecord{};
        const int64_t at = file.Position();
        if (!file.Descend(&chunk)) {
          // Only a form that claims more than there is ended early; an
          // empty one at the end of the file is whole.
          if (!stack_.empty() && at < stack_.front()->PaddedEnd()) endedEarly();
          break;
        }
        if (!stack_.empty()) {
          const int step = Resynchronize(chunk, file);
          if (step < 0) break;
          if (step > 0) continue;
          parent = Top();
        } else if (formCount_ > 0 && !chunk.IsRiff()) {
          // After a form, only another form continues the file.
          break;
        }
        RepairSize(chunk, parent, file);
        NoteChunk(chunk, parent, file);
        const int entered = OnChunk(chunk, parent, file);
        if (entered > 0) continue;
        if (entered < 0) break;
        if (chunk.PaddedEnd() > file.Size() + (chunk.cksize & 1)) endedEarly();
        if (!file.Ascend(&chunk)) break;
        if (chunk.nextAt >= 0) file.Seek(chunk.nextAt, platform::SEEK_FROM_START);
        if (AfterChunk(chunk, parent, file) < 0) break;
      }
    } catch (const std::bad_alloc&) {
      status_ = kStatusOutOfMemory;
    } catch (const FileError& error) {
      fileError_ = error.error();
      status_ = kStatusFileError;
    } catch (const InputError& error) {
      inputProblem_ = error.what();
      status_ = kStatusInputRefused;
    }
  }
  return End(file) == 0 ? 1 : 0;
}

int RiffWalker::Begin(RiffFile& file) {
  if (!file.IsOpen()) return -1;
  ClearStack();
  formCount_ = 0;
  file.Seek(0, platform::SEEK_FROM_START);
  status_ = kStatusOk;
  return 0;
}

int RiffWalker::End(RiffFile& /*file*/) {
  return status_ < 0 ? -2 : 0;
}

int RiffWalker::BeforeChunk(const ChunkRecord* /*parent*/, RiffFile& /*file*/) {
  return 0;
}

int RiffWalker::OnChunk(ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& /*file*/) {
  bool enter = chunk.IsRiff();
  if (chunk.IsList()) {
    // A list is entered only when its type field lies inside its parent and
    // it has room for a child header: an empty list stays a leaf, so the
    // chunk after it is not taken for its child.
    const int64_t typeEnd = chunk.dataOffset + kListTypeSize;
    const bool typeInsideParent = parent == nullptr || typeEnd < parent->PaddedEnd();
    const bool roomForChild = chunk.cksize >= kListTypeSize + ChunkRecord::kHeaderSize;
    enter = typeInsideParent && roomForChild;
  }
  if (stack_.size() >= kDeepestNesting) enter = false;
  if (!enter) return 0;
  if (stack_.empty()) ++formCount_;
  stack_.push_back(std::make_unique<ChunkRecord>(chunk));
  return 1;
}

int RiffWalker::AfterChunk(const ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file) {
  if (parent == nullptr) return 0;
  if (parent->PaddedEnd() >= chunk.PaddedEnd() + ChunkRecord::kHeaderSize) return 0;
  // The parent is finished: report its end as a chunk being left.
  const ChunkRecord finished = *parent;
  stack_.pop_back();
  return AfterChunk(finished, Top(), file);
}

bool RiffWalker::InMovieList() const {
  // A form's movie list is the form's child; whatever it holds, at any
  // depth ("rec " lists), is movie data.
  return stack_.size() >= 2 && stack_[1]->IsListOf(FourCC("movi"));
}

int RiffWalker::Resynchronize(ChunkRecord& chunk, RiffFile& file) {
  const int64_t at = chunk.Start();
  // A form that begins inside the lists of the one before, or an index
  // inside a movie list: the sizes of those lists were never fixed, and
  // they end here.
  if (chunk.IsRiff()) return EndListsAt(at, 0, file) ? 1 : -1;
  if (chunk.ckid == FourCC("idx1") && InMovieList() && stack_.size() > 1) {
    return EndListsAt(at, 1, file) ? 1 : -1;
  }
  const int64_t fileSize = file.Size();
  if (InMovieList()) RestoreFrameId(chunk, file);
  if (scanner_.LooksReal(chunk, InMovieList(), Top()->PaddedEnd(), fileSize)) return 0;

  // Damage inside the header list: the stream lists after it are kept.
  if (stack_.size() >= 2 && stack_[1]->IsListOf(FourCC("hdrl"))) {
    const int64_t next = scanner_.FindHeaderListChunk(file, at, stack_[1]->PaddedEnd());
    if (next >= 0) {
      recovery_.NoteSkipped(at, next);
      while (stack_.size() > 2 && Top()->PaddedEnd() < next + ChunkRecord::kHeaderSize) {
        if (!EndInnermostList(file)) return -1;
      }
      file.Seek(next, platform::SEEK_FROM_START);
      return 1;
    }
  }

  // No writer put this header here: go on at the next one that a writer did.
  const int64_t next = scanner_.FindNext(file, at, fileSize);
  const int64_t end = next < 0 ? fileSize : next;
  recovery_.NoteSkipped(at, end);
  // Nothing real follows: the lists end with the file.
  if (next < 0) return EndListsAt(fileSize, 0, file) ? 1 : -1;
  while (stack_.size() > 1 && Top()->PaddedEnd() < end + ChunkRecord::kHeaderSize) {
    if (!EndInnermostList(file)) return -1;
  }
  ChunkRecord found;
  if (next >= 0 && PeekHeader(file, next, &found) && !found.IsRiff() && stack_.size() == 1 &&
      Top()->PaddedEnd() < next + ChunkRecord::kHeaderSize) {
    // The form claimed less than the chunks that follow the damage.
    SetEnd(*stack_.back(), fileSize);
  }
  file.Seek(end, platform::SEEK_FROM_START);
  if (stack_.size() == 1 && !found.IsRiff() && RebuildMovieList(found, chunk)) return 0;
  return 1;
}

bool RiffWalker::RebuildMovieList(const ChunkRecord& found, ChunkRecord& list) {
  // Only stream chunks (and "rec " lists) found at a form's top where its
  // movie list belongs, and once the headers are known.
  const ChunkRecord& form = *stack_.back();
  const bool avi = form.fccType == FourCC("AVI ") || form.fccType == FourCC("AVIX");
  if (!avi || movieInForm_ || (formCount_ == 1 && headerList_ < 0)) return false;
  const FourCC id = found.ckid;
  const bool content = OpenDmlIndex::StreamOf(id) >= 0 || found.IsListOf(FourCC("rec ")) ||
                       (id.At(0) == 'i' && id.At(1) == 'x');
  if (!content || !scanner_.IsMovieId(id)) return false;
  // The list's type field stands right before its first child, where the
  // destroyed header had it.
  list = ChunkRecord{};
  list.ckid = FourCC("LIST");
  list.fccType = FourCC("movi");
  list.dataOffset = found.Start() - kListTypeSize;
  list.cksize = static_cast<uint32_t>(
      std::clamp<int64_t>(form.PaddedEnd() - list.dataOffset, kListTypeSize, kLargestSize));
  ++recovery_.movieListsRebuilt;
  return true;
}

void RiffWalker::RestoreFrameId(ChunkRecord& chunk, RiffFile& file) {
  const FourCC frame = scanner_.FrameIdOneBitFrom(chunk.ckid);
  if (frame == FourCC()) return;
  uint8_t start[2];
  if (file.PeekAt(chunk.dataOffset, start, sizeof start) != 2 || start[0] != 0xFF ||
      start[1] != 0xD8) {
    return;
  }
  chunk.ckid = frame;
  ++recovery_.idsRestored;
}

bool RiffWalker::EndListsAt(int64_t at, size_t depth, RiffFile& file) {
  for (size_t i = depth; i < stack_.size(); ++i) {
    ChunkRecord& list = *stack_[i];
    if (list.PaddedEnd() != at && list.PaddedEnd() != at + 1) SetEnd(list, at);
  }
  while (stack_.size() > depth) {
    if (!EndInnermostList(file)) return false;
  }
  file.Seek(at, platform::SEEK_FROM_START);
  return true;
}

bool RiffWalker::EndInnermostList(RiffFile& file) {
  const ChunkRecord finished = *stack_.back();
  stack_.pop_back();
  return AfterChunk(finished, Top(), file) >= 0;
}

void RiffWalker::SetEnd(ChunkRecord& chunk, int64_t end) {
  if (!chunk.sizeRepaired) chunk.claimedSize = chunk.cksize;
  chunk.sizeRepaired = true;
  const int64_t size = std::clamp<int64_t>(end - chunk.dataOffset, 0, kLargestSize);
  chunk.cksize = static_cast<uint32_t>(size);
  recovery_.NoteSizeRepair(chunk.Start(), chunk.claimedSize, chunk.cksize);
  // An odd size is followed by a pad byte that this chunk never had.
  chunk.nextAt = (size & 1) != 0 ? chunk.dataOffset + size : -1;
}

void RiffWalker::RepairSize(ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file) {
  const int64_t fileSize = file.Size();
  const int64_t limit = parent != nullptr ? parent->PaddedEnd() : fileSize;
  const int64_t end = chunk.PaddedEnd();
  const bool form = parent == nullptr && chunk.IsRiff();
  // A form's own movie list (one inside another list is no writer's).
  const bool movie = chunk.IsListOf(FourCC("movi")) && parent != nullptr && parent->IsRiff();
  ChunkRecord following;
  if (form || movie) {
    // 0 (or too small for its type) where the writer never came back to fix
    // it; stale where it still counts only what was there when it was begun,
    // so that movie chunks follow its end; past its form inside the file.
    bool repair = chunk.cksize < kListTypeSize || (end > limit && end <= fileSize);
    // What only a movie list holds: stream chunks, their indexes, "rec "
    // lists, and for a form also the movie list and "idx1".
    const bool avi = chunk.fccType == FourCC("AVI ") || chunk.fccType == FourCC("AVIX");
    const auto movieContent = [&](const ChunkRecord& next) {
      const FourCC id = next.ckid;
      const bool content = scanner_.IsMovieId(id) && id != FourCC("JUNK") &&
                           (!next.IsList() || next.fccType == FourCC("rec ") ||
                            (form && next.fccType == FourCC("movi")));
      return form ? avi && content : content && id != FourCC("idx1");
    };
    if (!repair && end + ChunkRecord::kHeaderSize <= limit && PeekHeader(file, end, &following)) {
      repair = movieContent(following);
      // Damage at the claimed end: what a writer put after it decides.
      if (!repair && !following.IsRiff() &&
          !scanner_.LooksReal(following, false, limit, fileSize)) {
        const int64_t next = scanner_.FindNext(file, end, limit);
        repair = next >= 0 && PeekHeader(file, next, &following) && movieContent(following);
      }
    }
    if (repair) SetEnd(chunk, limit);
    return;
  }
  if (chunk.HoldsChildren()) {
    if (parent != nullptr && end > limit && end <= fileSize) SetEnd(chunk, limit);
    return;
  }
  if (!InMovieList()) return;
  // A movie chunk ends where its list ends, where the file ends (cut off),
  // or where the next real header stands.
  if (end > limit) {
    if (end > fileSize) {
      // Past the end of the file too: a chunk the file cuts off, unless a
      // real header follows inside what the file holds.
      const int64_t next = scanner_.FindNext(file, chunk.dataOffset, std::min(limit, fileSize));
      if (next >= 0) SetEnd(chunk, next);
      return;
    }
    const int64_t next = scanner_.FindNext(file, chunk.dataOffset, limit);
    SetEnd(chunk, next < 0 ? limit : next);
    return;
  }
  if (chunk.IsFrame() && chunk.cksize > ChunkBuffer::kLargestLoad) {
    // No real frame is this large: a real header inside shows its end.
    const int64_t next = scanner_.FindNext(file, chunk.dataOffset, end);
    if (next >= 0) return SetEnd(chunk, next);
  }
  if (end + ChunkRecord::kHeaderSize > limit || !PeekHeader(file, end, &following)) return;
  if (following.IsRiff() || scanner_.LooksReal(following, true, limit, fileSize)) return;
  // The size leads into bytes no writer put there; a real header inside
  // the claimed data shows where the chunk really ends.
  const int64_t inside = scanner_.FindNext(file, chunk.dataOffset, end);
  if (inside >= 0) return SetEnd(chunk, inside);
  // A frame whose size falls short of its picture: the picture goes on up to
  // the next real header (else the walk meets the damage after it).
  if (!chunk.IsFrame()) return;
  const int64_t next = scanner_.FindNext(file, end, limit);
  if (next > end && PictureGoesOnTo(file, chunk, next)) SetEnd(chunk, next);
}

bool RiffWalker::PictureGoesOnTo(RiffFile& file, const ChunkRecord& frame, int64_t next) {
  const int64_t claimedEnd = frame.dataOffset + frame.cksize;
  if (next - frame.dataOffset > static_cast<int64_t>(kLargestPicture)) return false;
  // The last bytes of what the size claims, and of what follows up to the
  // next header: the picture must end only in the latter.
  const auto endsPicture = [&](int64_t from, int64_t to) {
    uint8_t tail[kPictureTail];
    const int64_t start = std::max(from, to - static_cast<int64_t>(sizeof tail));
    const int64_t got = file.PeekAt(start, tail, static_cast<size_t>(to - start));
    if (got != to - start) return false;
    int64_t n = got;
    while (n > 0 && (tail[n - 1] == 0xFF || tail[n - 1] == 0x00)) --n;
    return n >= 2 && tail[n - 2] == 0xFF && tail[n - 1] == 0xD9;
  };
  if (endsPicture(frame.dataOffset, claimedEnd) || !endsPicture(claimedEnd, next)) return false;
  // Scan data never holds a long run of zeros; a lost block does.
  uint8_t piece[4096];
  int zeros = 0;
  for (int64_t at = claimedEnd; at < next;) {
    const auto want = static_cast<size_t>(std::min<int64_t>(sizeof piece, next - at));
    if (file.PeekAt(at, piece, want) != static_cast<int64_t>(want)) return false;
    for (size_t i = 0; i < want; ++i) {
      zeros = piece[i] == 0 ? zeros + 1 : 0;
      if (zeros >= kLongestZeroRun) return false;
    }
    at += static_cast<int64_t>(want);
  }
  return true;
}

void RiffWalker::NoteChunk(const ChunkRecord& chunk, const ChunkRecord* parent, RiffFile& file) {
  frameCounted_ = false;
  if (parent == nullptr) {
    if (chunk.IsRiff()) movieInForm_ = false;
    return;
  }
  // Only the first header list of the first form describes the file.
  const bool firstForm = formCount_ == 1;
  if (chunk.IsListOf(FourCC("hdrl")) && firstForm && headerList_ < 0) {
    headerList_ = chunk.dataOffset;
  }
  const bool inHeaderList = parent->IsListOf(FourCC("hdrl")) && parent->dataOffset == headerList_;
  if (chunk.IsListOf(FourCC("movi")) && parent->IsRiff()) movieInForm_ = true;
  if (InMovieList() && scanner_.streamCount() > 0 &&
      OpenDmlIndex::StreamOf(chunk.ckid) >= scanner_.streamCount() &&
      ChunkScanner::IsStreamChunk(chunk.ckid)) {
    recovery_.NoteLostStreamChunk(OpenDmlIndex::StreamOf(chunk.ckid));
  }
  if (chunk.IsListOf(FourCC("strl")) && inHeaderList) {
    scanner_.SetStreamCount(scanner_.streamCount() + 1);
    recovery_.streamsDeclared = scanner_.streamCount();
  } else if (InMovieList() && ChunkScanner::CountsAsFrame(chunk.ckid, scanner_.streamCount()) &&
             (chunk.dataOffset < file.Size() || chunk.cksize == 0)) {
    // Frames of a stream the headers declare (a stream chunk of another
    // number is kept, but plays nowhere); a frame the end of the file cuts
    // off is found while any of it is there.
    ++recovery_.framesFound;
    if (firstForm) ++recovery_.framesInFirstForm;
    if (chunk.cksize == 0) {
      ++recovery_.emptyFramesFound;
      if (firstForm) ++recovery_.emptyFramesInFirstForm;
    }
    frameCounted_ = true;
  } else if (chunk.ckid == FourCC("avih") && inHeaderList && !totalFromOdml_ &&
             recovery_.framesClaimed < 0 && chunk.cksize >= kTotalFramesOffset + 4) {
    uint8_t total[4];
    if (file.PeekAt(chunk.dataOffset + kTotalFramesOffset, total, 4) == 4) {
      recovery_.framesClaimed = platform::ReadLE32(total);
      recovery_.claimCountsFirstForm = true;
    }
  } else if (chunk.IsListOf(FourCC("odml")) && inHeaderList && !totalFromOdml_) {
    // The frame total of every form, read here since not every walker
    // enters the list.
    ChunkRecord header;
    uint8_t total[4];
    if (PeekHeader(file, chunk.dataOffset + kListTypeSize, &header) &&
        header.ckid == FourCC("dmlh") && header.cksize >= 4 &&
        file.PeekAt(header.dataOffset, total, 4) == 4) {
      recovery_.framesClaimed = platform::ReadLE32(total);
      recovery_.claimCountsFirstForm = false;
      totalFromOdml_ = true;
    }
  }
}

void RiffWalker::NoteFrameBytes(const uint8_t* data, size_t count) {
  if (frameCounted_ && !FrameIsWhole(data, count))
    recovery_.NoteDamagedFrame(recovery_.framesFound - 1);
}

int64_t RiffWalker::WalkedSize(const ChunkRecord& firstForm, RiffFile& file) {
  const int64_t size = file.Size();
  return size > firstForm.PaddedEnd() ? size : int64_t{firstForm.cksize};
}

}  // namespace riff
