/*
 * Reads one value from INI-style profile text. GetPrivateProfileStringA turns the file name into a
 * path and reads the whole file into memory. It passes the text to GetProfileStringFromText, which
 * scans it line by line with FindValue and copies the value, or the default, into the caller's
 * buffer with CopyOut. A missing or unreadable file counts as empty text, so the caller gets the
 * default. Names match under an ASCII-only case fold, so bytes above 127 must match exactly.
 */
#include "platform/storage/profile.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace platform {
namespace {

constexpr char kDefaultWindowsDirectory[] = "/etc/kovo";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  // '\n' is left out because lines are split on it first; a '\r' before it is all that remains of
  // a CRLF ending, and it is dropped here.
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Only A to Z are folded, so "Drivers" and "DRIVERS" match but non-ASCII letters that differ
    // in case do not.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The value of `key` in the first section named `section`, or nothing.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
  // A leading kUtf8Mark is removed before parsing so that a '[' opening the first line is still
  // seen as a section header.
  if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
  bool inSection = false;
  bool sectionSeen = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // A last line with no '\n' is taken whole and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A '[' with no ']' is neither a header nor a key line; it is skipped and the current
      // section goes on.
      if (close == std::string_view::npos) continue;
      // Any header after the matched section ends the search, even one with the same name, so keys
      // in a second [Drivers] are never seen.
      if (inSection) return std::nullopt;  // the first section of the name ended
      inSection = !sectionSeen && SameName(Trim(line.substr(1, close - 1)), section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || !SameName(Trim(line.substr(0, equals)), key)) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // Quotes are stripped only when both ends carry the same mark and at least two characters
    // remain. "\"  spaced  \"" keeps its inner blanks, while "\"open" keeps its quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return std::nullopt;
}

DWORD CopyOut(std::string_view value, char* buffer, DWORD size) {
  // The caller guarantees size >= 1, and one byte is kept for the terminator. An 11-character
  // value into size 5 copies 4 characters and writes '\0' at index 4.
  size_t count = value.size() < size - 1 ? value.size() : size - 1;
  if (count > 0) std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return static_cast<DWORD>(count);
}

// The path of `fileName` (see the header), or empty when there is none.
std::string ProfilePath(const char* fileName) {
  std::string name = fileName;
  // A name with a slash, relative or absolute, is used as a path as it stands, with no folder
  // search.
  if (name.find('/') != std::string::npos) return name;
  const std::string folder = WindowsDirectory();
  std::string exact = folder + "/" + name;
  // The exact name is tried first; the directory scan runs only when that open fails.
  if (std::ifstream(exact).good()) return exact;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (dirent* entry = readdir(dir)) {
    // When several entries differ only in case, the first one readdir returns wins.
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = folder + "/" + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string WindowsDirectory() {
  const char* folder = std::getenv("KOVO_WINDOWS_DIR");
  // A variable that is set but empty counts as unset.
  return folder != nullptr && *folder != '\0' ? folder : kDefaultWindowsDirectory;
}

DWORD GetProfileStringFromText(std::string_view text, const char* section, const char* key,
                               const char* defaultValue, char* buffer, DWORD size) {
  // This check runs before CopyOut because CopyOut computes size - 1, which would wrap for 0.
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr || key == nullptr) return CopyOut({}, buffer, size);
  if (std::optional<std::string_view> value = FindValue(text, section, key))
    return CopyOut(*value, buffer, size);
  // Only trailing spaces are trimmed from the default, not tabs, so "default  " gives "default".
  std::string_view fallback = defaultValue != nullptr ? defaultValue : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyOut(fallback, buffer, size);
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* buffer, DWORD size, const char* fileName) {
  std::string text;
  if (fileName != nullptr && *fileName != '\0') {
    std::string path = ProfilePath(fileName);
    std::ifstream file(path, std::ios::binary);
    // An empty path (no exact or case-folded match) or a file that fails to open leaves text
    // empty, so every lookup falls back to the default.
    if (!path.empty() && file) {
      std::ostringstream content;
      content << file.rdbuf();
      text = content.str();
    }
  }
  return GetProfileStringFromText(text, section, key, defaultValue, buffer, size);
}

}  // namespace platform
