#include "convert/file_replacement.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace convert {

bool ReplacementTarget::Resolve(const std::string& name) {
  path_.clear();
  error_ = 0;
  if (name.empty()) {
    error_ = ENOENT;
    return false;
  }
  char resolved[PATH_MAX];
  if (realpath(name.c_str(), resolved) == nullptr) {
    error_ = errno;
    return false;
  }
  struct stat st {};
  if (stat(resolved, &st) != 0) {
    error_ = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  path_ = resolved;
  // The file itself must be writable by the user (a read-only file is the
  // user's "do not change this"), and its folder must take a new file.
  if (access(path_.c_str(), W_OK) != 0 || access(folder().c_str(), W_OK | X_OK) != 0) {
    error_ = errno;
    path_.clear();
    return false;
  }
  mode_ = st.st_mode & 07777;
  owner_ = st.st_uid;
  group_ = st.st_gid;
  return true;
}

std::string ReplacementTarget::folder() const {
  const size_t slash = path_.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path_.substr(0, slash);
}

std::string ReplacementTarget::CreateTemporary() {
  const std::string pattern = folder() + "/.clipmill-XXXXXX.part";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), 5);
  if (fd < 0) {
    error_ = errno;
    return "";
  }
  close(fd);
  return name.data();
}

bool ReplacementTarget::ReplaceWith(const std::string& replacement) {
  // Owner first: changing it may clear the set-id bits, which chmod then
  // puts back. Only the owner or a privileged user may change it; a plain
  // user keeps the file as their own, as any editor saving it would.
  if (chown(replacement.c_str(), owner_, group_) != 0 &&
      chown(replacement.c_str(), static_cast<uid_t>(-1), group_) != 0) {
    // Neither owner nor group can be kept; the mode still can.
  }
  if (chmod(replacement.c_str(), mode_) != 0) {
    error_ = errno;
    return false;
  }
  if (std::rename(replacement.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

}  // namespace convert
