// File-system calls in the form the programs of the suite expect: a search
// over a folder that reports "." and ".." too, deletion with OpenFile's
// OF_DELETE rules, removal of an empty folder, and temporary file names.
// Backslashes and slashes both separate path parts, so "%s\%s" paths work as
// they are composed. OpenedFolder does the same work on the entries of one
// folder by name, for a program that must not leave that folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

constexpr uint32_t MAX_PATH = 260;
constexpr uint32_t OF_DELETE = 0x200;
constexpr int HFILE_ERROR = -1;

struct WIN32_FIND_DATAA {
  uint32_t dwFileAttributes = 0;
  char cFileName[MAX_PATH] = {};
};
constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

struct FileSearch;
using HANDLE = FileSearch*;
extern const HANDLE INVALID_HANDLE_VALUE;

// A path with every backslash turned into a slash.
std::string NativePath(const std::string& path);

// Starts a search for `pattern` ("folder\*.*"; the name part may use * and
// ?); the first match, "." included, goes to `found`. INVALID_HANDLE_VALUE
// when the folder cannot be read or nothing matches.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
// The next match; false when there is none.
bool FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
bool FindClose(HANDLE search);

// With OF_DELETE: deletes the file `path`. A folder, a read-only file (one
// without write permission) and a file that does not exist are refused with
// HFILE_ERROR; 1 on success. Other modes are not supported here.
int OpenFile(const char* path, uint32_t style);
// Removes an empty folder; false when it is not there, not empty or not a folder.
bool RemoveDirectoryA(const char* path);

// GetTempFileNameA: "path\PPPXXXX.TMP" with the first three characters of
// `prefix` and `unique` in four hex digits. With `unique` 0, numbers are
// tried until a name that does not exist yet is found and that file is
// created empty. Returns the number used, 0 on failure. `result` must hold
// MAX_PATH characters; a name that would not fit fails.
uint32_t GetTempFileNameA(const char* path, const char* prefix, uint32_t unique, char* result);
// The same, giving the name; none on failure.
std::optional<std::string> TemporaryFileName(const std::string& path, const std::string& prefix,
                                             uint32_t unique = 0);

// A folder opened for work on its own entries, reached from the root folder
// without following any symbolic link. Every name it is given is one entry
// of this folder: it is never read as a path, so no name leads out of it.
// The object owns its descriptors; it is not copyable.
class OpenedFolder {
 public:
  // Opens `path` (backslashes and slashes both separate parts). The folder
  // stays closed (IsOpen() false) unless `path` is absolute, names an
  // existing folder other than the root, holds no ".." part, and no part of
  // it is a symbolic link.
  explicit OpenedFolder(const std::string& path);
  ~OpenedFolder();
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;

  bool IsOpen() const { return folder_ >= 0; }
  // FindFirstFileA over this folder's entries: `pattern` is a name pattern
  // ("*.*"), without any folder part.
  // REQUIRES: IsOpen().
  HANDLE FindFirst(const char* pattern, WIN32_FIND_DATAA* found) const;
  // OpenFile(OF_DELETE) of the entry `name`: 1 when it was deleted, else
  // HFILE_ERROR (a folder, a read-only file, no such entry, or a name that
  // is empty, ".", ".." or holds a '/'). A symbolic link is deleted as an
  // entry; what it points to is not touched.
  // REQUIRES: IsOpen().
  int DeleteEntry(const char* name) const;
  // RemoveDirectoryA of the folder itself, through the folder that holds it;
  // false when it is not empty.
  // REQUIRES: IsOpen().
  bool Remove() const;

 private:
  int parent_ = -1;  // the folder that holds this one
  int folder_ = -1;
  std::string name_;  // this folder's name in `parent_`
};

}  // namespace platform
