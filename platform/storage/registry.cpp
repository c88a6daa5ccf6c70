/*
 * Implements the registry calls on top of store::Database. Every call goes through WithKey, which
 * finds the handle's database, locks it and resolves the handle's row; for writes it also wraps
 * the work in a transaction that commits only when the work succeeds. A handle is a RegistryKey
 * naming a root and a row id. The three root handles are static objects with id 0, and every
 * opened or created key is a new heap object the caller frees with RegCloseKey. Enumeration
 * cursors live in the handle, so two handles on one key enumerate independently.
 * RegistryTransaction keeps one store transaction per database open across many calls.
 */
#include "platform/storage/registry.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/storage/registry_store.h"

namespace platform {

using store::Database;
using store::Transaction;

namespace {

// Root handles keep id 0; Database::KeyRow resolves that id to the root's own row by name.
RegistryKey currentUser{Root::kCurrentUser, 0};
RegistryKey localMachine{Root::kLocalMachine, 0};
RegistryKey classesRoot{Root::kClassesRoot, 0};

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? home : "/root";
}

// Splits on backslashes and drops empty parts, so a leading, doubled or trailing backslash adds
// nothing. A null or empty path gives no parts, which makes the call act on the handle's own key.
std::vector<std::string> SplitPath(const char* path) {
  std::vector<std::string> parts;
  if (path == nullptr) return parts;
  std::string part;
  for (const char* c = path;; ++c) {
    if (*c == '\\' || *c == '\0') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*c == '\0') break;
    } else {
      part += *c;
    }
  }
  return parts;
}

// A key name holds no line break: every tool shows and writes one key per line.
bool ValidKeyName(const std::string& name) {
  return name.find_first_of("\r\n") == std::string::npos;
}

enum class Access { kRead, kWrite };

// The opening that every call shares: the handle checked, its database
// locked, its row found, and for a write all of it in one transaction that
// commits when `body` succeeds. `body(Database&, int64_t row)` returns the
// call's result.
template <typename Body>
LONG WithKey(HKEY key, Access access, Body&& body) {
  if (key == nullptr) return ERROR_INVALID_PARAMETER;
  Database* db = Database::For(key->root);
  if (db == nullptr) return ERROR_ACCESS_DENIED;
  // The lock is recursive because a RegistryTransaction's open Transaction already holds it in
  // this thread, and a write's own Transaction takes it once more.
  std::lock_guard<std::recursive_mutex> lock(db->mutex());
  std::optional<Transaction> transaction;
  if (access == Access::kWrite) {
    // The transaction starts before KeyRow, so the check that the handle's row still exists and
    // the body's writes happen in one transaction.
    transaction.emplace(*db);
    if (transaction->status() != ERROR_SUCCESS) return transaction->status();
  }
  LONG error = ERROR_SUCCESS;
  const int64_t row = db->KeyRow(*key, &error);
  // A negative row means the key is gone or the store failed; error says which.
  if (row < 0) return error;
  const LONG result = body(*db, row);
  // A failed body returns without Commit, and the transaction's destructor undoes what the body
  // wrote. Reads have no transaction and return the body's result directly.
  if (result != ERROR_SUCCESS || !transaction) return result;
  return transaction->Commit();
}

LONG OpenOrCreate(HKEY key, const char* subKey, HKEY* result, bool create, uint32_t* disposition) {
  // *result is cleared first so that it is null on every failure path.
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const std::vector<std::string> parts = SplitPath(subKey);
  // Only creation checks names; opening a name with a line break simply finds nothing.
  if (create) {
    for (const std::string& part : parts) {
      if (!ValidKeyName(part)) return ERROR_INVALID_PARAMETER;
    }
  }
  int64_t found = 0;
  bool created = false;
  const LONG status =
      WithKey(key, create ? Access::kWrite : Access::kRead, [&](Database& db, int64_t row) -> LONG {
        LONG error = ERROR_SUCCESS;
        for (const std::string& part : parts) {
          // Child gives -1 on a store error, 0 when a part is missing and create is false, and
          // otherwise the part's row, which becomes the parent of the next part.
          row = db.Child(row, part, create, &error, &created);
          if (row < 0) return error;
          if (row == 0) return ERROR_FILE_NOT_FOUND;
        }
        found = row;
        return ERROR_SUCCESS;
      });
  if (status != ERROR_SUCCESS) return status;
  // created is set if any part of the path was made, so creating A\B where only A existed reports
  // REG_CREATED_NEW_KEY.
  if (disposition != nullptr)
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = new RegistryKey{key->root, found};
  return ERROR_SUCCESS;
}

LONG DeleteKey(HKEY key, const char* subKey, bool tree) {
  const std::vector<std::string> parts = SplitPath(subKey);
  // An empty subKey would delete the handle's own key, so it is refused. A null key skips this
  // check so that WithKey reports it instead.
  if (key != nullptr && parts.empty()) return ERROR_INVALID_PARAMETER;  // not through itself
  return WithKey(key, Access::kWrite, [&](Database& db, int64_t row) -> LONG {
    LONG error = ERROR_SUCCESS;
    for (const std::string& part : parts) {
      row = db.Child(row, part, false, &error);
      if (row < 0) return error;
      if (row == 0) return ERROR_FILE_NOT_FOUND;
    }
    return db.DeleteKey(row, tree);
  });
}

}  // namespace

const HKEY HKEY_CURRENT_USER = &currentUser;
const HKEY HKEY_LOCAL_MACHINE = &localMachine;
const HKEY HKEY_CLASSES_ROOT = &classesRoot;

