#include "platform/storage/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/error_text.h"

namespace platform {
namespace {

// Links followed at most while looking for a descriptor's name (the
// system's own limit for one path).
constexpr int kMostLinks = 40;
// Temporary files made and lost to another run's cleaner before a run gives up.
constexpr int kMostCreateAttempts = 8;
// Digits of a process id or a descriptor number in a name.
constexpr size_t kMostDigits = 9;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= kMostDigits &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// True when `folder`, resolved, is this process's (or one of its threads')
// folder of open descriptors.
bool IsOwnDescriptorFolder(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return false;
  const std::string real = resolved;
  free(resolved);
  const std::string own = "/proc/" + std::to_string(getpid());
  if (real == own + "/fd") return true;
  // /proc/thread-self/fd: /proc/PID/task/TID/fd.
  const std::string task = own + "/task/";
  return real.starts_with(task) && real.ends_with("/fd") &&
         AllDigits(real.substr(task.size(), real.size() - task.size() - 3));
}

std::string HostName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  std::string name = host;
  for (char& c : name) {
    if (c == '-' || c == '/' || c == '.') c = '_';
  }
  return name;
}

// The file creation mask as it was when the library was loaded, before any
// thread of the program ran: reading the mask means changing it for a moment,
// which no thread may do while others create files.
mode_t UmaskAtLoad() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}
const mode_t kUmaskAtLoad = UmaskAtLoad();

// The file creation mask now, read where the kernel shows it without changing
// it; the mask at load where that cannot be read.
mode_t CurrentUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return kUmaskAtLoad;
  char line[256];
  unsigned mask = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, status) != nullptr) {
    found = std::sscanf(line, "Umask: %o", &mask) == 1;
  }
  std::fclose(status);
  return found ? static_cast<mode_t>(mask & 0777) : kUmaskAtLoad;
}

// Makes a rename in `folder` last: the folder's entries on disk.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string FolderOf(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "./" : name.substr(0, slash + 1);
}

// Renames `from` to `to` unless `to` exists (EEXIST then), in one step:
// renameat2's no-replace, or, where the file system lacks it, a second link
// (which never replaces either) and the old name removed.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

std::optional<int> OwnDescriptorNamed(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop <= kMostLinks && !path.empty(); ++hop) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (AllDigits(leaf) && IsOwnDescriptorFolder(folder)) return std::stoi(leaf);
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) return std::nullopt;
    target[length] = '\0';
    path = target[0] == '/' ? std::string(target) : folder + target;
  }
  return std::nullopt;
}

int OpenForWriting(const std::string& name, int flags) {
  if (const std::optional<int> descriptor = OwnDescriptorNamed(name)) {
    return fcntl(*descriptor, F_DUPFD_CLOEXEC, 0);
  }
  return open(name.c_str(), flags | O_CLOEXEC, 0666);
}

int CheckDestination(const std::string& name, bool streamAllowed) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode) && !streamAllowed) return kErrorNotRegularFile;
  if (!streamAllowed && OwnDescriptorNamed(name)) return kErrorDescriptorName;
  // A file its user may not write is not replaced behind their back, even
  // where the folder would let a new file take its name.
  if (S_ISREG(st.st_mode) && access(name.c_str(), W_OK) != 0) return errno;
  return 0;
}

int CheckOutputFolder(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : kErrorNotFolder;
}

std::string OutputFile::TemporaryPrefix(long pid) {
  return ".clipmill-" + HostName() + "-" + std::to_string(pid) + "-";
}

void OutputFile::RemoveLeftovers(const std::string& folder) {
  // Only files named as this machine's runs name them (".clipmill-HOST-PID-
  // XXXXXX.part", the id in plain digits), owned by this user, that no live
  // run holds: never another program's, another user's or another machine's
  // file, nor a link.
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string ours = ".clipmill-" + HostName() + "-";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(ours, 0) != 0 || !name.ends_with(".part")) continue;
    const size_t dash = name.find('-', ours.size());
    if (dash == std::string::npos || !AllDigits(name.substr(ours.size(), dash - ours.size()))) {
      continue;
    }
    const int fd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A live run holds its file locked; a lock taken here means its run is gone.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      unlinkat(dirfd(dir), name.c_str(), 0);
    }
    close(fd);
  }
  closedir(dir);
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
  if (descriptor_ >= 0) close(descriptor_);
}

