// A folder of the fuzzing process's own under the temporary folder, for
// targets that must work on real files: made on first use, removed at exit,
// and, since libFuzzer often ends a run without exit handlers, the folders of
// earlier runs whose process is gone are removed when a new one is made.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix + ".")) continue;
    const long pid = std::strtol(name.c_str() + prefix.size() + 1, nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      fs::remove_all(entry.path(), error);
    }
  }
  fs::path path = fs::temp_directory_path() / (prefix + "." + std::to_string(getpid()));
  fs::create_directories(path);
  return path;
}

}  // namespace fuzz
