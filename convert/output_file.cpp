#include "convert/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/error_text.h"

namespace convert {

int CheckDestination(const std::string& name, bool streamAllowed) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode) && !streamAllowed) return platform::kErrorNotRegularFile;
  // A file its user may not write is not replaced behind their back, even
  // where the folder would let a new file take its name.
  if (S_ISREG(st.st_mode) && access(name.c_str(), W_OK) != 0) return errno;
  return 0;
}

int CheckOutputFolder(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : platform::kErrorNotFolder;
}

namespace {

std::string HostName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  std::string name = host;
  for (char& c : name) {
    if (c == '-' || c == '/' || c == '.') c = '_';
  }
  return name;
}

}  // namespace

std::string OutputFile::TemporaryPrefix(long pid) {
  return ".clipmill-" + HostName() + "-" + std::to_string(pid) + "-";
}

void OutputFile::RemoveLeftovers(const std::string& folder) {
  // Only files named as this machine's runs name them, owned by this user,
  // whose run is no longer alive: never another program's, another user's
  // or another machine's file.
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string ours = ".clipmill-" + HostName() + "-";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(ours, 0) != 0 || !name.ends_with(".part")) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + ours.size(), &end, 10);
    if (pid <= 0 || end == nullptr || *end != '-' || pid == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
      continue;
    }
    unlinkat(dirfd(dir), name.c_str(), 0);
  }
  closedir(dir);
}

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

bool OutputFile::Create() {
  struct stat st {};
  if (stat(finalName_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error_ = EISDIR;
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // A FIFO, device or socket (/dev/stdout included) is written straight.
      stream_ = true;
      temporaryName_ = finalName_;
      return true;
    }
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
  const size_t slash = finalName_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "./" : finalName_.substr(0, slash + 1);
  RemoveLeftovers(folder);
  std::string pattern = folder + TemporaryPrefix(getpid()) + "XXXXXX.part";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), 5);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  close(fd);
  temporaryName_ = name.data();
  return true;
}

bool OutputFile::Commit() {
  if (temporaryName_.empty()) return false;
  if (stream_) {
    committed_ = true;
    return true;
  }
  struct stat existing {};
  mode_t mode = 0666;
  if (stat(finalName_.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
    // The owner and group stay where the user may keep them (a user who is
    // not root can keep a group of theirs, and the owner only if it is them).
    if (chown(temporaryName_.c_str(), existing.st_uid, existing.st_gid) != 0 &&
        chown(temporaryName_.c_str(), static_cast<uid_t>(-1), existing.st_gid) != 0) {
      // The new file keeps the user's own owner and group.
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  chmod(temporaryName_.c_str(), mode);
  if (std::rename(temporaryName_.c_str(), finalName_.c_str()) != 0) {
    error_ = errno;
    return false;
  }
  committed_ = true;
  temporaryName_.clear();
  return true;
}

void OutputFile::Discard() {
  if (!temporaryName_.empty() && !stream_) unlink(temporaryName_.c_str());
  temporaryName_.clear();
}

}  // namespace convert
