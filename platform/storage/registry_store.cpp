/*
 * Stores registry keys and values in SQLite. One Database per database file, cached for the life
 * of the process, owns the connection and a cache of prepared statements; Statement objects borrow
 * those statements one use at a time. Keys are rows of keys linked by parent ids, with root rows
 * under parent 0, and values are rows of reg_values owned by a key id. Transaction brackets a call
 * or a group of calls in a SQLite transaction or savepoint and holds the database's mutex while it
 * lives. A cached statement is a single sqlite3_stmt, so two borrows of the same SQL must not
 * overlap.
 */
#include "platform/storage/registry_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace platform {
namespace store {

// A prepared statement borrowed from its Database for one use: bound,
// stepped, read, and reset with its bindings cleared when it goes. Bound
// text and bytes are not copied: they must outlive the borrow.
class Statement {
 public:
  // status carries the first failure: later binds and Step are skipped and Step returns it, so a
  // chain of calls needs only one check at the end.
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

namespace {

// A connection waits up to 10 seconds on another process's lock before getting SQLITE_BUSY, which
// FromSqlite turns into ERROR_ACCESS_DENIED.
constexpr int kBusyTimeoutMs = 10000;

// NOCASE collation makes lookups and the UNIQUE and PRIMARY KEY constraints ignore ASCII case, so
// "Software" and "software" are one key. reg_values is a rowid table, and enumeration orders by
// that rowid.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, name));"
    // Children and values in the order they were made, for enumeration.
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent);"
    "CREATE INDEX IF NOT EXISTS values_by_key ON reg_values(key);";

const char* RootName(Root root) {
  switch (root) {
    case Root::kCurrentUser:
      return "HKEY_CURRENT_USER";
    case Root::kLocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case Root::kClassesRoot:
      return "HKEY_CLASSES_ROOT";
  }
  return "";
}

// Creates the folders of `folder` as needed.
void MakeFolders(const std::string& folder, mode_t mode) {
  // The search starts at 1 to skip the leading '/'. Each prefix is made in turn and mkdir
  // failures, such as an existing folder, are ignored. For "/a/b/c" the loop makes "/a", "/a/b",
  // then "/a/b/c" on the last pass, where slash is npos and substr takes the whole string.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), mode);
    if (slash == std::string::npos) break;
  }
}

std::mutex databasesMutex;
std::map<std::string, std::unique_ptr<Database>>& Databases() {
  // The map is never destroyed, so CloseAll can still walk it at exit whatever the order of static
  // destruction.
  static auto* databases = new std::map<std::string, std::unique_ptr<Database>>;
  return *databases;
}

// A result of SQLite as a registry result code.
LONG FromSqlite(int code) {
  // Masking with 0xFF reduces an extended result code to its primary code. Anything other than
  // success or corruption, busy and read-only included, becomes ERROR_ACCESS_DENIED.
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return ERROR_SUCCESS;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ERROR_BADDB;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace

Statement::~Statement() {
  if (stmt_ != nullptr) {
    // Resetting releases the statement's hold on the database and lets the next borrower step it
    // afresh. Clearing bindings drops the pointers to the caller's text.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
}

Statement& Statement::Bind(int i, int64_t v) {
  if (status_ == SQLITE_OK) status_ = sqlite3_bind_int64(stmt_, i, v);
  return *this;
}

Statement& Statement::Bind(int i, const char* text) {
  if (status_ == SQLITE_OK) status_ = sqlite3_bind_text(stmt_, i, text, -1, SQLITE_STATIC);
  return *this;
}

Statement& Statement::BindBlob(int i, const uint8_t* data, uint32_t size) {
  static const uint8_t kEmpty = 0;
  if (status_ == SQLITE_OK) {
    // A zero-length blob is bound through a non-null pointer because a null pointer binds SQL
    // NULL, which the data NOT NULL column rejects.
    status_ = sqlite3_bind_blob64(stmt_, i, size != 0 ? data : &kEmpty, size, SQLITE_STATIC);
  }
  return *this;
}

int Statement::Step() {
  // SQLITE_ROW is let through so that a statement can be stepped over several rows.
  if (status_ != SQLITE_OK && status_ != SQLITE_ROW) return status_;
  status_ = sqlite3_step(stmt_);
  return status_;
}

std::string Statement::Text(int column) const {
  // Taking the length from sqlite3_column_bytes keeps embedded zero bytes; a NULL column gives
  // empty text.
  const auto* text = sqlite3_column_text(stmt_, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                         : "";
}

Database* Database::For(Root root) {
  // HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT map to one path, hence one Database. The path is
  // recomputed from the environment on each call, so a changed variable opens another Database
  // alongside the cached ones.
  const bool user = root == Root::kCurrentUser;
  const std::string path = user ? UserRegistryPath() : MachineRegistryPath();
  std::lock_guard<std::mutex> lock(databasesMutex);
  auto found = Databases().find(path);
  if (found != Databases().end()) return found->second.get();
  // Folders made for the user's store are 0700, those for the machine's store 0755, both further
  // reduced by the umask.
  MakeFolders(path.substr(0, path.rfind('/')), user ? 0700 : 0755);
  sqlite3* db = nullptr;
  int code =
      sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // sqlite3_open_v2 can return a handle even when it fails, so that handle is closed before the
    // retry.
    sqlite3_close_v2(db);
    db = nullptr;
    // A store the user may not write (the machine's) can still be read.
    code =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (code != SQLITE_OK) {
      sqlite3_close_v2(db);
      return nullptr;
    }
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets readers go on while one process writes, and synchronous=FULL syncs at every commit,
  // so a committed write survives a crash.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  // The log goes when the last connection closes: the database file alone
  // is then the whole store (for a copy, a backup, a move).
  int persistLog = 0;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
  sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
  // The function-local static registers CloseAll only once, however many databases are opened.
  static const bool closedAtExit = std::atexit(CloseAll) == 0;
  (void)closedAtExit;
  auto& slot = Databases()[path];
  slot = std::make_unique<Database>(db);
  return slot.get();
}

void Database::CloseAll() {
  std::lock_guard<std::mutex> lock(databasesMutex);
  for (auto& [path, database] : Databases()) {
    // A database another thread is using at exit stays open, its log with it.
    std::unique_lock<std::recursive_mutex> held(database->mutex_, std::try_to_lock);
    if (held.owns_lock()) database->Close();
  }
}

Database::~Database() {
  Close();
}

void Database::Close() {
  if (db_ == nullptr) return;
  // Every statement finalized first: a connection with statements left
  // open is not closed (and its log not taken in) until they go.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
  // Undoes a transaction still open; the last connection to the file copies
  // the log into it and deletes the log.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

Statement Database::Prepare(const char* sql) {
  // After Close, every statement fails with SQLITE_MISUSE, which reaches callers as
  // ERROR_ACCESS_DENIED.
  if (db_ == nullptr) return Statement(nullptr, SQLITE_MISUSE);
  auto found = statements_.find(sql);
  // Each statement is prepared once and kept in statements_ until Close finalizes it.
  if (found != statements_.end()) return Statement(found->second, SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  const int status = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (status != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Statement(nullptr, status);
  }
  statements_[sql] = stmt;
  return Statement(stmt, SQLITE_OK);
}

int64_t Database::Child(int64_t parent, const std::string& name, bool create, LONG* error,
                        bool* created) {
  {
    // The enclosing block ends this borrow, resetting the SELECT before the INSERT is prepared and
    // stepped.
    Statement find = Prepare("SELECT id FROM keys WHERE parent = ? AND name = ?");
    find.Bind(1, parent).Bind(2, name.c_str());
    const int step = find.Step();
    if (step == SQLITE_ROW) return find.Int(0);
    if (step != SQLITE_DONE) {
      *error = FromSqlite(step);
      return -1;
    }
  }
  // 0 means missing: auto-assigned INTEGER PRIMARY KEY ids start at 1, and 0 serves only as the
  // parent of root rows.
  if (!create) return 0;
  Statement insert = Prepare("INSERT INTO keys(parent, name) VALUES(?, ?)");
  const int inserted = insert.Bind(1, parent).Bind(2, name.c_str()).Step();
  if (inserted != SQLITE_DONE) {
    *error = FromSqlite(inserted);
    return -1;
  }
  // created is only ever set, never cleared, so across a whole path it records whether any part
  // was made.
  if (created != nullptr) *created = true;
  return sqlite3_last_insert_rowid(db_);
}

int64_t Database::KeyRow(const RegistryKey& key, LONG* error) {
  // id 0 marks a root handle. Any other id must still exist; if it does not, the handle's key was
  // deleted and the result is ERROR_KEY_DELETED.
  if (key.id != 0) {
    Statement exists = Prepare("SELECT 1 FROM keys WHERE id = ?");
    const int step = exists.Bind(1, key.id).Step();
    if (step == SQLITE_ROW) return key.id;
    *error = step == SQLITE_DONE ? ERROR_KEY_DELETED : FromSqlite(step);
    return -1;
  }
  // A root's row is found by name under parent 0 and inserted on first use, even by a read.
  const int64_t row = Child(0, RootName(key.root), false, error);
  if (row != 0) return row;
  return Child(0, RootName(key.root), true, error);
}

LONG Database::DeleteKey(int64_t row, bool tree) {
  // Without tree, a key with any child is refused before anything is deleted.
  if (!tree) {
    Statement children = Prepare("SELECT 1 FROM keys WHERE parent = ? LIMIT 1");
    const int step = children.Bind(1, row).Step();
    if (step == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (step != SQLITE_DONE) return FromSqlite(step);
  }
  {
    // The recursive query collects row and every descendant. Values are deleted first and the keys
    // after, so no value is left pointing at a deleted key.
    Statement values = Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k JOIN sub "
        "ON k.parent = sub.id) "
        "DELETE FROM reg_values WHERE key IN sub");
    const int step = values.Bind(1, row).Step();
    if (step != SQLITE_DONE) return FromSqlite(step);
  }
  Statement keys = Prepare(
      "WITH RECURSIVE sub(id) AS (SELECT ? UNION ALL SELECT k.id FROM keys k JOIN sub "
      "ON k.parent = sub.id) "
      "DELETE FROM keys WHERE id IN sub");
  return FromSqlite(keys.Bind(1, row).Step());
}

LONG Database::Enumerate(const char* first, const char* next, int64_t row, uint32_t index,
                         EnumCursor* cursor, std::string* name) {
  // The cursor is followed only when the same key asks for the index right after the last one
  // answered; index 0 or any jump uses the OFFSET query instead. For example, after index 2
  // answered row 17 named "b", index 3 asks for the first row from 17 on that is not that same
  // "b".
  const bool follows = cursor->key == row && index != 0 && index - 1 == cursor->index;
  Statement list = Prepare(follows ? next : first);
  if (follows) {
    list.Bind(1, row).Bind(2, cursor->last).Bind(3, cursor->name.c_str());
  } else {
    list.Bind(1, row).Bind(2, static_cast<int64_t>(index));
  }
  const int step = list.Step();
  if (step != SQLITE_ROW) {
    *cursor = EnumCursor{};
    return step == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : FromSqlite(step);
  }
  *name = list.Text(1);
  cursor->key = row;
  cursor->index = index;
  // In both queries, column 0 is the row id and column 1 the name.
  cursor->last = list.Int(0);
  cursor->name = *name;
  return ERROR_SUCCESS;
}

// The row after the cursor's is the next one by row number; the cursor's own
// row counts as next only when it now names another item (a row number
// given again after its item was deleted).
LONG Database::SubKeyName(int64_t row, uint32_t index, EnumCursor* cursor, std::string* name) {
  return Enumerate(
      "SELECT id, name FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?",
      "SELECT id, name FROM keys WHERE parent = ?1 AND id >= ?2 AND (id > ?2 OR name <> ?3) "
      "ORDER BY id LIMIT 1",
      row, index, cursor, name);
}

LONG Database::ValueName(int64_t row, uint32_t index, EnumCursor* cursor, std::string* name) {
  return Enumerate(
      "SELECT rowid, name FROM reg_values WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?",
      "SELECT rowid, name FROM reg_values WHERE key = ?1 AND rowid >= ?2 "
      "AND (rowid > ?2 OR name <> ?3) ORDER BY rowid LIMIT 1",
      row, index, cursor, name);
}

LONG Database::ReadValue(int64_t row, const std::string& name, uint32_t* type,
                         std::vector<uint8_t>* data) {
  Statement value = Prepare("SELECT type, data FROM reg_values WHERE key = ? AND name = ?");
  const int step = value.Bind(1, row).Bind(2, name.c_str()).Step();
  // SQLITE_DONE with no row means the value does not exist.
  if (step == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (step != SQLITE_ROW) return FromSqlite(step);
  *type = static_cast<uint32_t>(value.Int(0));
  const uint8_t* bytes = value.Blob(1);
  data->assign(bytes, bytes + value.Bytes(1));
  return ERROR_SUCCESS;
}

LONG Database::WriteValue(int64_t row, const std::string& name, uint32_t type, const uint8_t* data,
                          uint32_t size) {
  // Because of PRIMARY KEY(key, name), an existing value is replaced by deleting its row and
  // inserting a new one, so its rowid, and with it its place in enumeration, can change.
  Statement set =
      Prepare("INSERT OR REPLACE INTO reg_values(key, name, type, data) VALUES(?, ?, ?, ?)");
  return FromSqlite(set.Bind(1, row)
                        .Bind(2, name.c_str())
                        .Bind(3, static_cast<int64_t>(type))
                        .BindBlob(4, data, size)
                        .Step());
}

LONG Database::DeleteValue(int64_t row, const std::string& name) {
  Statement erase = Prepare("DELETE FROM reg_values WHERE key = ? AND name = ?");
  const int step = erase.Bind(1, row).Bind(2, name.c_str()).Step();
  if (step != SQLITE_DONE) return FromSqlite(step);
  // sqlite3_changes counts the rows this DELETE removed; zero means the value was not there.
  return sqlite3_changes(db_) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

Transaction::Transaction(Database& db, Kind kind)
    : db_(db), lock_(db.mutex()), nested_(false), status_(SQLITE_OK) {
  switch (kind) {
    case Kind::kCall:
      // A call made while a transaction is already open on the connection becomes a savepoint. Its
      // failure then undoes only that call, and its commit just folds it into the outer
      // transaction.
      nested_ = db.db_ != nullptr && sqlite3_get_autocommit(db.db_) == 0;
      // BEGIN IMMEDIATE takes the write lock at once, so waiting for other writers happens here,
      // bounded by the busy timeout, rather than partway through the writes.
      status_ = Run(nested_ ? "SAVEPOINT call" : "BEGIN IMMEDIATE");
      break;
    case Kind::kWrite:
      status_ = Run("BEGIN IMMEDIATE");
      break;
    case Kind::kRead:
      // A plain BEGIN is deferred and takes no lock until the first read.
      status_ = Run("BEGIN");
      break;
  }
}

Transaction::~Transaction() {
  // If the begin failed there is nothing to undo.
  if (status_ != SQLITE_OK || committed_) return;
  if (nested_) {
    // ROLLBACK TO leaves the savepoint on the stack; RELEASE then removes it so the outer
    // transaction goes on unchanged.
    Run("ROLLBACK TO call");
    Run("RELEASE call");
  } else {
    Run("ROLLBACK");
  }
}

LONG Transaction::status() const {
  return FromSqlite(status_);
}

LONG Transaction::Commit() {
  if (status_ != SQLITE_OK) return FromSqlite(status_);
  // A second Commit after a successful one does nothing.
  if (committed_) return ERROR_SUCCESS;
  const int result = Run(nested_ ? "RELEASE call" : "COMMIT");
  committed_ = result == SQLITE_OK;
  return FromSqlite(result);
}

int Transaction::Run(const char* sql) {
  Statement statement = db_.Prepare(sql);
  const int step = statement.Step();
  // Statements that return no rows end with SQLITE_DONE, which is reported here as SQLITE_OK.
  return step == SQLITE_DONE ? SQLITE_OK : step;
}

}  // namespace store
}  // namespace platform
