// The registry database: connection, schema, statements and transactions.
// The operations on keys and values are in registry_store_ops.cpp.
#include "platform/registry/internal/registry_store.h"

#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/registry/internal/registry_names.h"
#include "platform/registry/internal/registry_store_impl.h"

namespace platform::registry {
namespace {

// The folded name of a key is unique among its siblings; values are kept in
// the order of `ord`, which only a new value moves on. The counters and
// maxima of a key are kept in its row so that a write touches one more row,
// not a scan (see KeyInfo and KeyStamp).
const char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  uname BLOB NOT NULL,
  name BLOB NOT NULL,
  class BLOB NOT NULL DEFAULT x'',
  written INTEGER NOT NULL DEFAULT 0,
  vseq INTEGER NOT NULL DEFAULT 0,
  nseq INTEGER NOT NULL DEFAULT 0,
  max_name INTEGER NOT NULL DEFAULT 0,
  max_class INTEGER NOT NULL DEFAULT 0,
  max_vname INTEGER NOT NULL DEFAULT 0,
  max_data INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, uname));
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL,
  uname BLOB NOT NULL,
  name BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  ord INTEGER NOT NULL,
  PRIMARY KEY(key, uname)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS vals_order ON vals(key, ord);
CREATE TABLE IF NOT EXISTS hives(
  key INTEGER PRIMARY KEY,
  file TEXT NOT NULL UNIQUE);
)sql";

#define SUBTREE "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) "

const char* const kSql[] = {
    /* kBeginWrite */ "BEGIN IMMEDIATE",
    /* kBeginRead */ "BEGIN",
    /* kCommit */ "COMMIT",
    /* kRollback */ "ROLLBACK",
    /* kFindKey */ "SELECT id FROM keys WHERE parent = ?1 AND uname = ?2",
    /* kKeyExists */ "SELECT 1 FROM keys WHERE id = ?1",
    /* kKeyRow */
    "SELECT class, written, max_name, max_class, max_vname, max_data, parent FROM keys WHERE id = ?1",
    /* kInsertKey */ "INSERT INTO keys(parent, uname, name, class, written) VALUES(?1, ?2, ?3, ?4, ?5)",
    /* kChildAdded */
    "UPDATE keys SET nseq = nseq + 1, written = ?2, max_name = max(max_name, ?3), max_class = max(max_class, ?4) "
    "WHERE id = ?1",
    /* kChildRemoved */
    "UPDATE keys SET nseq = nseq + 1, written = ?2, "
    "max_name = CASE WHEN EXISTS(SELECT 1 FROM keys WHERE parent = ?1) THEN max_name ELSE 0 END, "
    "max_class = CASE WHEN EXISTS(SELECT 1 FROM keys WHERE parent = ?1) THEN max_class ELSE 0 END WHERE id = ?1",
    /* kHasChildren */ "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1",
    /* kGetValue */ "SELECT type, data FROM vals WHERE key = ?1 AND uname = ?2",
    /* kGetValueSize */ "SELECT type, length(data) FROM vals WHERE key = ?1 AND uname = ?2",
    /* kValueWritten */
    "UPDATE keys SET vseq = vseq + 1, written = ?2, max_vname = max(max_vname, ?3), max_data = max(max_data, ?4) "
    "WHERE id = ?1",
    /* kPutValue */
    "INSERT INTO vals(key, uname, name, type, data, ord) VALUES(?1, ?2, ?3, ?4, ?5, "
    "(SELECT coalesce(max(ord), 0) + 1 FROM vals WHERE key = ?1)) "
    "ON CONFLICT(key, uname) DO UPDATE SET type = excluded.type, data = excluded.data",
    /* kDeleteValue */ "DELETE FROM vals WHERE key = ?1 AND uname = ?2",
    /* kValueRemoved */
    "UPDATE keys SET vseq = vseq + 1, written = ?2, "
    "max_vname = CASE WHEN EXISTS(SELECT 1 FROM vals WHERE key = ?1) THEN max_vname ELSE 0 END, "
    "max_data = CASE WHEN EXISTS(SELECT 1 FROM vals WHERE key = ?1) THEN max_data ELSE 0 END WHERE id = ?1",
    /* kEnumValue */ "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY ord LIMIT 1 OFFSET ?2",
    /* kEnumKey */ "SELECT name, class, written FROM keys WHERE parent = ?1 ORDER BY uname LIMIT 1 OFFSET ?2",
    /* kCountKeys */ "SELECT count(*) FROM keys WHERE parent = ?1",
    /* kCountValues */ "SELECT count(*) FROM vals WHERE key = ?1",
    /* kStampOne */ "SELECT id, vseq, nseq FROM keys WHERE id = ?1",
    /* kStampTree */ SUBTREE "SELECT k.id, k.vseq, k.nseq FROM keys k JOIN t ON k.id = t.id",
    /* kTreeValuesDelete */ SUBTREE "DELETE FROM vals WHERE key IN (SELECT id FROM t)",
    /* kTreeKeysDelete */ SUBTREE "DELETE FROM keys WHERE id IN (SELECT id FROM t)",
    /* kChildren */ "SELECT id, name, class, written FROM keys WHERE parent = ?1 ORDER BY uname",
    /* kAllValues */ "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY ord",
    /* kInsertValue */ "INSERT INTO vals(key, uname, name, type, data, ord) VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
    /* kSetMaxima */
    "UPDATE keys SET max_name = ?2, max_class = ?3, max_vname = ?4, max_data = ?5 WHERE id = ?1",
    /* kHiveFile */ "SELECT file FROM hives WHERE key = ?1",
    /* kHiveByFile */ "SELECT key FROM hives WHERE file = ?1",
    /* kAddHive */ "INSERT INTO hives(key, file) VALUES(?1, ?2)",
    /* kDropHive */ "DELETE FROM hives WHERE key = ?1",
    /* kCheckpoint */ "PRAGMA wal_checkpoint(PASSIVE)",
    /* kSavepoint */ "SAVEPOINT operation",
    /* kReleaseSavepoint */ "RELEASE operation",
    /* kRollbackToSavepoint */ "ROLLBACK TO operation",
};
static_assert(sizeof(kSql) / sizeof(kSql[0]) == static_cast<size_t>(Sql::kCount), "one text per statement");

