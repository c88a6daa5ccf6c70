// A folder of the fuzz target's own: made on first use in /dev/shm (else
// /tmp), and removed with everything in it when the process exits. Targets
// that touch the settings store point it there, so that no input reaches
// the real user's store or files. libFuzzer does not always end a run
// through the exit handlers, so the folder's name carries the process id,
// and folders of processes that are gone are removed when a new one is made.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& PrivateFolder() {
  // Never destroyed: the exit handler that removes the folder needs it.
  static const std::string* folder = [] {
    namespace fs = std::filesystem;
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::string prefix = "clipmill-fuzz-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(base, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        fs::remove_all(entry.path(), error);
      }
    }
    auto* name = new std::string(base + "/" + prefix + std::to_string(getpid()) + "-XXXXXX");
    if (mkdtemp(name->data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(PrivateFolder(), ignored);
    });
    return name;
  }();
  return *folder;
}

// Points both settings stores into the private folder.
inline void UsePrivateStore() {
  setenv("XDG_CONFIG_HOME", (PrivateFolder() + "/user").c_str(), 1);
  setenv("KOVO_MACHINE_DIR", (PrivateFolder() + "/machine").c_str(), 1);
}

// A folder of that name inside PrivateFolder(), made on first use.
inline std::filesystem::path PrivateSubfolder(const std::string& name) {
  std::filesystem::path path = std::filesystem::path(PrivateFolder()) / name;
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace fuzz
