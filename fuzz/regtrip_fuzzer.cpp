// libFuzzer entry point: builds a settings-store tree from arbitrary bytes,
// exports it, imports the export into the emptied store and checks that the
// tree came back exactly. The store lives in a private folder.
//
// The bytes are read as operations: a key below the tree's top, a key below
// the current one (so that inputs reach deep nesting), or a value of the
// current key with a name, a kind and data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/private_folder.h"
#include "kovoreg/reg_file.h"
#include "kovoreg/values.h"
#include "platform/storage/registry.h"

namespace {

using namespace platform;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Text(size_t most) {
    const size_t length = std::min<size_t>(Byte() % (most + 1), size_ - at_);
    std::string text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Names are C strings: a NUL cannot be part of one.
std::string Name(std::string text) {
  for (char& c : text) {
    if (c == '\0') c = '0';
  }
  return text;
}

std::string Tree() {
  ScopedKey key;
  if (RegOpenKeyA(HKEY_CURRENT_USER, "Fuzz", key.Receive()) != ERROR_SUCCESS) return "<missing>";
  return kovoreg::CanonicalTree(key.get());
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

void Build(Bytes* in) {
  RegistryTransaction transaction;
  if (transaction.Include(HKEY_CURRENT_USER) != ERROR_SUCCESS) Fail("store", "cannot write");
  ScopedKey top;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Fuzz", top.Receive()) != ERROR_SUCCESS) {
    Fail("store", "no top");
  }
  ScopedKey current;
  RegOpenKeyA(top.get(), nullptr, current.Receive());
  while (!in->empty()) {
    const uint8_t op = in->Byte();
    if (op % 4 < 2) {
      ScopedKey next;
      // Names with line breaks are refused by the store; the rest go in.
      if (RegCreateKeyA(op % 4 == 0 ? top.get() : current.get(), Name(in->Text(12)).c_str(),
                        next.Receive()) == ERROR_SUCCESS) {
        current = std::move(next);
      }
      continue;
    }
    const std::string name = Name(in->Text(10));
    static const uint32_t kTypes[] = {REG_SZ, REG_SZ, REG_BINARY, REG_DWORD, REG_NONE, 0x10};
    const uint8_t kind = in->Byte();
    const uint32_t type = kind < 200 ? kTypes[kind % 6] : kind;
    const std::string data = in->Text(op % 4 == 3 ? 255 : 6);
    RegSetValueExA(current.get(), name.c_str(), 0, type,
                   reinterpret_cast<const uint8_t*>(data.data()),
                   static_cast<uint32_t>(data.size()));
  }
  current.Reset();
  top.Reset();
  if (transaction.Commit() != ERROR_SUCCESS) Fail("store", "commit failed");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UsePrivateStore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Fuzz");
  Bytes in(data, size);
  Build(&in);
  const std::string before = Tree();
  const std::string file = fuzz::PrivateFolder() + "/trip.reg";
  std::string error = kovoreg::ExportKey("HKCU\\Fuzz", file);
  if (!error.empty()) Fail("export", error);
  if (RegDeleteTreeA(HKEY_CURRENT_USER, "Fuzz") != ERROR_SUCCESS) Fail("store", "delete failed");
  error = kovoreg::ImportFile(file);
  if (!error.empty()) Fail("import", error);
  const std::string after = Tree();
  if (after != before) Fail("round trip", "before:\n" + before + "after:\n" + after);
  return 0;
}
