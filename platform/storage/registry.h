// The settings store: a hierarchical, typed key-value store with the
// semantics of the Windows registry calls that the deliverables make, shared
// by every program of the suite on this machine.
//
// Keys form trees under three roots. Key paths are separated by backslashes
// and compared without regard to case ("software\Kovo Computer Products" and
// "Software\kovo computer products" are one key). Values have names (the
// empty name is the key's default value) and kinds (REG_SZ, REG_DWORD,
// REG_BINARY, or any other number), and hold bytes as they were stored.
//
// Behind it are two SQLite databases: a per-user one for HKEY_CURRENT_USER,
// in the folder "kovo" of $XDG_CONFIG_HOME (else ~/.config), and a machine
// one for HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT, in the folder that
// $KOVO_MACHINE_DIR names (default /var/lib/kovo). Every write is one
// transaction, so processes writing at once all succeed and a process killed
// in the middle of a write leaves the store as it was before or after it.
//
// An HKEY returned by an open or create call is owned by the caller, who
// gives it back with RegCloseKey. The three roots are never closed.
//
// Key names hold no line break; creating one is refused with
// ERROR_INVALID_PARAMETER.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace store {
class Transaction;
}

struct RegistryKey;
using HKEY = RegistryKey*;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

using LONG = int32_t;
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;  // no such key or value
constexpr LONG ERROR_ACCESS_DENIED =
    5;  // the store cannot be opened or written; a key with subkeys
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;     // the value is larger than the caller's buffer
constexpr LONG ERROR_BADDB = 1009;        // the store is damaged
constexpr LONG ERROR_KEY_DELETED = 1018;  // the key of this handle was deleted

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;
constexpr uint32_t REG_CREATED_NEW_KEY = 1;
constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;

// Opens the existing key `subKey` below `key` (none or "" opens `key` again).
LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result);
// Opens `subKey`, creating it and any missing parents.
LONG RegCreateKeyA(HKEY key, const char* subKey, HKEY* result);
LONG RegCreateKeyExA(HKEY key, const char* subKey, uint32_t reserved, const char* keyClass,
                     uint32_t options, uint32_t access, const void* security, HKEY* result,
                     uint32_t* disposition);
// Reads value `name` (none or "" for the default value). With `data` none,
// only the type and size are reported. When the value is larger than
// *size, nothing is read, *size becomes the value's size and the result is
// ERROR_MORE_DATA.
LONG RegQueryValueExA(HKEY key, const char* name, uint32_t* reserved, uint32_t* type, uint8_t* data,
                      uint32_t* size);
// Stores `size` bytes as value `name` of kind `type`.
LONG RegSetValueExA(HKEY key, const char* name, uint32_t reserved, uint32_t type,
                    const uint8_t* data, uint32_t size);
// Sets the default value of `subKey` (created if need be) to the text `data`.
LONG RegSetValueA(HKEY key, const char* subKey, uint32_t type, const char* data, uint32_t size);
LONG RegDeleteValueA(HKEY key, const char* name);
// Deletes `subKey` and its values; a key that still has subkeys is refused
// with ERROR_ACCESS_DENIED.
LONG RegDeleteKeyA(HKEY key, const char* subKey);
// Deletes `subKey` with everything below it.
LONG RegDeleteTreeA(HKEY key, const char* subKey);
// Names of the subkeys and values of `key`, by zero-based index, in the
// order they were made; ERROR_FILE_NOT_FOUND past the last one (the calls'
// "no more items"). Asked for index 0, 1, 2, ... in turn, a handle goes on
// from the item it answered last, so enumerating n items takes time in
// proportion to n, and items added or deleted between the calls neither
// repeat nor hide any other (an added one comes last); any other index is
// counted from the first item.
LONG RegEnumKey(HKEY key, uint32_t index, std::string* name);
LONG RegEnumValue(HKEY key, uint32_t index, std::string* name);
// Every write is already durable when it returns; flushing only checks the key.
LONG RegFlushKey(HKEY key);
LONG RegCloseKey(HKEY key);

// ScopedKey: owns one open key and closes it when it goes (a root or no key
// is left alone). Open into it with RegOpenKeyA(root, path, key.Receive()).
class ScopedKey {
 public:
  ScopedKey() = default;
  explicit ScopedKey(HKEY key) : key_(key) {}
  ~ScopedKey() { Reset(); }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  ScopedKey(ScopedKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  ScopedKey& operator=(ScopedKey&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.key_, nullptr));
    return *this;
  }

  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  // Closes the key held and gives the place for a call to open a new one.
  HKEY* Receive() {
    Reset();
    return &key_;
  }
  // Closes the key held and takes `key` instead.
  void Reset(HKEY key = nullptr) {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = key;
  }

 private:
  HKEY key_ = nullptr;
};

// Makes many writes of this process one transaction per database: from
// Include(root) on, the writes to that root's database are seen by no other
// process until Commit, and are all undone when the object goes without a
// Commit (or when Commit fails). Each database is synced once, at Commit.
// Include waits for other writers like any write does. Commit applies the
// databases one after the other: should the second fail after the first
// has committed, the first keeps its writes. A transaction for reading
// instead sees each included database as it was at its first read, and
// holds no other process back; its Commit only ends it.
// REQUIRES: no other thread uses the store while the transaction is open.
class RegistryTransaction {
 public:
  enum class Mode { kWrite, kRead };
  explicit RegistryTransaction(Mode mode = Mode::kWrite);
  ~RegistryTransaction();
  RegistryTransaction(const RegistryTransaction&) = delete;
  RegistryTransaction& operator=(const RegistryTransaction&) = delete;

  // Opens the transaction on `root`'s database (once; again is a no-op).
  LONG Include(HKEY root);
  LONG Commit();

 private:
  Mode mode_;
  std::vector<std::unique_ptr<store::Transaction>> open_;  // one per database
};

// Where the two databases are (for tools and tests).
std::string UserRegistryPath();
std::string MachineRegistryPath();

}  // namespace platform
