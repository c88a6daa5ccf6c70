#include "tmpsweep/sweep.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/storage/files.h"
#include "platform/storage/registry.h"

namespace tmpsweep {
namespace {

using namespace platform;

constexpr char kInstallKey[] = "software\\Kovo Computer Products\\install";
constexpr char kSetupKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup";
constexpr uint32_t kPathBuffer = 256;
// A folder path this short (a drive's root, "C:\") is never emptied.
constexpr size_t kShortestFolder = 4;

// Reads the text value `name` into a buffer of kPathBuffer bytes; false when
// it is missing or does not fit.
bool ReadPath(HKEY key, const char* name, char (&buffer)[kPathBuffer]) {
  uint32_t size = kPathBuffer;
  std::memset(buffer, 0, kPathBuffer);
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<uint8_t*>(buffer), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  buffer[kPathBuffer - 1] = '\0';
  return true;
}

// Composes "%s\%s" into a kPathBuffer buffer; false when it would not fit
// (such a path is skipped, never cut into another name).
bool Compose(char (&out)[kPathBuffer], const char* folder, const char* name) {
  const int n = std::snprintf(out, kPathBuffer, "%s\\%s", folder, name);
  return n >= 0 && static_cast<uint32_t>(n) < kPathBuffer;
}

// Moves the saved source path and its type from the install key to the
// Setup key. The saved values leave the install key only once they have
// been written to the Setup key; false when the Setup key cannot be opened
// (the folder is then left alone).
bool RestoreSourcePath(HKEY install, const char (&sourcePath)[kPathBuffer],
                       const uint8_t (&sourcePathType)[4]) {
  bool written = false;
  {
    ScopedKey setup;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kSetupKey, setup.Receive()) != ERROR_SUCCESS) return false;
    written = RegSetValueExA(setup.get(), "SourcePath", 0, REG_SZ,
                             reinterpret_cast<const uint8_t*>(sourcePath),
                             kPathBuffer) == ERROR_SUCCESS &&
              RegSetValueExA(setup.get(), "SourcePathType", 0, REG_BINARY, sourcePathType, 4) ==
                  ERROR_SUCCESS &&
              RegFlushKey(setup.get()) == ERROR_SUCCESS;
  }
  if (written) {
    RegDeleteValueA(install, "SourcePath");
    RegDeleteValueA(install, "SourcePathType");
    RegFlushKey(install);
  }
  return true;
}

}  // namespace

void EmptyAndRemove(const char* folderPath) {
  char pattern[kPathBuffer];
  if (!Compose(pattern, folderPath, "*.*")) return;
  // Every entry the search finds is deleted as that entry of this folder,
  // never through a path composed from its name.
  const OpenedFolder folder(folderPath);
  if (!folder.IsOpen()) return;
  WIN32_FIND_DATAA found;
  HANDLE search = folder.FindFirst("*.*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    char path[kPathBuffer];
    if (Compose(path, folderPath, found.cFileName)) folder.DeleteEntry(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  folder.Remove();
}

void Sweep() {
  ScopedKey install;
  if (RegOpenKeyA(HKEY_CURRENT_USER, kInstallKey, install.Receive()) != ERROR_SUCCESS) return;
  char folder[kPathBuffer];
  if (!ReadPath(install.get(), "KovoTmpPath", folder) || std::strlen(folder) < kShortestFolder) {
    return;
  }
  char sourcePath[kPathBuffer];
  if (ReadPath(install.get(), "SourcePath", sourcePath)) {
    uint8_t sourcePathType[4] = {};
    uint32_t size = sizeof sourcePathType;
    // Without its type the saved path stays where it is; the folder still goes.
    if (RegQueryValueExA(install.get(), "SourcePathType", nullptr, nullptr, sourcePathType,
                         &size) == ERROR_SUCCESS &&
        size == sizeof sourcePathType) {
      if (!RestoreSourcePath(install.get(), sourcePath, sourcePathType)) return;
    }
  }
  install.Reset();
  EmptyAndRemove(folder);
}

}  // namespace tmpsweep