std::string UserRegistryPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string folder =
      config != nullptr && *config == '/' ? config : HomeFolder() + "/.config";
  return folder + "/kovo/registry.db";
}

std::string MachineRegistryPath() {
  const char* machine = std::getenv("KOVO_MACHINE_DIR");
  return std::string(machine != nullptr && *machine != '\0' ? machine : "/var/lib/kovo") +
         "/registry.db";
}

LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result) {
  return OpenOrCreate(key, subKey, result, false, nullptr);
}

LONG RegCreateKeyA(HKEY key, const char* subKey, HKEY* result) {
  return OpenOrCreate(key, subKey, result, true, nullptr);
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, uint32_t /*reserved*/, const char* /*keyClass*/,
                     uint32_t /*options*/, uint32_t /*access*/, const void* /*security*/,
                     HKEY* result, uint32_t* disposition) {
  return OpenOrCreate(key, subKey, result, true, disposition);
}

LONG RegQueryValueExA(HKEY key, const char* name, uint32_t* /*reserved*/, uint32_t* type,
                      uint8_t* data, uint32_t* size) {
  // Without data, size is optional and is only written.
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kRead, [&](Database& db, int64_t row) -> LONG {
    uint32_t kind = REG_NONE;
    std::vector<uint8_t> stored;
    const LONG result = db.ReadValue(row, name != nullptr ? name : "", &kind, &stored);
    if (result != ERROR_SUCCESS) return result;
    const auto bytes = static_cast<uint32_t>(stored.size());
    if (type != nullptr) *type = kind;
    if (data == nullptr) {
      if (size != nullptr) *size = bytes;
      return ERROR_SUCCESS;
    }
    // A 10-byte value with *size 8 gives *size 10 and ERROR_MORE_DATA, and data stays untouched.
    if (bytes > *size) {
      *size = bytes;
      return ERROR_MORE_DATA;
    }
    if (bytes != 0) std::memcpy(data, stored.data(), bytes);
    *size = bytes;
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueExA(HKEY key, const char* name, uint32_t /*reserved*/, uint32_t type,
                    const uint8_t* data, uint32_t size) {
  // data may be null only for an empty value.
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kWrite, [&](Database& db, int64_t row) -> LONG {
    return db.WriteValue(row, name != nullptr ? name : "", type, data, size);
  });
}

LONG RegSetValueA(HKEY key, const char* subKey, uint32_t type, const char* data,
                  uint32_t /*size*/) {
  // The size argument is ignored and the stored length is strlen + 1, so "abc" is stored as four
  // bytes including its terminator.
  if (type != REG_SZ || data == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY sub = nullptr;
  LONG result = RegCreateKeyA(key, subKey, &sub);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExA(sub, "", 0, REG_SZ, reinterpret_cast<const uint8_t*>(data),
                          static_cast<uint32_t>(std::strlen(data) + 1));
  // The temporary handle is closed whatever the write's result.
  RegCloseKey(sub);
  return result;
}

LONG RegDeleteValueA(HKEY key, const char* name) {
  return WithKey(key, Access::kWrite, [&](Database& db, int64_t row) -> LONG {
    return db.DeleteValue(row, name != nullptr ? name : "");
  });
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  return DeleteKey(key, subKey, false);
}

LONG RegDeleteTreeA(HKEY key, const char* subKey) {
  return DeleteKey(key, subKey, true);
}

LONG RegEnumKey(HKEY key, uint32_t index, std::string* name) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kRead, [&](Database& db, int64_t row) -> LONG {
    // The cursor lives in the handle, so the static root handles share one cursor among all their
    // users.
    return db.SubKeyName(row, index, &key->subKeys, name);
  });
}

LONG RegEnumValue(HKEY key, uint32_t index, std::string* name) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kRead, [&](Database& db, int64_t row) -> LONG {
    return db.ValueName(row, index, &key->values, name);
  });
}

LONG RegFlushKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  // WithKey runs with an empty body only for its handle and row checks.
  return WithKey(key, Access::kRead, [](Database&, int64_t) -> LONG { return ERROR_SUCCESS; });
}

LONG RegCloseKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  // Roots are static objects, never allocated, so they must not be deleted.
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) {
    return ERROR_SUCCESS;
  }
  delete key;
  return ERROR_SUCCESS;
}

RegistryTransaction::RegistryTransaction(Mode mode) : mode_(mode) {}

RegistryTransaction::~RegistryTransaction() = default;

LONG RegistryTransaction::Include(HKEY root) {
  if (root == nullptr) return ERROR_INVALID_PARAMETER;
  Database* db = Database::For(root->root);
  if (db == nullptr) return ERROR_ACCESS_DENIED;
  // HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT share one database, so including both opens a single
  // transaction.
  for (const auto& open : open_) {
    if (&open->database() == db) return ERROR_SUCCESS;
  }
  auto transaction = std::make_unique<Transaction>(
      *db, mode_ == Mode::kWrite ? Transaction::Kind::kWrite : Transaction::Kind::kRead);
  // A transaction that failed to begin is not kept, so open_ holds only begun transactions.
  if (transaction->status() != ERROR_SUCCESS) return transaction->status();
  open_.push_back(std::move(transaction));
  return ERROR_SUCCESS;
}

LONG RegistryTransaction::Commit() {
  while (!open_.empty()) {
    const LONG result = open_.front()->Commit();
    if (result != ERROR_SUCCESS) return result;  // still open: undone with the rest
    // An entry is erased only after its own commit succeeds, so open_ always holds exactly the
    // transactions not yet committed.
    open_.erase(open_.begin());
  }
  return ERROR_SUCCESS;
}

}  // namespace platform
