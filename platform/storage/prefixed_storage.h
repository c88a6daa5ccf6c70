// PrefixedStorage: a read-only storage that shows a few bytes held in memory
// followed by the bytes of another storage from a given offset on, as if
// they were one file. A clip whose headers were lost is read this way behind
// the headers of a healthy clip, without copying its gigabytes anywhere.
//
// The storage owns its prefix and the storage it continues with. Writes are
// refused (EBADF).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/storage/mmio_storage.h"

namespace platform {

class PrefixedStorage : public MmioStorage {
 public:
  // REQUIRES: `rest` is not null and `from` >= 0.
  PrefixedStorage(std::vector<uint8_t> prefix, std::unique_ptr<MmioStorage> rest, int64_t from);

  int64_t ReadAt(int64_t offset, void* destination, size_t count) override;
  int64_t WriteAt(int64_t offset, const void* source, size_t count) override;
  int64_t Size() override;
  int Close() override;

 private:
  std::vector<uint8_t> prefix_;
  std::unique_ptr<MmioStorage> rest_;
  int64_t from_;
};

}  // namespace platform
