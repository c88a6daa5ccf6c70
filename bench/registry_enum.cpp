// registry-enum [COUNT...]: times enumerating a key of COUNT subkeys and of
// COUNT values by index (RegEnumKey and RegEnumValue at 0, 1, 2, ... as an
// export does), in a settings store of its own made in a fresh folder below
// $TMPDIR (else /tmp) and removed at the end. Counts default to 2500 5000
// 10000 20000.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/registry.h"

namespace {

using namespace platform;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Fills `path` below HKEY_CURRENT_USER with `count` subkeys and values, in one
// transaction; false when the store refuses it.
bool Fill(const std::string& path, uint32_t count) {
  RegistryTransaction transaction;
  if (transaction.Include(HKEY_CURRENT_USER) != ERROR_SUCCESS) return false;
  ScopedKey key;
  if (RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), key.Receive()) != ERROR_SUCCESS) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string name = "item " + std::to_string(i);
    ScopedKey child;
    if (RegCreateKeyA(key.get(), name.c_str(), child.Receive()) != ERROR_SUCCESS) return false;
    const uint8_t data[4] = {static_cast<uint8_t>(i), 0, 0, 0};
    if (RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, data, 4) != ERROR_SUCCESS)
      return false;
  }
  key.Reset();
  return transaction.Commit() == ERROR_SUCCESS;
}

// Enumerates the subkeys (or values) of `path` by index; the number found.
uint32_t Enumerate(const std::string& path, bool values) {
  ScopedKey key;
  if (RegOpenKeyA(HKEY_CURRENT_USER, path.c_str(), key.Receive()) != ERROR_SUCCESS) return 0;
  std::string name;
  uint32_t index = 0;
  while ((values ? RegEnumValue(key.get(), index, &name) : RegEnumKey(key.get(), index, &name)) ==
         ERROR_SUCCESS) {
    ++index;
  }
  return index;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint32_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(static_cast<uint32_t>(std::atoi(argv[i])));
  if (counts.empty()) counts = {2500, 5000, 10000, 20000};
  const char* tmp = std::getenv("TMPDIR");
  std::string folder =
      std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/registry-enum-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("registry-enum: mkdtemp");
    return 1;
  }
  setenv("XDG_CONFIG_HOME", (folder + "/user").c_str(), 1);
  setenv("KOVO_MACHINE_DIR", (folder + "/machine").c_str(), 1);
  std::printf("| items | RegEnumKey s | RegEnumValue s |\n|---|---|---|\n");
  int status = 0;
  for (uint32_t count : counts) {
    const std::string path = "Bench\\" + std::to_string(count);
    if (!Fill(path, count)) {
      std::fprintf(stderr, "registry-enum: cannot fill %u items\n", count);
      status = 1;
      break;
    }
    auto start = std::chrono::steady_clock::now();
    const uint32_t keys = Enumerate(path, false);
    const double keySeconds = Seconds(start);
    start = std::chrono::steady_clock::now();
    const uint32_t values = Enumerate(path, true);
    const double valueSeconds = Seconds(start);
    if (keys != count || values != count) {
      std::fprintf(stderr, "registry-enum: found %u subkeys and %u values of %u\n", keys, values,
                   count);
      status = 1;
    }
    std::printf("| %u | %.3f | %.3f |\n", count, keySeconds, valueSeconds);
    std::fflush(stdout);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
