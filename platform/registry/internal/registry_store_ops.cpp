// The registry store's operations on keys, values, enumerations, change
// counters and hives.
#include "platform/registry/internal/registry_store.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/registry/internal/registry_names.h"
#include "platform/registry/internal/registry_store_impl.h"
#include "platform/registry/registry.h"

namespace platform::registry {
namespace {

// What a value read back from the database may be; anything else was not
// written by this store and is refused.
bool PlausibleType(int64_t type) { return type >= 0 && type <= 0xFFFFFFFF; }

// Counts UTF-16 units, not bytes, because the maxima of a key are kept in characters: "abc" gives
// 3 although it is stored as 6 bytes.
int64_t Length16(std::u16string_view text) { return static_cast<int64_t>(text.size()); }

}  // namespace

// --- Impl: operations -----------------------------------------------------

LONG RegistryStore::Impl::KeyExists(KeyId key) {
  Query q(*this, Sql::kKeyExists);
  q.Bind(1, key);
  const int rc = q.Step();
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  // The query ran and found no row. That is kept apart from a failed query, whose own error goes
  // back to the caller.
  return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Win32FromSqlite(rc);
}

// Looks up one name below `parent` by its folded form, so "Foo" finds "FOO". The parent itself is
// not checked: a deleted parent gives ERROR_FILE_NOT_FOUND just like a missing child, and callers
// that must tell the two apart also ask KeyExists. `*id` is written only on a match.
LONG RegistryStore::Impl::FindChild(KeyId parent, std::u16string_view name, KeyId* id) {
  // One buffer per thread, so repeated lookups reuse its capacity. It must be cleared first
  // because AppendFoldedName only appends. It also outlives the query, which binds its bytes
  // without copying them.
  thread_local std::string folded;
  folded.clear();
  AppendFoldedName(name, &folded);
  Query q(*this, Sql::kFindKey);
  q.Bind(1, parent).Bind(2, folded);
  const int rc = q.Step();
  if (rc == SQLITE_ROW) {
    *id = q.Int(0);
    return ERROR_SUCCESS;
  }
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Win32FromSqlite(rc);
}

// Adds the row of the new key, then updates the row of its parent. Both writes belong together, so
// the caller must hold a write transaction. A sibling with the same folded name breaks the UNIQUE
// constraint, which comes back as ERROR_GEN_FAILURE; callers that expect existing names look for
// them first.
LONG RegistryStore::Impl::InsertKey(KeyId parent, std::u16string_view name, std::u16string_view keyClass,
                                    uint64_t written, KeyId* id) {
  // Named locals, not temporaries: the statement keeps pointers to these bytes until it is
  // stepped.
  const std::string folded = FoldedName(name), stored = BytesFromUtf16(name), cls = BytesFromUtf16(keyClass);
  Query insert(*this, Sql::kInsertKey);
  insert.Bind(1, parent).Bind(2, folded).Bind(3, stored).Bind(4, cls).Bind(5, static_cast<int64_t>(written));
  LONG result = insert.Run();
  if (result != ERROR_SUCCESS) return result;
  *id = sqlite3_last_insert_rowid(Db());
  // Moves the parent's name counter, which is how watchers learn of the new subkey, and raises its
  // maxima where needed. With a longest name of 5, a new name of 8 makes it 8, while one of 3
  // leaves it at 5.
  Query touch(*this, Sql::kChildAdded);
  touch.Bind(1, parent)
      .Bind(2, static_cast<int64_t>(NowFileTime()))
      .Bind(3, Length16(name))
      .Bind(4, Length16(keyClass));
  return touch.Run();
}

// Walks down from `start` and inserts whatever is missing on the way. It opens no transaction
// itself: CreatePath and CreateSchema do, and their rollback removes the keys already inserted
// when a later step fails. With no names, the result is `start` itself and `*created` stays false.
LONG RegistryStore::Impl::CreatePathLocked(KeyId start, const std::vector<std::u16string>& names,
                                           std::u16string_view keyClass,
                                           const std::function<LONG(size_t)>* beforeCreate, KeyId* id, bool* created) {
  LONG result = KeyExists(start);
  if (result != ERROR_SUCCESS) return result;
  KeyId current = start;
  *created = false;
  for (size_t i = 0; i < names.size(); ++i) {
    KeyId child = 0;
    result = FindChild(current, names[i], &child);
    if (result == ERROR_FILE_NOT_FOUND) {
      // Asked once, before the first insertion, so a refusal comes while nothing has been written.
      // For A\B\C with only A present, it is called with 1 at B and not again at C. CreateSchema
      // passes null, as it has no one to ask.
      if (!*created && beforeCreate) {
        result = (*beforeCreate)(i);
        if (result != ERROR_SUCCESS) return result;
      }
      // In the same example B gets an empty class and C gets `keyClass`. When the last key exists
      // already, its stored class stays and `keyClass` is ignored.
      const bool last = i + 1 == names.size();
      result = InsertKey(current, names[i], last ? keyClass : std::u16string_view(), NowFileTime(), &child);
      *created = true;
    }
    // Catches both a failed insertion and a lookup that failed for some reason other than a
    // missing name.
    if (result != ERROR_SUCCESS) return result;
    current = child;
  }
  // Once one key was created every later one was too, so *created tells
  // about the last key, which is what the caller reports.
  *id = current;
  return ERROR_SUCCESS;
}

// Writes a value and the bookkeeping of its key; the caller holds the write transaction.
// Overwriting changes only type and data: writing "PATH" over an existing "Path" keeps the old
// spelling and the old place in the enumeration. The value counter moves even when the new data
// equals the old.
LONG RegistryStore::Impl::PutValue(KeyId key, std::u16string_view name, DWORD type, std::string_view data) {
  thread_local std::string folded, stored;
  folded.clear();
  AppendFoldedName(name, &folded);
  // The same bytes as BytesFromUtf16 gives, two per unit, but written into the reused buffer.
  stored.assign(reinterpret_cast<const char*>(name.data()), name.size() * 2);
  // The key's row is updated before the value is written because this also tests that the key
  // exists. The vals table has no foreign key, so inserting first could leave a value that belongs
  // to no key.
  Query touch(*this, Sql::kValueWritten);
  touch.Bind(1, key)
      .Bind(2, static_cast<int64_t>(NowFileTime()))
      .Bind(3, Length16(name))
      .Bind(4, static_cast<int64_t>(data.size()));
  LONG result = touch.Run();
  if (result != ERROR_SUCCESS) return result;
  // Must be read before the next statement runs, since SQLite reports the count of the latest
  // change on the connection.
  if (touch.Changes() == 0) return ERROR_KEY_DELETED;
  Query put(*this, Sql::kPutValue);
  put.Bind(1, key).Bind(2, folded).Bind(3, stored).Bind(4, static_cast<int64_t>(type)).Bind(5, data);
  return put.Run();
}

// Deletes a key and everything below it. The parent's counters and the hives table are left to the
// caller, which also holds the write transaction.
LONG RegistryStore::Impl::RemoveTree(KeyId key) {
  // Values go first: the recursive query finds the subtree through the rows of `keys`, so once
  // those are deleted the values of the subkeys could no longer be reached.
  LONG result = Query(*this, Sql::kTreeValuesDelete).Bind(1, key).Run();
  if (result == ERROR_SUCCESS) result = Query(*this, Sql::kTreeKeysDelete).Bind(1, key).Run();
  return result;
}

// Fills in the values and subkeys of `tree`; its own name, class and time are set by the caller.
// `tree` must come without subkeys, since children[i] is matched to subKeys[i] by position. The
// caller's transaction makes the many queries see one state.
LONG RegistryStore::Impl::ReadTreeLocked(KeyId key, size_t depth, KeyTree* tree) {
  // The starting key has depth 0, so depth 512 is still read and 513 is refused. This also ends
  // the recursion if damaged parent links form a loop.
  if (depth > kMaxKeyDepth) return ERROR_REGISTRY_CORRUPT;
  {
    // The block resets the statement before the recursion below, which uses the same prepared
    // statement for the next key.
    Query values(*this, Sql::kAllValues);
    values.Bind(1, key);
    int rc;
    while ((rc = values.Step()) == SQLITE_ROW) {
      if (!PlausibleType(values.Int(1))) return ERROR_REGISTRY_CORRUPT;
      // The data is copied because the bytes SQLite returns are valid only until the next step.
      tree->values.push_back({values.Text16(0), static_cast<DWORD>(values.Int(1)), std::string(values.Bytes(2))});
    }
    if (rc != SQLITE_DONE) return Win32FromSqlite(rc);
  }
  // The ids are collected first and the recursion follows after the loop. Recursing inside it
  // would rebind the statement that is still being stepped. It also means that `subKeys` has
  // stopped growing, so the pointers into it stay valid.
  std::vector<KeyId> children;
  {
    Query q(*this, Sql::kChildren);
    q.Bind(1, key);
    int rc;
    while ((rc = q.Step()) == SQLITE_ROW) {
      children.push_back(q.Int(0));
      KeyTree child;
      child.name = q.Text16(1);
      child.keyClass = q.Text16(2);
      child.lastWrite = static_cast<uint64_t>(q.Int(3));
      tree->subKeys.push_back(std::move(child));
    }
    if (rc != SQLITE_DONE) return Win32FromSqlite(rc);
  }
  for (size_t i = 0; i < children.size(); ++i) {
    const LONG result = ReadTreeLocked(children[i], depth + 1, &tree->subKeys[i]);
    if (result != ERROR_SUCCESS) return result;
  }
  return ERROR_SUCCESS;
}

// Inserts a key, its values and then its subkeys, depth first, inside the caller's write
// transaction. Values bypass PutValue: the key's row gets its value maxima once at the end instead
// of an update per value. Two values whose names fold alike violate the primary key, and the whole
// insertion fails.
LONG RegistryStore::Impl::InsertTree(KeyId parent, const KeyTree& tree, KeyId* id) {
  LONG result = InsertKey(parent, tree.name, tree.keyClass, tree.lastWrite, id);
  int64_t maxName = 0, maxClass = 0, maxValueName = 0, maxData = 0, order = 0;
  for (const StoredValue& value : tree.values) {
    // Tests the result of the previous step, which in the first round is that of InsertKey;
    // without a new key there is no valid `*id` to insert under.
    if (result != ERROR_SUCCESS) return result;
    const std::string folded = FoldedName(value.name), stored = BytesFromUtf16(value.name);
    Query q(*this, Sql::kInsertValue);
    q.Bind(1, *id).Bind(2, folded).Bind(3, stored).Bind(4, static_cast<int64_t>(value.type)).Bind(5, value.data);
    // Numbers the values 1, 2, 3 in the order of the tree, so they are enumerated in that order
    // again. A new value set later on this key gets 4.
    result = q.Bind(6, ++order).Run();
    maxValueName = std::max(maxValueName, Length16(value.name));
    maxData = std::max(maxData, static_cast<int64_t>(value.data.size()));
  }
  for (const KeyTree& sub : tree.subKeys) {
    if (result != ERROR_SUCCESS) return result;
    KeyId child = 0;
    result = InsertTree(*id, sub, &child);
    maxName = std::max(maxName, Length16(sub.name));
    maxClass = std::max(maxClass, Length16(sub.keyClass));
  }
  if (result != ERROR_SUCCESS) return result;
  // This overwrites the four maxima rather than raising them, so the name and class lengths of the
  // subkeys are included although InsertKey has already recorded them.
  Query q(*this, Sql::kSetMaxima);
  q.Bind(1, *id).Bind(2, maxName).Bind(3, maxClass).Bind(4, maxValueName).Bind(5, maxData);
  return q.Run();
}

// --- RegistryStore: keys --------------------------------------------------

LONG RegistryStore::OpenPath(KeyId start, const std::vector<std::u16string>& names, KeyId* id) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  KeyId current = start;
  for (const std::u16string& name : names) {
    // The parent is passed by value, so `current` can serve as both input and output. On a miss it
    // keeps the last key found.
    result = Current().FindChild(current, name, &current);
    if (result != ERROR_SUCCESS) break;
  }
  // An empty path has looked up nothing so far, so the start is checked in that case too;
  // otherwise a deleted key would open successfully.
  if (result == ERROR_FILE_NOT_FOUND || names.empty()) {
    // A handle whose key was deleted answers for that first.
    const LONG exists = Current().KeyExists(start);
    if (exists != ERROR_SUCCESS) return exists;
  }
  if (result == ERROR_SUCCESS) *id = current;
  return result;
}