// The keys every machine has: the two stored roots and what the predefined
// keys lead to.
struct InitialKey {
  StoredRoot root;
  const char16_t* path;
};
const InitialKey kInitialKeys[] = {
    {StoredRoot::LocalMachine, u"SOFTWARE"},
    {StoredRoot::LocalMachine, u"SOFTWARE\\Classes"},
    {StoredRoot::LocalMachine, u"SYSTEM"},
    {StoredRoot::Users, u".DEFAULT"},
};

const char16_t* RootName(StoredRoot root) {
  return root == StoredRoot::LocalMachine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_USERS";
}

}  // namespace

LONG Win32FromSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_BUSY;
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    case SQLITE_CANTOPEN:
      return ERROR_CANTOPEN;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return ERROR_REGISTRY_CORRUPT;
    case SQLITE_IOERR:
      return rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ ? ERROR_CANTREAD : ERROR_CANTWRITE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

uint64_t NowFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return FileTimeValue(now);
}

// --- Query -------------------------------------------------------------

Query::Query(RegistryStore::Impl& store, Sql which) : stmt_(store.Prepare(which)) {}

Query::~Query() {
  if (stmt_) sqlite3_reset(stmt_);
}

Query& Query::Bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Query& Query::Bind(int index, std::string_view bytes) {
  sqlite3_bind_blob64(stmt_, index, bytes.data() ? bytes.data() : "", bytes.size(), SQLITE_STATIC);
  return *this;
}

Query& Query::BindText(int index, const std::string& text) {
  sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  return *this;
}

int Query::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

LONG Query::Run() {
  const int rc = Step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? ERROR_SUCCESS : Win32FromSqlite(rc);
}