bool OutputFile::Create() {
  if (OwnDescriptorNamed(finalName_)) {
    // Written through the descriptor, as the shell set it up.
    stream_ = true;
    writeName_ = finalName_;
    return true;
  }
  struct stat st {};
  if (stat(finalName_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error_ = EISDIR;
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // A FIFO, device or socket is written straight.
      stream_ = true;
      writeName_ = finalName_;
      return true;
    }
    replaces_ = true;
  }
  if (lstat(finalName_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // The link stays; what it points to is replaced.
    char* target = realpath(finalName_.c_str(), nullptr);
    if (target == nullptr) {
      error_ = errno;
      return false;
    }
    finalName_ = target;
    free(target);
  }
  const std::string folder = FolderOf(finalName_);
  RemoveLeftovers(folder);
  const std::string pattern = folder + TemporaryPrefix(getpid()) + "XXXXXX.part";
  std::vector<char> name;
  int fd = -1;
  // Between making the file and locking it, another run cleaning the folder
  // may take it for a leftover (it locks what it removes): a file whose lock
  // was taken, or that has lost its name by the time the lock is ours, is
  // given up and another one made.
  for (int attempt = 0; fd < 0; ++attempt) {
    name.assign(pattern.begin(), pattern.end());
    name.push_back('\0');
    // New and exclusive (mkostemps uses O_CREAT | O_EXCL), never through a link.
    fd = mkostemps(name.data(), 5, O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return false;
    }
    struct stat made {};
    const int locked = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (locked == 0 && fstat(fd, &made) == 0 && made.st_nlink > 0) break;
    if (locked != 0 && locked != EWOULDBLOCK) unlink(name.data());
    close(fd);
    fd = -1;
    if (attempt == kMostCreateAttempts) {
      error_ = locked != 0 ? locked : ENOENT;
      return false;
    }
  }
  // The file stays private (mkostemps makes it 0600) until Commit gives it
  // its mode: never more open while it is written than the file it replaces.
  descriptor_ = fd;
  temporaryPath_ = name.data();
  writeName_ = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

std::FILE* OutputFile::CreateStream() {
  if (!Create()) return nullptr;
  const int descriptor = OpenForWriting(writeName_, O_WRONLY | O_CREAT | O_TRUNC);
  std::FILE* stream = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
  if (stream == nullptr) {
    error_ = errno;
    if (descriptor >= 0) close(descriptor);
  }
  return stream;
}

bool OutputFile::Commit() {
  if (writeName_.empty()) return false;
  if (stream_) {
    committed_ = true;
    return true;
  }
  struct stat existing {};
  const bool replacing = !keepExisting_ && stat(finalName_.c_str(), &existing) == 0;
  mode_t mode = 0666 & ~CurrentUmask();
  if (replacing) {
    // The owner and group stay where the user may keep them (a user who is
    // not root can keep a group of theirs, and the owner only if it is them).
    if (fchown(descriptor_, existing.st_uid, existing.st_gid) != 0 &&
        fchown(descriptor_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
      // The new file keeps the user's own owner and group.
    }
    mode = existing.st_mode & 07777;
  }
  fchmod(descriptor_, mode);
  // A file that takes another's name is on disk first: a crash after the
  // rename must not leave an empty or short file where the user's was.
  if (replacing && fdatasync(descriptor_) != 0) {
    error_ = errno;
    return false;
  }
  const bool renamed = keepExisting_ ? RenameWithoutReplacing(temporaryPath_, finalName_)
                                     : std::rename(temporaryPath_.c_str(), finalName_.c_str()) == 0;
  if (!renamed) {
    error_ = errno;
    return false;
  }
  if (replacing) SyncFolder(FolderOf(finalName_));
  committed_ = true;
  temporaryPath_.clear();
  writeName_.clear();
  return true;
}

void OutputFile::Discard() {
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
  writeName_.clear();
}

}  // namespace platform
