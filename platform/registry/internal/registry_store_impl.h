// Inside the registry store: the connection, the prepared statements, and
// the small helpers its operations are written with. Only the store's own
// files include this header.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/registry/internal/registry_store.h"

struct sqlite3_stmt;

namespace platform::registry {

// One prepared statement per kind, prepared on first use.
enum class Sql {
  kBeginWrite,
  kBeginRead,
  kCommit,
  kRollback,
  kFindKey,
  kKeyExists,
  kKeyRow,
  kInsertKey,
  kChildAdded,
  kChildRemoved,
  kHasChildren,
  kGetValue,
  kGetValueSize,
  kValueWritten,
  kPutValue,
  kDeleteValue,
  kValueRemoved,
  kEnumValue,
  kEnumKey,
  kCountKeys,
  kCountValues,
  kStampOne,
  kStampTree,
  kTreeValuesDelete,
  kTreeKeysDelete,
  kChildren,
  kAllValues,
  kInsertValue,
  kSetMaxima,
  kHiveFile,
  kHiveByFile,
  kAddHive,
  kDropHive,
  kCheckpoint,
  kSavepoint,
  kReleaseSavepoint,
  kRollbackToSavepoint,
  kCount
};

LONG Win32FromSqlite(int rc);
uint64_t NowFileTime();

class RegistryStore::Impl {
 public:
  Impl() = default;
  ~Impl();

  // Opens the database of the current root when none is open (or when the
  // open one was inherited through fork()).
  [[nodiscard]] LONG Ensure();
  void Close();
  sqlite3_stmt* Prepare(Sql which);
  [[nodiscard]] LONG Exec(const char* sql);
  KeyId Root(StoredRoot root) const;
  sqlite3* Db() const { return db_; }

  // The operations, called with the mutex held and the database open.
  [[nodiscard]] LONG KeyExists(KeyId key);
  [[nodiscard]] LONG FindChild(KeyId parent, std::u16string_view name, KeyId* id);
  [[nodiscard]] LONG CreatePathLocked(KeyId start, const std::vector<std::u16string>& names,
                                      std::u16string_view keyClass, const std::function<LONG(size_t)>* beforeCreate,
                                      KeyId* id, bool* created);
  [[nodiscard]] LONG InsertKey(KeyId parent, std::u16string_view name, std::u16string_view keyClass, uint64_t written,
                               KeyId* id);
  [[nodiscard]] LONG PutValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data);
  [[nodiscard]] LONG RemoveTree(KeyId key);
  [[nodiscard]] LONG ReadTreeLocked(KeyId key, size_t depth, KeyTree* tree);
  [[nodiscard]] LONG InsertTree(KeyId parent, const KeyTree& tree, KeyId* id);

  std::mutex mutex;
  // A connection of the process is kNone; a transaction's (StoreTransaction)
  // is kActive from its begin to its commit or rollback, then kEnded.
  enum class TransactionState { kNone, kActive, kEnded };
  TransactionState transactionState = TransactionState::kNone;

 private:
  [[nodiscard]] LONG CreateSchema();
  void FinalizeStatements();
  void Abandon();

  sqlite3* db_ = nullptr;
  pid_t owner_ = 0;
  KeyId rootIds_[2] = {0, 0};
  sqlite3_stmt* statements_[static_cast<size_t>(Sql::kCount)] = {};
};

// A prepared statement in use: bound, stepped, and reset when it goes out of
// scope. A statement that could not be prepared steps to SQLITE_MISUSE.
class Query {
 public:
  Query(RegistryStore::Impl& store, Sql which);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(int index, int64_t value);
  // The bytes must stay valid until the statement is stepped.
  Query& Bind(int index, std::string_view bytes);
  Query& BindText(int index, const std::string& text);
  int Step();
  // Steps once; ERROR_SUCCESS for a row or the end.
  [[nodiscard]] LONG Run();
  int64_t Int(int column) const;
  std::string_view Bytes(int column) const;
  std::u16string Text16(int column) const;
  int Changes() const;

 private:
  sqlite3_stmt* stmt_;
};

// A transaction that rolls back unless committed.
class Transaction {
 public:
  Transaction(RegistryStore::Impl& store, bool write);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LONG Result() const { return result_; }
  [[nodiscard]] LONG Commit();

 private:
  void Undo();

  RegistryStore::Impl& store_;
  bool nested_;
  LONG result_;
  bool open_;
};

}  // namespace platform::registry
