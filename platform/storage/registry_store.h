// The SQLite side of the settings store: the two databases and their schema,
// the prepared statements of each, transactions, and the rows that keys are.
// registry.cpp builds the registry-shaped calls of registry.h on it; nothing
// outside platform/ includes this header.
//
// A Database lives from its first use to the end of the process. Its calls
// are made under its mutex; a Statement borrowed from it is used and given
// back (reset) before the mutex is released.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/storage/registry.h"

namespace platform {

enum class Root { kCurrentUser, kLocalMachine, kClassesRoot };

struct RegistryKey {
  Root root;
  int64_t id;  // row of the key; 0 for the three root handles
};

namespace store {

// A result of SQLite as a registry result code.
LONG FromSqlite(int code);

// A prepared statement borrowed from its Database for one use: bound,
// stepped, read, and reset with its bindings cleared when it goes. Bound
// text and bytes are not copied: they must outlive the borrow.
class Statement {
 public:
  Statement(sqlite3_stmt* stmt, int status) : stmt_(stmt), status_(status) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, int64_t v);
  Statement& Bind(int i, const char* text);
  Statement& BindBlob(int i, const uint8_t* data, uint32_t size);
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step();
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const;
  const uint8_t* Blob(int column) const {
    return static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
  }
  int Bytes(int column) const { return sqlite3_column_bytes(stmt_, column); }

 private:
  sqlite3_stmt* stmt_;
  int status_;
};

// One open database with its schema and its prepared statements.
class Database {
 public:
  // The database of `root`, opened and given its schema on first use (the
  // path follows the environment at the time); none when it cannot be opened.
  static Database* For(Root root);

  explicit Database(sqlite3* db) : db_(db) {}
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return db_; }
  // Held for the length of every call, and of a RegistryTransaction.
  std::recursive_mutex& mutex() { return mutex_; }
  // The statement `sql`, prepared on its first use.
  // REQUIRES: `sql` has static storage; one borrow of it at a time.
  Statement Prepare(const char* sql);

  // The child `name` of key row `parent`, made when `create` says so (and
  // *created set). 0 when it does not exist; -1 on a database error (in
  // *error).
  int64_t Child(int64_t parent, const std::string& name, bool create, LONG* error,
                bool* created = nullptr);
  // The row of `key` (a root's row is made on first use); -1 with *error
  // set when the key was deleted or the database fails.
  int64_t KeyRow(const RegistryKey& key, LONG* error);

 private:
  sqlite3* db_;
  std::recursive_mutex mutex_;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// Makes one write atomic: BEGIN IMMEDIATE ... COMMIT on its own, or a
// savepoint when a RegistryTransaction is already open on the database.
// Undone unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  int status() const { return status_; }
  int Commit();

 private:
  int Run(const char* sql);

  Database& db_;
  bool nested_;
  int status_;
  bool done_ = false;
};

}  // namespace store
}  // namespace platform
