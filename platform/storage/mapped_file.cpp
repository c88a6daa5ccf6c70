#include "platform/storage/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

// What the SIGBUS handler knows of one live mapping. Only lock-free atomics,
// which a signal handler may read.
struct Guard {
  std::atomic<bool> used{false};
  std::atomic<uintptr_t> base{0};
  std::atomic<size_t> length{0};  // whole pages
  std::atomic<bool> shortened{false};
};

Guard guards[MappedFile::kMostMappings];
struct sigaction previousAction;
size_t pageSize = 4096;

// Hands a SIGBUS that is none of ours on as if we had never been there.
void PassOn(int signal, siginfo_t* info, void* context) {
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(signal, info, context);
    return;
  }
  if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(signal);
    return;
  }
  // The default action: a fault raises the signal again as the access is
  // retried; a signal sent by another process is raised here.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) raise(SIGBUS);
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info != nullptr ? info->si_addr : nullptr);
  for (Guard& guard : guards) {
    if (!guard.used.load()) continue;
    const uintptr_t base = guard.base.load();
    const size_t length = guard.length.load();
    if (address < base || address - base >= length) continue;
    // The file lost this page: zeros from here to the end of the mapping,
    // so the access and every later one go on.
    const uintptr_t page = address & ~(static_cast<uintptr_t>(pageSize) - 1);
    void* zeros = mmap(reinterpret_cast<void*>(page), base + length - page, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    guard.shortened.store(true);
    return;
  }
  PassOn(signal, info, context);
}

bool InstallGuard() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    const long size = sysconf(_SC_PAGESIZE);
    if (size > 0) pageSize = static_cast<size_t>(size);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    installed = sigaction(SIGBUS, &action, &previousAction) == 0;
  });
  return installed;
}

}  // namespace

std::unique_ptr<MappedFile> MappedFile::Map(int fd, int64_t size) {
  if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX / 2 || !InstallGuard()) return nullptr;
  size_t slot = 0;
  for (; slot < kMostMappings; ++slot) {
    bool expected = false;
    if (guards[slot].used.compare_exchange_strong(expected, true)) break;
  }
  if (slot == kMostMappings) return nullptr;
  const auto length = static_cast<size_t>(size);
  void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    guards[slot].used.store(false);
    return nullptr;
  }
  // Read front to back: the kernel reads ahead for faults as it does for
  // read(2), rather than around each one.
  madvise(base, length, MADV_SEQUENTIAL);
  Guard& guard = guards[slot];
  guard.shortened.store(false);
  guard.length.store((length + pageSize - 1) & ~(pageSize - 1));
  guard.base.store(reinterpret_cast<uintptr_t>(base));
  return std::unique_ptr<MappedFile>(new MappedFile(static_cast<uint8_t*>(base), size, slot));
}

MappedFile::~MappedFile() {
  Guard& guard = guards[slot_];
  munmap(base_, static_cast<size_t>(size_));
  guard.base.store(0);
  guard.length.store(0);
  guard.used.store(false);
}

const uint8_t* MappedFile::At(int64_t offset, size_t count) const {
  if (offset < 0 || offset > size_ || count > static_cast<uint64_t>(size_ - offset)) return nullptr;
  return base_ + offset;
}

bool MappedFile::Shortened() const {
  return guards[slot_].shortened.load();
}

void MappedFile::Release(int64_t offset) {
  if (offset <= 0) return;
  const auto end = static_cast<int64_t>(static_cast<uint64_t>(std::min(offset, size_)) &
                                        ~(static_cast<uint64_t>(pageSize) - 1));
  if (end <= released_) return;
  madvise(base_ + released_, static_cast<size_t>(end - released_), MADV_DONTNEED);
  released_ = end;
}

}  // namespace platform