// `beforeCreate` runs with the mutex held and the transaction open, so it must not call the store
// on the same connection: the mutex is not recursive.
LONG RegistryStore::CreatePath(KeyId start, const std::vector<std::u16string>& names, std::u16string_view keyClass,
                               const std::function<LONG(size_t existing)>& beforeCreate, KeyId* id, bool* created) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  // A write transaction from the start, although the path may turn out to exist: a name found
  // missing then stays missing until it is inserted. An early return rolls back through the
  // destructor, which runs before the mutex is released.
  Transaction tx(Current(), true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  result = Current().CreatePathLocked(start, names, keyClass, &beforeCreate, id, created);
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

// The checks run in a fixed order: key gone, stored root, loaded hive, subkeys present, then the
// `refused` list. They all come before the first deletion.
LONG RegistryStore::DeleteKey(KeyId key, bool tree, const std::vector<std::pair<KeyId, LONG>>& refused) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Transaction tx(Current(), true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  KeyId parent = 0;
  {
    Query row(Current(), Sql::kKeyRow);
    const int rc = row.Bind(1, key).Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Win32FromSqlite(rc);
    parent = row.Int(6);
  }
  // Only the stored roots are inserted with parent 0.
  if (parent == 0) return ERROR_ACCESS_DENIED;
  if (Query(Current(), Sql::kHiveFile).Bind(1, key).Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  if (!tree && Query(Current(), Sql::kHasChildren).Bind(1, key).Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  if (!refused.empty()) {
    std::vector<KeyId> doomed{key};
    if (tree) {
      // Used here just for the ids of the subtree. The key itself appears among them a second
      // time, which does not matter for the search.
      Query q(Current(), Sql::kStampTree);
      q.Bind(1, key);
      while (q.Step() == SQLITE_ROW) doomed.push_back(q.Int(0));
    }
    // The order of `refused` decides which error is returned when several of its keys lie in the
    // subtree, not their place in the tree.
    for (const auto& [id, error] : refused) {
      if (std::find(doomed.begin(), doomed.end(), id) != doomed.end()) return error;
    }
  }
  result = Current().RemoveTree(key);
  // Must follow the removal, because the statement resets the maxima only when the parent has no
  // child left. With names of 3 and 8 characters, deleting the longer one leaves the maximum at 8;
  // deleting the other as well sets it to 0.
  if (result == ERROR_SUCCESS) {
    result = Query(Current(), Sql::kChildRemoved).Bind(1, parent).Bind(2, static_cast<int64_t>(NowFileTime())).Run();
  }
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

// Each call is a query of its own, so an index is a position in the current list: after the key at
// 0 is deleted, the one that was at 1 is found at 0. `keyClass` and `lastWrite` may be null,
// `name` may not.
LONG RegistryStore::EnumKey(KeyId key, DWORD index, std::u16string* name, std::u16string* keyClass,
                            FILETIME* lastWrite) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Query q(Current(), Sql::kEnumKey);
  const int rc = q.Bind(1, key).Bind(2, static_cast<int64_t>(index)).Step();
  if (rc == SQLITE_ROW) {
    *name = q.Text16(0);
    if (keyClass) *keyClass = q.Text16(1);
    if (lastWrite) *lastWrite = MakeFileTime(static_cast<ULONGLONG>(q.Int(2)));
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return Win32FromSqlite(rc);
  // No row means either an index past the end or a deleted key, and only a second lookup can tell
  // which.
  result = Current().KeyExists(key);
  return result == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : result;
}

// The maxima come from the key's row and are upper bounds: they do not shrink while other entries
// remain. The counts are taken fresh from the tables.
LONG RegistryStore::QueryInfo(KeyId key, KeyInfo* info) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  // One snapshot, so that counts and maxima agree.
  Transaction tx(Current(), false);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  {
    Query row(Current(), Sql::kKeyRow);
    const int rc = row.Bind(1, key).Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Win32FromSqlite(rc);
    info->keyClass = row.Text16(0);
    info->lastWriteTime = MakeFileTime(static_cast<ULONGLONG>(row.Int(1)));
    info->maxSubKeyLength = static_cast<DWORD>(row.Int(2));
    info->maxClassLength = static_cast<DWORD>(row.Int(3));
    info->maxValueNameLength = static_cast<DWORD>(row.Int(4));
    info->maxValueLength = static_cast<DWORD>(row.Int(5));
  }
  {
    Query keys(Current(), Sql::kCountKeys);
    // count(*) gives a row even when it counts nothing, so a missing row here is a failed query
    // and not an empty key.
    if (keys.Bind(1, key).Step() != SQLITE_ROW) return ERROR_CANTREAD;
    info->subKeys = static_cast<DWORD>(keys.Int(0));
    Query values(Current(), Sql::kCountValues);
    if (values.Bind(1, key).Step() != SQLITE_ROW) return ERROR_CANTREAD;
    info->values = static_cast<DWORD>(values.Int(0));
  }
  return tx.Commit();
}

// --- RegistryStore: values ------------------------------------------------

LONG RegistryStore::GetValue(KeyId key, std::u16string_view name, DWORD* type, std::string* data, size_t* size) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  thread_local std::string folded;
  folded.clear();
  AppendFoldedName(name, &folded);
  // Without `data`, SQLite is asked for the length only: a value of 12 bytes reports 12 and its
  // contents are not handed over.
  Query q(Current(), data ? Sql::kGetValue : Sql::kGetValueSize);
  const int rc = q.Bind(1, key).Bind(2, folded).Step();
  if (rc == SQLITE_ROW) {
    if (!PlausibleType(q.Int(0))) return ERROR_REGISTRY_CORRUPT;
    if (type) *type = static_cast<DWORD>(q.Int(0));
    if (data) {
      const std::string_view bytes = q.Bytes(1);
      data->assign(bytes.data(), bytes.size());
      if (size) *size = bytes.size();
    } else if (size) {
      *size = static_cast<size_t>(q.Int(1));
    }
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return Win32FromSqlite(rc);
  // Checked only after a miss, so reading an existing value takes a single query.
  result = Current().KeyExists(key);
  return result == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : result;
}

LONG RegistryStore::SetValue(KeyId key, std::u16string_view name, DWORD type, const void* data, size_t size) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Transaction tx(Current(), true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  // Null data is stored as an empty value whatever `size` says.
  result = Current().PutValue(key, name, type, std::string_view(static_cast<const char*>(data), data ? size : 0));
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

LONG RegistryStore::DeleteValue(KeyId key, std::u16string_view name) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Transaction tx(Current(), true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  const std::string folded = FoldedName(name);
  Query del(Current(), Sql::kDeleteValue);
  result = del.Bind(1, key).Bind(2, folded).Run();
  if (result != ERROR_SUCCESS) return result;
  // Nothing was deleted, so the function leaves without touching the key's row: the value counter
  // stays put and watchers see no change.
  if (del.Changes() == 0) {
    result = Current().KeyExists(key);
    return result == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : result;
  }
  // Runs after the deletion for the same reason as in DeleteKey: the maxima return to 0 only when
  // no value is left.
  result = Query(Current(), Sql::kValueRemoved).Bind(1, key).Bind(2, static_cast<int64_t>(NowFileTime())).Run();
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

LONG RegistryStore::UpdateValue(KeyId key, std::u16string_view name,
                                const std::function<bool(bool exists, DWORD* type, std::string* data)>& update) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Transaction tx(Current(), true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  // Comes before the callback, so `update` is not run for a key that is gone.
  result = Current().KeyExists(key);
  if (result != ERROR_SUCCESS) return result;
  bool exists = false;
  // What `update` receives for a missing value: REG_NONE and empty data.
  DWORD type = REG_NONE;
  std::string data;
  {
    const std::string folded = FoldedName(name);
    Query q(Current(), Sql::kGetValue);
    const int rc = q.Bind(1, key).Bind(2, folded).Step();
    if (rc == SQLITE_ROW) {
      exists = true;
      type = static_cast<DWORD>(q.Int(0));
      data = std::string(q.Bytes(1));
    } else if (rc != SQLITE_DONE) {
      return Win32FromSqlite(rc);
    }
  }
  // Declining counts as success; the transaction is rolled back with nothing written and the
  // counters unmoved. The callback runs under the mutex, so it must not call the store on this
  // connection.
  if (!update(exists, &type, &data)) return ERROR_SUCCESS;
  result = Current().PutValue(key, name, type, data);
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

LONG RegistryStore::EnumValue(KeyId key, DWORD index, StoredValue* value) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  // The offset counts rows, not `ord` numbers, so gaps do no harm: after the second of three
  // values is deleted, 1 and 3 remain, and index 1 gives the value numbered 3.
  Query q(Current(), Sql::kEnumValue);
  const int rc = q.Bind(1, key).Bind(2, static_cast<int64_t>(index)).Step();
  if (rc == SQLITE_ROW) {
    if (!PlausibleType(q.Int(1))) return ERROR_REGISTRY_CORRUPT;
    value->name = q.Text16(0);
    value->type = static_cast<DWORD>(q.Int(1));
    value->data.assign(q.Bytes(2));
    return ERROR_SUCCESS;
  }
  if (rc != SQLITE_DONE) return Win32FromSqlite(rc);
  result = Current().KeyExists(key);
  return result == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : result;
}

// --- RegistryStore: change counters and hives -------------------------------

LONG RegistryStore::Stamps(KeyId key, bool subtree, std::vector<KeyStamp>* stamps) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  stamps->clear();
  // A single statement either way, so the counters belong to one state of the database. The rows
  // of a subtree come in no promised order and should be matched by id.
  Query q(Current(), subtree ? Sql::kStampTree : Sql::kStampOne);
  q.Bind(1, key);
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) stamps->push_back({q.Int(0), q.Int(1), q.Int(2)});
  if (rc != SQLITE_DONE) return Win32FromSqlite(rc);
  // An existing key yields at least its own row, so an empty result means that it is gone.
  return stamps->empty() ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

// Reads a key and its subtree in one read transaction, so that a writer in another process cannot
// change it between queries. The name in `tree` is left as the caller set it.
LONG RegistryStore::ReadTree(KeyId key, KeyTree* tree) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Transaction tx(Current(), false);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  {
    Query row(Current(), Sql::kKeyRow);
    const int rc = row.Bind(1, key).Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Win32FromSqlite(rc);
    tree->keyClass = row.Text16(0);
    tree->lastWrite = static_cast<uint64_t>(row.Int(1));
  }
  result = Current().ReadTreeLocked(key, 0, tree);
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

LONG RegistryStore::MountHive(KeyId root, std::u16string_view name, const KeyTree& tree, const std::string& file) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Transaction tx(Current(), true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  KeyId existing = 0;
  // Not finding the name is the wanted outcome here; success means that the place is taken.
  result = Current().FindChild(root, name, &existing);
  if (result == ERROR_SUCCESS) return ERROR_ALREADY_EXISTS;
  if (result != ERROR_FILE_NOT_FOUND) return result;
  // Checked ahead of the insertion to give a clear error; the UNIQUE constraint on the file would
  // otherwise end in a general failure.
  if (Query(Current(), Sql::kHiveByFile).BindText(1, file).Step() == SQLITE_ROW) return ERROR_SHARING_VIOLATION;
  // The top key takes the mount name in place of the name in the tree, which needs a copy as
  // `tree` is const.
  KeyTree named = tree;
  named.name = std::u16string(name);
  KeyId mount = 0;
  result = Current().InsertTree(root, named, &mount);
  // In the same transaction as the tree, so a mounted key cannot be left without its file.
  if (result == ERROR_SUCCESS) result = Query(Current(), Sql::kAddHive).Bind(1, mount).BindText(2, file).Run();
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

// Climbs from `key` through the parents until a key with a hive entry turns up. If 40 lies below
// 31 and 31 below the mount 12, the answer is 12; asked for 12 itself, it is 12 too.
LONG RegistryStore::HiveOf(KeyId key, KeyId* mount, std::string* file) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  Transaction tx(Current(), false);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  KeyId current = key;
  // Parent 0 lies above the stored roots and ends the climb. The depth bound ends it as well if
  // damaged parent links form a loop.
  for (size_t depth = 0; current != 0 && depth <= kMaxKeyDepth + 1; ++depth) {
    // Declared inside the loop so that the statement is reset each round: SQLite rejects a binding
    // on one that has been stepped and not reset.
    Query hive(Current(), Sql::kHiveFile);
    if (hive.Bind(1, current).Step() == SQLITE_ROW) {
      *mount = current;
      *file = std::string(hive.Bytes(0));
      return ERROR_SUCCESS;
    }
    Query row(Current(), Sql::kKeyRow);
    const int rc = row.Bind(1, current).Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : Win32FromSqlite(rc);
    current = row.Int(6);
  }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegistryStore::UnmountHive(KeyId mount,
                                const std::function<LONG(const KeyTree& tree, const std::string& file)>& save) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  // The write transaction keeps other writers out from the read of the tree
  // to its removal, so no change is lost between the two.
  Transaction tx(Current(), true);
  if (tx.Result() != ERROR_SUCCESS) return tx.Result();
  std::string file;
  {
    Query hive(Current(), Sql::kHiveFile);
    if (hive.Bind(1, mount).Step() != SQLITE_ROW) return ERROR_INVALID_PARAMETER;
    file = std::string(hive.Bytes(0));
  }
  KeyTree tree;
  KeyId parent = 0;
  {
    Query row(Current(), Sql::kKeyRow);
    if (row.Bind(1, mount).Step() != SQLITE_ROW) return ERROR_INVALID_PARAMETER;
    tree.keyClass = row.Text16(0);
    tree.lastWrite = static_cast<uint64_t>(row.Int(1));
    parent = row.Int(6);
  }
  result = Current().ReadTreeLocked(mount, 0, &tree);
  // Saving comes before the removal, so a failure here rolls back with the hive untouched. What
  // `save` writes outside the database is not undone if a later step or the commit fails. It runs
  // under the mutex and must not call the store on this connection.
  if (result == ERROR_SUCCESS) result = save(tree, file);
  if (result == ERROR_SUCCESS) result = Current().RemoveTree(mount);
  // RemoveTree leaves this row in place; kept, it would make the file count as loaded and block
  // mounting it again.
  if (result == ERROR_SUCCESS) result = Query(Current(), Sql::kDropHive).Bind(1, mount).Run();
  if (result == ERROR_SUCCESS) {
    result = Query(Current(), Sql::kChildRemoved).Bind(1, parent).Bind(2, static_cast<int64_t>(NowFileTime())).Run();
  }
  return result == ERROR_SUCCESS ? tx.Commit() : result;
}

// The path is compared as exact text, so it must be spelled as it was for MountHive.
LONG RegistryStore::IsHiveFileLoaded(const std::string& file, bool* loaded) {
  std::lock_guard<std::mutex> lock(Current().mutex);
  const LONG result = Current().Ensure();
  if (result != ERROR_SUCCESS) return result;
  *loaded = Query(Current(), Sql::kHiveByFile).BindText(1, file).Step() == SQLITE_ROW;
  return ERROR_SUCCESS;
}

}  // namespace platform::registry
