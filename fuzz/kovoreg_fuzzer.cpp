// libFuzzer entry point: runs kovoreg's command line with arguments made
// from arbitrary bytes (split at NUL bytes). Both stores live in a private
// folder, which is also the working folder; a '/' in any argument that is
// not an option becomes '_', so that every file named stays in that folder
// wherever it stands on the command line ("--" moves it).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/private_folder.h"
#include "kovoreg/command.h"

namespace {

std::FILE* devNull = nullptr;
constexpr size_t kMostArgs = 10;

bool IsOption(const std::string& arg) {
  for (const char* option : {"/v", "/ve", "/t", "/d", "/?"}) {
    if (arg == option) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UsePrivateStore();
  if (chdir(fuzz::PrivateFolder().c_str()) != 0) std::abort();
  devNull = std::fopen("/dev/null", "w");
  if (devNull == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      if (args.size() == kMostArgs) break;
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  for (std::string& arg : args) {
    if (IsOption(arg)) continue;
    for (char& c : arg) {
      if (c == '/') c = '_';
    }
  }
  const size_t file = args[0] == "export" ? 2 : args[0] == "import" ? 1 : 0;
  if (file != 0 && file < args.size()) args[file] = fuzz::PrivateFolder() + "/" + args[file];
  const int status = kovoreg::RunCommand(args, devNull, devNull);
  if (status != 0 && status != 1 && status != 2) std::abort();
  return 0;
}
