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
using store::FromSqlite;
using store::Statement;
using store::Transaction;

namespace {

RegistryKey currentUser{Root::kCurrentUser, 0};
RegistryKey localMachine{Root::kLocalMachine, 0};
RegistryKey classesRoot{Root::kClassesRoot, 0};

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? home : "/root";
}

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
  std::lock_guard<std::recursive_mutex> lock(db->mutex());
  std::optional<Transaction> transaction;
  if (access == Access::kWrite) {
    transaction.emplace(*db);
    if (transaction->status() != SQLITE_OK) return FromSqlite(transaction->status());
  }
  LONG error = ERROR_SUCCESS;
  const int64_t row = db->KeyRow(*key, &error);
  if (row < 0) return error;
  const LONG result = body(*db, row);
  if (result != ERROR_SUCCESS || !transaction) return result;
  return FromSqlite(transaction->Commit());
}

LONG OpenOrCreate(HKEY key, const char* subKey, HKEY* result, bool create, uint32_t* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const std::vector<std::string> parts = SplitPath(subKey);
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
          row = db.Child(row, part, create, &error, &created);
          if (row < 0) return error;
          if (row == 0) return ERROR_FILE_NOT_FOUND;
        }
        found = row;
        return ERROR_SUCCESS;
      });
  if (status != ERROR_SUCCESS) return status;
  if (disposition != nullptr)
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = new RegistryKey{key->root, found};
  return ERROR_SUCCESS;
}

LONG DeleteKey(HKEY key, const char* subKey, bool tree) {
  const std::vector<std::string> parts = SplitPath(subKey);
  if (key != nullptr && parts.empty()) return ERROR_INVALID_PARAMETER;  // not through itself
  return WithKey(key, Access::kWrite, [&](Database& db, int64_t row) -> LONG {
    LONG error = ERROR_SUCCESS;
    for (const std::string& part : parts) {
      row = db.Child(row, part, false, &error);
      if (row < 0) return error;
      if (row == 0) return ERROR_FILE_NOT_FOUND;
    }
    if (!tree) {
      Statement children = db.Prepare("SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
      const int step = children.Bind(1, row).Step();
      if (step == SQLITE_ROW) return ERROR_ACCESS_DENIED;
      if (step != SQLITE_DONE) return FromSqlite(step);
    }
    {
      Statement values = db.Prepare(
          "WITH RECURSIVE sub(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k JOIN sub "
          "ON k.parent = sub.id) "
          "DELETE FROM reg_values WHERE key IN sub");
      const int step = values.Bind(1, row).Step();
      if (step != SQLITE_DONE) return FromSqlite(step);
    }
    Statement keys = db.Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k JOIN sub "
        "ON k.parent = sub.id) "
        "DELETE FROM keys WHERE id IN sub");
    return FromSqlite(keys.Bind(1, row).Step());
  });
}

