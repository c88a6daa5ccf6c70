/*
 * Joins an in-memory prefix and `rest_` read from `from_` on into one read-only view: reads fill
 * from the prefix first, then from `rest_` at a shifted offset.
 */
#include "platform/storage/prefixed_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

PrefixedStorage::PrefixedStorage(std::vector<uint8_t> prefix, std::unique_ptr<MmioStorage> rest,
                                 int64_t from)
    : prefix_(std::move(prefix)), rest_(std::move(rest)), from_(from) {}

int64_t PrefixedStorage::ReadAt(int64_t offset, void* destination, size_t count) {
  if (offset < 0) return -EINVAL;
  if (count == 0) return 0;
  auto* out = static_cast<uint8_t*>(destination);
  const auto prefixSize = static_cast<int64_t>(prefix_.size());
  size_t done = 0;
  if (offset < prefixSize) {
    done = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), prefixSize - offset));
    std::memcpy(out, prefix_.data() + offset, done);
  }
  if (done == count) return static_cast<int64_t>(done);
  // Past the prefix, offsets shift by `from_` minus the prefix size. With a prefix of 3 and
  // `from_` 2, a read at offset 1 for 4 bytes copies 2 prefix bytes and then reads `rest_` at 2 +
  // 3 - 3 = 2; a read at offset 5 reads `rest_` at 2 + 5 - 3 = 4.
  const int64_t restOffset = from_ + std::max<int64_t>(offset, prefixSize) - prefixSize;
  const int64_t got = rest_->ReadAt(restOffset, out + done, count - done);
  // A failed read of the rest drops the prefix bytes already copied and returns only its error.
  if (got < 0) return got;
  return static_cast<int64_t>(done) + got;
}

int64_t PrefixedStorage::WriteAt(int64_t /*offset*/, const void* /*source*/, size_t /*count*/) {
  return -EBADF;
}

int64_t PrefixedStorage::Size() {
  const int64_t rest = rest_->Size();
  if (rest < 0) return rest;
  // A `from_` past the end of `rest_` counts as nothing, which leaves just the prefix size.
  return static_cast<int64_t>(prefix_.size()) + std::max<int64_t>(rest - from_, 0);
}

int PrefixedStorage::Close() {
  return rest_->Close();
}

}  // namespace platform