int64_t Query::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Query::Bytes(int column) const {
  const void* p = sqlite3_column_blob(stmt_, column);
  const int n = sqlite3_column_bytes(stmt_, column);
  return p && n > 0 ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

std::u16string Query::Text16(int column) const { return Utf16FromBytes(Bytes(column)); }

int Query::Changes() const { return sqlite3_changes(sqlite3_db_handle(stmt_)); }

// --- Transaction --------------------------------------------------------

// Inside a caller's transaction each operation is a savepoint, so that an
// operation that fails halfway still leaves nothing of itself behind.
Transaction::Transaction(RegistryStore::Impl& store, bool write)
    : store_(store), nested_(store.transactionState == RegistryStore::Impl::TransactionState::kActive) {
  if (nested_) {
    result_ = Query(store, Sql::kSavepoint).Run();
  } else {
    result_ = Query(store, write ? Sql::kBeginWrite : Sql::kBeginRead).Run();
  }
  open_ = result_ == ERROR_SUCCESS;
}

Transaction::~Transaction() {
  // An abandoned transaction: nothing is left to do when the rollback fails.
  if (open_) Undo();
}

void Transaction::Undo() {
  if (nested_) {
    (void)Query(store_, Sql::kRollbackToSavepoint).Run();
    (void)Query(store_, Sql::kReleaseSavepoint).Run();
  } else {
    (void)Query(store_, Sql::kRollback).Run();
  }
}

LONG Transaction::Commit() {
  if (!open_) return result_;
  open_ = false;
  const LONG result = Query(store_, nested_ ? Sql::kReleaseSavepoint : Sql::kCommit).Run();
  // The commit's error is the one reported.
  if (result != ERROR_SUCCESS) Undo();
  return result;
}

// --- Impl: connection -----------------------------------------------------

RegistryStore::Impl::~Impl() = default;

sqlite3_stmt* RegistryStore::Impl::Prepare(Sql which) {
  sqlite3_stmt*& stmt = statements_[static_cast<size_t>(which)];
  if (!stmt && db_) {
    if (sqlite3_prepare_v3(db_, kSql[static_cast<size_t>(which)], -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
      stmt = nullptr;
    }
  }
  return stmt;
}

LONG RegistryStore::Impl::Exec(const char* sql) {
  return Win32FromSqlite(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

LONG RegistryStore::Impl::Ensure() {
  // A transaction's connection ends with it (and is the parent's after a
  // fork): what still comes for it must not reach the database on a
  // connection of its own.
  if (transactionState == TransactionState::kEnded ||
      (transactionState == TransactionState::kActive && owner_ != getpid())) {
    return ERROR_TRANSACTION_NOT_ACTIVE;
  }
  if (db_ && owner_ != getpid()) Abandon();
  if (db_) return ERROR_SUCCESS;
  const std::string path = MachineRoot() + "/registry.db";
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return Win32FromSqlite(rc);
  }
  db_ = db;
  owner_ = getpid();
  // Other processes hold the database for at most one write transaction.
  sqlite3_busy_timeout(db_, 30000);
  // NORMAL keeps every commit atomic against a killed process; what it gives
  // up (the last commits on a power loss) RegFlushKey takes back.
  LONG result = Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  if (result == ERROR_SUCCESS) result = CreateSchema();
  if (result != ERROR_SUCCESS) Close();
  return result;
}

LONG RegistryStore::Impl::CreateSchema() {
  Transaction tx(*this, true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  LONG result = Exec(kSchema);
  for (StoredRoot root : {StoredRoot::LocalMachine, StoredRoot::Users}) {
    if (result != ERROR_SUCCESS) break;
    const std::string folded = FoldedName(RootName(root));
    Query find(*this, Sql::kFindKey);
    find.Bind(1, 0).Bind(2, folded);
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
      rootIds_[static_cast<int>(root)] = find.Int(0);
      continue;
    }
    const std::string stored = BytesFromUtf16(RootName(root));
    Query insert(*this, Sql::kInsertKey);
    insert.Bind(1, 0).Bind(2, folded).Bind(3, stored).Bind(4, "").Bind(5, static_cast<int64_t>(NowFileTime()));
    result = insert.Run();
    rootIds_[static_cast<int>(root)] = sqlite3_last_insert_rowid(db_);
  }
  for (const InitialKey& initial : kInitialKeys) {
    if (result != ERROR_SUCCESS) break;
    std::vector<std::u16string> names;
    (void)SplitKeyPath(initial.path, &names);  // constant paths of the table above
    KeyId id = 0;
    bool created = false;
    result = CreatePathLocked(rootIds_[static_cast<int>(initial.root)], names, u"", nullptr, &id, &created);
  }
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

void RegistryStore::Impl::FinalizeStatements() {
  for (sqlite3_stmt*& stmt : statements_) {
    if (stmt) sqlite3_finalize(stmt);
    stmt = nullptr;
  }
}

void RegistryStore::Impl::Close() {
  if (!db_) return;
  if (owner_ != getpid()) return Abandon();
  FinalizeStatements();
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// A connection inherited through fork() belongs to the parent: the child
// must not touch it, not even to close it (closing could checkpoint or
// remove files the parent still uses), so it is dropped.
void RegistryStore::Impl::Abandon() {
  for (sqlite3_stmt*& stmt : statements_) stmt = nullptr;
  db_ = nullptr;
}

KeyId RegistryStore::Impl::Root(StoredRoot root) const { return rootIds_[static_cast<int>(root)]; }

// --- RegistryStore --------------------------------------------------------

RegistryStore::RegistryStore() : impl_(std::make_unique<Impl>()) {}

RegistryStore& RegistryStore::Instance() {
  // Never destroyed: threads may still use the registry while the process
  // exits.
  static RegistryStore* store = [] {
    auto* created = new RegistryStore;
    OnMachineChanged([created] { created->Close(); });
    pthread_atfork([] { Instance().impl_->mutex.lock(); }, [] { Instance().impl_->mutex.unlock(); },
                   [] { Instance().impl_->mutex.unlock(); });
    return created;
  }();
  return *store;
}

void RegistryStore::Close() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->Close();
}

LONG RegistryStore::RootKey(StoredRoot root, KeyId* id) {
  Impl& impl = Current();
  std::lock_guard<std::mutex> lock(impl.mutex);
  const LONG result = impl.Ensure();
  if (result == ERROR_SUCCESS) *id = impl.Root(root);
  return result;
}

LONG RegistryStore::Flush() {
  Impl& impl = Current();
  std::lock_guard<std::mutex> lock(impl.mutex);
  LONG result = impl.Ensure();
  if (result == ERROR_SUCCESS) result = Query(impl, Sql::kCheckpoint).Run();
  return result;
}

// --- Transactions ---------------------------------------------------------

namespace {
// The connection of the transaction this thread's store calls run on.
thread_local RegistryStore::Impl* tTransactionImpl = nullptr;
}  // namespace

RegistryStore::Impl& RegistryStore::Current() { return tTransactionImpl ? *tTransactionImpl : *impl_; }

StoreTransaction::StoreTransaction() : impl_(std::make_unique<RegistryStore::Impl>()) {}

StoreTransaction::~StoreTransaction() { (void)Rollback(); }

LONG StoreTransaction::Begin() {
  // The process's connection is opened first: opening it later (its schema
  // check writes) would wait for this transaction.
  KeyId root = 0;
  const LONG opened = RegistryStore::Instance().RootKey(StoredRoot::LocalMachine, &root);
  if (opened != ERROR_SUCCESS) return opened;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  LONG result = impl_->Ensure();
  if (result == ERROR_SUCCESS) result = Query(*impl_, Sql::kBeginWrite).Run();
  if (result != ERROR_SUCCESS) {
    impl_->Close();
    impl_->transactionState = RegistryStore::Impl::TransactionState::kEnded;
    return result;
  }
  impl_->transactionState = RegistryStore::Impl::TransactionState::kActive;
  return ERROR_SUCCESS;
}

LONG StoreTransaction::End(bool commit) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->transactionState != RegistryStore::Impl::TransactionState::kActive) return ERROR_TRANSACTION_NOT_ACTIVE;
  LONG result = commit ? Query(*impl_, Sql::kCommit).Run() : ERROR_SUCCESS;
  // A commit that fails leaves nothing behind either.
  if (!commit || result != ERROR_SUCCESS) (void)Query(*impl_, Sql::kRollback).Run();
  impl_->Close();
  impl_->transactionState = RegistryStore::Impl::TransactionState::kEnded;
  return result;
}

LONG StoreTransaction::Commit() { return End(true); }

LONG StoreTransaction::Rollback() { return End(false); }

StoreTransaction::Use::Use(StoreTransaction* transaction) : previous_(tTransactionImpl) {
  if (transaction) tTransactionImpl = transaction->impl_.get();
}

StoreTransaction::Use::~Use() { tTransactionImpl = previous_; }

}  // namespace platform::registry