LONG Enumerate(HKEY key, uint32_t index, std::string* name, const char* sql) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kRead, [&](Database& db, int64_t row) -> LONG {
    Statement list = db.Prepare(sql);
    const int step = list.Bind(1, row).Bind(2, static_cast<int64_t>(index)).Step();
    if (step == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (step != SQLITE_ROW) return FromSqlite(step);
    *name = list.Text(0);
    return ERROR_SUCCESS;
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
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kRead, [&](Database& db, int64_t row) -> LONG {
    Statement value = db.Prepare("SELECT type, data FROM reg_values WHERE key = ? AND name = ?");
    const int step = value.Bind(1, row).Bind(2, name != nullptr ? name : "").Step();
    if (step == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (step != SQLITE_ROW) return FromSqlite(step);
    const auto bytes = static_cast<uint32_t>(value.Bytes(1));
    if (type != nullptr) *type = static_cast<uint32_t>(value.Int(0));
    if (data == nullptr) {
      if (size != nullptr) *size = bytes;
      return ERROR_SUCCESS;
    }
    if (bytes > *size) {
      *size = bytes;
      return ERROR_MORE_DATA;
    }
    if (bytes != 0) std::memcpy(data, value.Blob(1), bytes);
    *size = bytes;
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueExA(HKEY key, const char* name, uint32_t /*reserved*/, uint32_t type,
                    const uint8_t* data, uint32_t size) {
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  return WithKey(key, Access::kWrite, [&](Database& db, int64_t row) -> LONG {
    Statement set =
        db.Prepare("INSERT OR REPLACE INTO reg_values(key, name, type, data) VALUES(?, ?, ?, ?)");
    return FromSqlite(set.Bind(1, row)
                          .Bind(2, name != nullptr ? name : "")
                          .Bind(3, static_cast<int64_t>(type))
                          .BindBlob(4, data, size)
                          .Step());
  });
}

LONG RegSetValueA(HKEY key, const char* subKey, uint32_t type, const char* data,
                  uint32_t /*size*/) {
  if (type != REG_SZ || data == nullptr) return ERROR_INVALID_PARAMETER;
  HKEY sub = nullptr;
  LONG result = RegCreateKeyA(key, subKey, &sub);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExA(sub, "", 0, REG_SZ, reinterpret_cast<const uint8_t*>(data),
                          static_cast<uint32_t>(std::strlen(data) + 1));
  RegCloseKey(sub);
  return result;
}

LONG RegDeleteValueA(HKEY key, const char* name) {
  return WithKey(key, Access::kWrite, [&](Database& db, int64_t row) -> LONG {
    Statement erase = db.Prepare("DELETE FROM reg_values WHERE key = ? AND name = ?");
    const int step = erase.Bind(1, row).Bind(2, name != nullptr ? name : "").Step();
    if (step != SQLITE_DONE) return FromSqlite(step);
    return sqlite3_changes(db.handle()) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
  });
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  return DeleteKey(key, subKey, false);
}

LONG RegDeleteTreeA(HKEY key, const char* subKey) {
  return DeleteKey(key, subKey, true);
}

LONG RegEnumKey(HKEY key, uint32_t index, std::string* name) {
  return Enumerate(key, index, name,
                   "SELECT name FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
}

LONG RegEnumValue(HKEY key, uint32_t index, std::string* name) {
  return Enumerate(key, index, name,
                   "SELECT name FROM reg_values WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
}

LONG RegFlushKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  return WithKey(key, Access::kRead, [](Database&, int64_t) -> LONG { return ERROR_SUCCESS; });
}

LONG RegCloseKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) {
    return ERROR_SUCCESS;
  }
  delete key;
  return ERROR_SUCCESS;
}

RegistryTransaction::~RegistryTransaction() {
  for (Open& open : open_) {
    sqlite3_exec(open.db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    open.db->mutex().unlock();
  }
}

LONG RegistryTransaction::Include(HKEY root) {
  if (root == nullptr) return ERROR_INVALID_PARAMETER;
  Database* db = Database::For(root->root);
  if (db == nullptr) return ERROR_ACCESS_DENIED;
  for (const Open& open : open_) {
    if (open.db == db) return ERROR_SUCCESS;
  }
  db->mutex().lock();
  const int begun = sqlite3_exec(db->handle(), mode_ == Mode::kWrite ? "BEGIN IMMEDIATE" : "BEGIN",
                                 nullptr, nullptr, nullptr);
  if (begun != SQLITE_OK) {
    db->mutex().unlock();
    return FromSqlite(begun);
  }
  open_.push_back(Open{db});
  return ERROR_SUCCESS;
}

LONG RegistryTransaction::Commit() {
  LONG result = ERROR_SUCCESS;
  while (!open_.empty() && result == ERROR_SUCCESS) {
    Database* db = open_.front().db;
    result = FromSqlite(sqlite3_exec(db->handle(), "COMMIT", nullptr, nullptr, nullptr));
    if (result != ERROR_SUCCESS) break;  // still open: rolled back with the rest
    db->mutex().unlock();
    open_.erase(open_.begin());
  }
  return result;
}

}  // namespace platform
