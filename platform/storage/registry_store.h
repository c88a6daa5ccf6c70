// The SQLite side of the settings store: the two databases and their schema,
// every statement made on them, transactions, and the rows that keys are.
// registry.cpp builds the registry-shaped calls of registry.h on it, in
// registry result codes, without a word of SQL; nothing outside platform/
// includes this header.
//
// A Database lives from its first use to the end of the process, when an
// exit handler closes it (see CloseAll). Its calls are made under its mutex.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage/registry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

enum class Root { kCurrentUser, kLocalMachine, kClassesRoot };

// Where an enumeration by index of a key's subkeys or values stands: the
// index last answered and the row it named, so that the next index goes on
// from that row instead of counting from the first.
struct EnumCursor {
  int64_t key = -1;  // the key row enumerated; -1 before the first call
  uint32_t index = 0;
  int64_t last = 0;  // the row of the item answered for `index`
  std::string name;  // and its name
};

// What an HKEY points to. The cursors belong to the handle and are used
// under its database's mutex.
struct RegistryKey {
  Root root;
  int64_t id;  // row of the key; 0 for the three root handles
  EnumCursor subKeys{};
  EnumCursor values{};
};

namespace store {

class Statement;

// One open database with its schema. Key rows and values are found by the
// row of their key; every call answers in registry result codes.
class Database {
 public:
  // The database of `root`, opened and given its schema on first use (the
  // path follows the environment at the time); none when it cannot be opened.
  static Database* For(Root root);

  // Closes every database no other thread is using, so that the last
  // process to close a store leaves it whole in its file (SQLite copies the
  // write-ahead log in and deletes it). Run at exit; a call made later
  // fails with ERROR_ACCESS_DENIED.
  static void CloseAll();

  explicit Database(sqlite3* db) : db_(db) {}
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Held for the length of every call, and of a Transaction.
  std::recursive_mutex& mutex() { return mutex_; }

  // The child `name` of key row `parent`, made when `create` says so (and
  // *created set). 0 when it does not exist; -1 on a database error (in
  // *error).
  int64_t Child(int64_t parent, const std::string& name, bool create, LONG* error,
                bool* created = nullptr);
  // The row of `key` (a root's row is made on first use); -1 with *error
  // set when the key was deleted or the database fails.
  int64_t KeyRow(const RegistryKey& key, LONG* error);
  // Deletes key row `row` with its values; with `tree` every key below it
  // goes too, else a key that has subkeys is refused (ERROR_ACCESS_DENIED).
  LONG DeleteKey(int64_t row, bool tree);
  // The name of the subkey of `row`, or of its value, at `index` in the
  // order they were made; ERROR_FILE_NOT_FOUND past the last. `cursor` is
  // the handle's: asked for the index after the one it last answered for
  // `row`, the call goes on from the row it named (found in one seek, and
  // neither repeating nor skipping an item when others were added or
  // deleted in between); any other index is counted from the first.
  LONG SubKeyName(int64_t row, uint32_t index, EnumCursor* cursor, std::string* name);
  LONG ValueName(int64_t row, uint32_t index, EnumCursor* cursor, std::string* name);

  // Value `name` of key row `row`: its kind and bytes; ERROR_FILE_NOT_FOUND
  // when there is none.
  LONG ReadValue(int64_t row, const std::string& name, uint32_t* type, std::vector<uint8_t>* data);
  // Stores `size` bytes as value `name` of kind `type`, in place of any
  // value of that name.
  LONG WriteValue(int64_t row, const std::string& name, uint32_t type, const uint8_t* data,
                  uint32_t size);
  // ERROR_FILE_NOT_FOUND when there is no such value.
  LONG DeleteValue(int64_t row, const std::string& name);

 private:
  friend class Transaction;

  // The statement `sql`, prepared on its first use.
  // REQUIRES: `sql` has static storage; one borrow of it at a time.
  Statement Prepare(const char* sql);
  // Finalizes the statements and closes the connection (once).
  void Close();
  // SubKeyName and ValueName: `first` finds the item at an index, `next`
  // the item after the cursor's (both answer its row and name).
  LONG Enumerate(const char* first, const char* next, int64_t row, uint32_t index,
                 EnumCursor* cursor, std::string* name);

  sqlite3* db_;  // none once closed
  std::recursive_mutex mutex_;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// The one kind of transaction on a database, held with its mutex from
// construction to the end of its life, and undone unless Commit succeeds.
//   kCall:  one call's writes made atomic: BEGIN IMMEDIATE on its own, or a
//           savepoint when a transaction is already open on the database,
//           so that a call that fails undoes only itself;
//   kWrite: the writes of many calls, seen by no other process until Commit
//           (BEGIN IMMEDIATE: it waits for other writers);
//   kRead:  the reads of many calls from one snapshot, taken at the first
//           read, holding no other process back.
class Transaction {
 public:
  enum class Kind { kCall, kWrite, kRead };
  explicit Transaction(Database& db, Kind kind = Kind::kCall);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  Database& database() const { return db_; }
  // ERROR_SUCCESS once begun, else why it could not begin (it then holds
  // nothing open).
  LONG status() const;
  // Makes the writes last; on failure they are undone when the object goes.
  LONG Commit();

 private:
  int Run(const char* sql);

  Database& db_;
  std::unique_lock<std::recursive_mutex> lock_;
  bool nested_;
  int status_;
  bool committed_ = false;
};

}  // namespace store
}  // namespace platform
