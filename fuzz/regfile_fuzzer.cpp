// libFuzzer entry point: parses arbitrary bytes as a registry export file.
// Nothing is written: the entries go to a sink that checks what the parser
// promises (no NUL in a name, no value over the limit, a key for every
// value).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kovoreg/reg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
      fmemopen(const_cast<uint8_t*>(data), size, "rb"), std::fclose);
  if (!in) return 0;
  size_t entries = 0;
  const std::string error =
      kovoreg::ParseRegFile(in.get(), "fuzz.reg", [&](const kovoreg::RegEntry& entry) {
        ++entries;
        if (entry.value.name.find('\0') != std::string::npos) std::abort();
        if (entry.value.data.size() > kovoreg::kMaxValueData) std::abort();
        if (entry.key.rootName.empty()) std::abort();
        // Every fourth entry fails, as a store that refuses a write does.
        return entries % 4 == 0 ? std::string("refused") : std::string();
      });
  if (entries % 4 == 0 && entries != 0 && error.find("refused") == std::string::npos) std::abort();
  return 0;
}
