// libFuzzer entry point: tmpsweep's emptying of a folder, over a folder
// built from arbitrary bytes (files with any name, read-only files,
// sub-folders, links to files and folders outside it) and a saved path made
// from the folder's own path and a suffix of the input. Beside the folder
// are files and a folder that must never be touched; after the sweep the
// target checks that they, and what the links point to, are still there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fuzz/private_folder.h"
#include "tmpsweep/sweep.h"

namespace {

namespace fs = std::filesystem;

fs::path Base() {
  return fuzz::PrivateFolder();
}

// What lies outside the swept folder: its names, and the files' contents.
std::string Outside() {
  std::string listing;
  std::set<std::string> lines;
  for (auto it = fs::recursive_directory_iterator(Base()); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& path = it->path();
    if (path.lexically_relative(Base()).string().rfind("work", 0) == 0) {
      it.disable_recursion_pending();
      continue;
    }
    std::string line = path.string();
    if (it->is_regular_file()) {
      std::ifstream in(path, std::ios::binary);
      line += "=" + std::string((std::istreambuf_iterator<char>(in)), {});
    }
    lines.insert(line);
  }
  for (const std::string& line : lines) listing += line + "\n";
  return listing;
}

void MakeFile(const fs::path& path, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd >= 0) {
    if (write(fd, "x", 1) != 1) std::abort();
    close(fd);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fs::create_directories(Base() / "outside-dir");
  std::ofstream(Base() / "sentinel") << "beside the folder";
  std::ofstream(Base() / "outside-dir" / "sentinel") << "behind a link";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string before = Outside();
  const fs::path work = Base() / "work";
  fs::remove_all(work);
  fs::create_directories(work / "a");
  MakeFile(work / "a" / "inner", 0644);
  fs::create_directory_symlink(Base() / "outside-dir", work / "l");

  // Entries: a kind byte, a name length byte, the name.
  size_t at = 0;
  std::string suffix;
  while (at + 2 <= size) {
    const uint8_t kind = data[at];
    const size_t length = std::min<size_t>(data[at + 1] % 24, size - at - 2);
    std::string name(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
    if (kind % 8 == 7) {  // the rest of this record is the saved path's suffix
      suffix = name;
      continue;
    }
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '\\';
    }
    if (name.empty() || name == "." || name == ".." || name.size() > 200) continue;
    const fs::path path = work / name;
    std::error_code ignored;
    switch (kind % 8) {
      case 0:
      case 1:
        MakeFile(path, 0644);
        break;
      case 2:
        MakeFile(path, 0444);
        break;
      case 3:
        // Only into a folder made here, never through a link made before.
        if (fs::create_directory(path, ignored)) MakeFile(path / "inner", 0644);
        break;
      case 4:
        fs::create_symlink(Base() / "sentinel", path, ignored);
        break;
      case 5:
        fs::create_directory_symlink(Base() / "outside-dir", path, ignored);
        break;
      case 6:
        fs::create_symlink("..", path, ignored);
        break;
    }
  }
  const std::string saved = work.string() + suffix;
  tmpsweep::EmptyAndRemove(saved.c_str());
  if (Outside() != before) {
    std::fprintf(stderr, "the sweep of '%s' touched what lies outside it\n", saved.c_str());
    std::fprintf(stderr, "before:\n%s\nafter:\n%s\n", before.c_str(), Outside().c_str());
    std::abort();
  }
  return 0;
}
