// MappedFile: a regular file's bytes mapped read-only into memory, so that a
// reader can look at them where the page cache holds them instead of copying
// them into a buffer of its own.
//
// A mapping has one hazard that reading has not: when another program
// shortens the file, touching a page past its new end raises SIGBUS. Every
// mapping is guarded: a process-wide SIGBUS handler puts zero pages in place
// of the missing ones and marks the mapping shortened, so the access goes on
// with zeros; a reader asks Shortened() before it trusts what it read and
// treats the bytes as lost. A SIGBUS at any other address goes to the
// handler that was there before (or ends the process as it would have).
//
// The object owns the mapping, not the descriptor it was made from. At most
// kMostMappings exist at once in a process; Map gives none beyond that and
// the reader reads instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class MappedFile {
 public:
  static constexpr size_t kMostMappings = 64;

  // Maps the first `size` bytes of the regular file open for reading as
  // `fd`. None when the file cannot be mapped (size 0, a file system that
  // cannot map, no guard slot left); the caller reads instead.
  static std::unique_ptr<MappedFile> Map(int fd, int64_t size);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The bytes [offset, offset + count), or none when they are not all
  // inside the mapping.
  const uint8_t* At(int64_t offset, size_t count) const;
  int64_t size() const { return size_; }
  // True once a touch of the mapping met a page the file no longer has.
  // From then on, the pages from that one to the end read as zeros.
  bool Shortened() const;
  // Gives up the process's hold on the pages below `offset`, so that
  // memory stays flat while a large file is read front to back. The bytes
  // stay readable: touched again, they come back from the page cache.
  void Release(int64_t offset);

 private:
  MappedFile(uint8_t* base, int64_t size, size_t slot) : base_(base), size_(size), slot_(slot) {}

  uint8_t* base_;
  int64_t size_;
  size_t slot_;           // this mapping's place among the guarded ones
  int64_t released_ = 0;  // pages below this were given up
};

}  // namespace platform
