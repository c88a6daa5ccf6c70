/*
 * Implements the file calls of files.h on POSIX, with backslashes turned into slashes. A search is
 * a heap FileSearch used as the HANDLE: StartSearch creates it, Next advances its readdir stream
 * through fnmatch, and FindClose closes the stream and frees it. Deletion applies OF_DELETE rules
 * through fstatat and unlinkat, either on a path or on an entry of an OpenedFolder. An
 * OpenedFolder holds descriptors for a folder and its parent, opened one part at a time from the
 * root, and does all its work relative to them.
 */
#include "platform/storage/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace platform {

// Owns the directory stream until FindClose; `pattern` has no folder part.
struct FileSearch {
  DIR* folder = nullptr;
  std::string pattern;
};

// A failed search is null, so FindNextFileA and FindClose only need a null check.
const HANDLE INVALID_HANDLE_VALUE = nullptr;

namespace {

// "*.*" matches every name, with or without a dot, as the platform's
// searches do; other patterns match as shell patterns.
bool Matches(const std::string& pattern, const char* name) {
  if (pattern == "*.*" || pattern == "*") return true;
  return fnmatch(pattern.c_str(), name, 0) == 0;
}

// Skipped entries are consumed from the stream, so the next call goes on after them. Returns false
// both at the end of the stream and on a read error.
bool Next(FileSearch* search, WIN32_FIND_DATAA* found) {
  while (dirent* entry = readdir(search->folder)) {
    if (!Matches(search->pattern, entry->d_name)) continue;
    const size_t length = std::strlen(entry->d_name);
    if (length >= MAX_PATH) continue;  // not representable; skipped, never cut
    std::memcpy(found->cFileName, entry->d_name, length + 1);
    struct stat st {};
    // The entry itself is examined, never a link's target; if fstatat fails, the entry is still
    // reported as a normal file.
    found->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (fstatat(dirfd(search->folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // DIRECTORY replaces NORMAL; READONLY is added when no write bit is set, e.g. mode 0444 on a
      // file gives 0x81.
      if (S_ISDIR(st.st_mode)) found->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
      if ((st.st_mode & 0222) == 0) found->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    return true;
  }
  return false;
}

// Starts a search over the open folder stream `folder` (taken over).
HANDLE StartSearch(DIR* folder, std::string pattern, WIN32_FIND_DATAA* found) {
  // Created before the checks, so that a failed opendir and a search with no match are both freed
  // through FindClose.
  auto* search = new FileSearch{folder, std::move(pattern)};
  if (search->folder == nullptr || !Next(search, found)) {
    FindClose(search);
    return INVALID_HANDLE_VALUE;
  }
  return search;
}

// The OF_DELETE rules for the entry `name` of the folder `folder` (AT_FDCWD
// for a path).
int DeleteAt(int folder, const char* name) {
  struct stat st {};
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return HFILE_ERROR;
  if (S_ISDIR(st.st_mode)) return HFILE_ERROR;
  // Read-only files stay, also for a user whom the file system would let
  // delete them.
  if (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0) return HFILE_ERROR;
  // With flag 0, unlinkat never removes a folder.
  return unlinkat(folder, name, 0) == 0 ? 1 : HFILE_ERROR;
}

}  // namespace

std::string NativePath(const std::string& path) {
  // Only separators change: "C:\TEMP\x" becomes the relative path "C:/TEMP/x".
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found) {
  if (pattern == nullptr || found == nullptr) return INVALID_HANDLE_VALUE;
  const std::string path = NativePath(pattern);
  // "dir\*.*" searches "dir" for "*.*", "\*.*" searches "/", and "*.txt" searches ".".
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return StartSearch(opendir(folder.c_str()),
                     slash == std::string::npos ? path : path.substr(slash + 1), found);
}

bool FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found) {
  return search != nullptr && found != nullptr && Next(search, found);
}

bool FindClose(HANDLE search) {
  if (search == nullptr) return false;
  if (search->folder != nullptr) closedir(search->folder);
  delete search;
  return true;
}

int OpenFile(const char* path, uint32_t style) {
  // Any other style fails without touching the file system.
  if (path == nullptr || style != OF_DELETE) return HFILE_ERROR;
  return DeleteAt(AT_FDCWD, NativePath(path).c_str());
}

bool RemoveDirectoryA(const char* path) {
  return path != nullptr && rmdir(NativePath(path).c_str()) == 0;
}

std::optional<std::string> TemporaryFileName(const std::string& path, const std::string& prefix,
                                             uint32_t unique) {
  char name[MAX_PATH];
  if (GetTempFileNameA(path.c_str(), prefix.c_str(), unique, name) == 0) return std::nullopt;
  return std::string(name);
}

uint32_t GetTempFileNameA(const char* path, const char* prefix, uint32_t unique, char* result) {
  if (path == nullptr || prefix == nullptr || result == nullptr) return 0;
  const std::string folder = path;
  // At most three prefix characters are used; "ab" is used whole.
  const std::string stem = std::string(prefix).substr(0, 3);
  // An empty folder also gets a backslash, giving "\PPPXXXX.TMP".
  const char* separator =
      !folder.empty() && (folder.back() == '\\' || folder.back() == '/') ? "" : "\\";
  const auto compose = [&](uint32_t number, std::string* name) {
    char digits[8];
    // Only the low 16 bits are written, in uppercase: 0x12345 gives "2345".
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFF);
    *name = folder + separator + stem + digits + ".TMP";
    // The name and its terminator must fit the MAX_PATH bytes of `result`.
    return name->size() < MAX_PATH;
  };
  std::string name;
  // With a number given, no file is created or checked.
  if (unique != 0) {
    if (!compose(unique, &name)) return 0;
    std::memcpy(result, name.c_str(), name.size() + 1);
    return unique & 0xFFFF;
  }
  const uint32_t start =
      static_cast<uint32_t>(std::time(nullptr) ^ static_cast<uint32_t>(getpid())) & 0xFFFF;
  for (uint32_t i = 0; i < 0x10000; ++i) {
    // 0 means failure, so a wrap to 0 is tried as 1; within the 0x10000 tries, 1 can come up
    // twice.
    const uint32_t number = ((start + i) & 0xFFFF) == 0 ? 1 : (start + i) & 0xFFFF;
    if (!compose(number, &name)) return 0;
    // O_EXCL makes creation the test for existence, so two callers never get one name; the empty
    // file stays.
    const int fd = open(NativePath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      std::memcpy(result, name.c_str(), name.size() + 1);
      return number;
    }
    // Only a name already taken moves on; any other error ends with 0.
    if (errno != EEXIST) return 0;
  }
  return 0;
}

OpenedFolder::OpenedFolder(const std::string& path) {
  const std::string native = NativePath(path);
  if (native.empty() || native[0] != '/') return;
  std::vector<std::string> parts;
  // Empty and "." parts are dropped, so "//./" and a trailing slash vanish; `<=` lets the last
  // part be taken.
  for (size_t start = 0; start <= native.size();) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    if (part == "..") return;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty()) return;  // the root folder
  // Each part is opened in the one before it and must itself be a folder, not
  // a link; the folders on the way need only be searchable.
  int at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; at >= 0 && i + 1 < parts.size(); ++i) {
    const int next = openat(at, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(at);
    at = next;
  }
  if (at < 0) return;
  const int folder =
      openat(at, parts.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) {
    close(at);
    return;
  }
  // Set only after both opens succeed, so an open object always has its parent.
  parent_ = at;
  folder_ = folder;
  name_ = parts.back();
}

OpenedFolder::~OpenedFolder() {
  if (folder_ >= 0) close(folder_);
  if (parent_ >= 0) close(parent_);
}

HANDLE OpenedFolder::FindFirst(const char* pattern, WIN32_FIND_DATAA* found) const {
  if (pattern == nullptr || found == nullptr || folder_ < 0) return INVALID_HANDLE_VALUE;
  // A description of its own, so that searches do not share a position.
  const int fd = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  // fdopendir takes over `fd` on success, so it is closed here only on failure.
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  return StartSearch(folder, pattern, found);
}

int OpenedFolder::DeleteEntry(const char* name) const {
  // No NativePath here: a backslash is a plain name character, and since '/', "." and ".." are
  // refused, the name stays one entry of folder_.
  if (name == nullptr || folder_ < 0 || *name == '\0' || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0 || std::strchr(name, '/') != nullptr) {
    return HFILE_ERROR;
  }
  return DeleteAt(folder_, name);
}

bool OpenedFolder::Remove() const {
  // Goes through parent_ and name_, because a folder cannot remove itself through its own
  // descriptor.
  return folder_ >= 0 && unlinkat(parent_, name_.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace platform
