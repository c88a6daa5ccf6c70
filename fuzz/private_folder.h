// A folder of the fuzz target's own: made on first use in /dev/shm (else
// /tmp), and removed with everything in it when the process exits. Targets
// that touch the settings store point it there, so that no input reaches
// the real user's store or files.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline const std::string& PrivateFolder() {
  // Never destroyed: the exit handler that removes the folder needs it.
  static const std::string* folder = [] {
    auto* name = new std::string(
        (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
        "/clipmill-fuzz-XXXXXX");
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

}  // namespace fuzz
