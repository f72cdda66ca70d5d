// The registry database of the machine: one SQLite file, registry.db in the
// machine root, shared by every process of the machine.
//
// The store works on key ids and UTF-16 names; handles, access rights, the
// predefined keys and the A/W conversions belong to the API above it. Every
// method returns a Win32 error code. Every change runs in one write
// transaction (WAL mode, with a busy timeout for the other processes), so a
// process killed at any point leaves the old state or the new.
//
// Key ids are never reused, so a handle to a deleted key finds nothing and
// reports ERROR_KEY_DELETED instead of reaching another key.
//
// Thread-safe: one connection per process, behind a mutex. After fork() the
// child opens a connection of its own. The connection is closed when the
// machine root changes and opened again on the next call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/registry/internal/key_tree.h"

struct sqlite3;

namespace platform::registry {

typedef int64_t KeyId;

// The two stored roots.
enum class StoredRoot { LocalMachine, Users };

struct KeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyLength = 0;
  DWORD maxClassLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueLength = 0;
  std::u16string keyClass;
  FILETIME lastWriteTime = {0, 0};
};

// The change counters of one key: the value counter moves when a value of
// the key is set or deleted, the name counter when a subkey is added or
// deleted. Watchers compare them (see ChangeNotifier).
struct KeyStamp {
  KeyId id = 0;
  int64_t valueCounter = 0;
  int64_t nameCounter = 0;
};

class RegistryStore {
 public:
  // The store of this process; opens the database of the current machine
  // root on first use.
  static RegistryStore& Instance();

  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  [[nodiscard]] LONG RootKey(StoredRoot root, KeyId* id);

  // Follows `names` down from `start`. ERROR_FILE_NOT_FOUND when one is
  // missing, ERROR_KEY_DELETED when `start` itself is gone.
  [[nodiscard]] LONG OpenPath(KeyId start, const std::vector<std::u16string>& names, KeyId* id);

  // Follows `names` down from `start`, creating what is missing (the class
  // goes to the last key only). Before the first key is created,
  // `beforeCreate(n)` is asked with the number of names that exist; a
  // non-zero answer cancels everything and is returned.
  [[nodiscard]] LONG CreatePath(KeyId start, const std::vector<std::u16string>& names, std::u16string_view keyClass,
                                const std::function<LONG(size_t existing)>& beforeCreate, KeyId* id, bool* created);

  // Reads a value; `data` may be null when only the type and size matter
  // (`size` then receives the stored size).
  [[nodiscard]] LONG GetValue(KeyId key, std::u16string_view name, DWORD* type, std::string* data,
                              size_t* size = nullptr);
  [[nodiscard]] LONG SetValue(KeyId key, std::u16string_view name, DWORD type, const void* data, size_t size);
  [[nodiscard]] LONG DeleteValue(KeyId key, std::u16string_view name);

  // Reads, changes and writes one value in a single write transaction, so
  // that no other writer slips in between. `update` receives whether the
  // value exists, its type and data, and may change them; it returns false
  // to write nothing.
  [[nodiscard]] LONG UpdateValue(KeyId key, std::u16string_view name,
                                 const std::function<bool(bool exists, DWORD* type, std::string* data)>& update);

  // Deletes a key with its values; with `tree` also everything below it,
  // else ERROR_ACCESS_DENIED when it has subkeys. `refused` lists keys that
  // must not be deleted, each with the error to give. Roots and loaded hives
  // are refused with ERROR_ACCESS_DENIED.
  [[nodiscard]] LONG DeleteKey(KeyId key, bool tree, const std::vector<std::pair<KeyId, LONG>>& refused);

  // The entry at `index`: values in the order they were first written,
  // subkeys in the order of their folded names. ERROR_NO_MORE_ITEMS past the
  // end.
  [[nodiscard]] LONG EnumValue(KeyId key, DWORD index, StoredValue* value);
  [[nodiscard]] LONG EnumKey(KeyId key, DWORD index, std::u16string* name, std::u16string* keyClass,
                             FILETIME* lastWrite);
  [[nodiscard]] LONG QueryInfo(KeyId key, KeyInfo* info);

  // Makes every committed transaction durable on disk.
  [[nodiscard]] LONG Flush();

  // The change counters of the key (with `subtree`, of it and every key
  // below it). ERROR_KEY_DELETED when the key is gone.
  [[nodiscard]] LONG Stamps(KeyId key, bool subtree, std::vector<KeyStamp>* stamps);

  // Hives. A loaded hive is a key directly below a stored root whose
  // contents came from a file; the store remembers the file.
  [[nodiscard]] LONG ReadTree(KeyId key, KeyTree* tree);
  [[nodiscard]] LONG MountHive(KeyId root, std::u16string_view name, const KeyTree& tree, const std::string& file);
  // The mount key and file of the hive `key` lies in; ERROR_FILE_NOT_FOUND
  // when it lies in none.
  [[nodiscard]] LONG HiveOf(KeyId key, KeyId* mount, std::string* file);
  // Removes a mounted hive from the store, in one write transaction that
  // first hands its tree and file to `save`; a failure of `save` leaves the
  // hive loaded. ERROR_INVALID_PARAMETER when `mount` is not a hive.
  [[nodiscard]] LONG UnmountHive(KeyId mount,
                                 const std::function<LONG(const KeyTree& tree, const std::string& file)>& save);
  // Whether `file` is loaded as a hive now.
  [[nodiscard]] LONG IsHiveFileLoaded(const std::string& file, bool* loaded);

  // Closes the database; the next call opens the current root's again.
  void Close();

  // The connection and statements (registry_store_impl.h).
  class Impl;

 private:
  friend class StoreTransaction;
  // The connection of the calling thread's store calls: a transaction's
  // while a StoreTransaction::Use lives, else the process's.
  Impl& Current();

  RegistryStore();
  ~RegistryStore() = delete;
  std::unique_ptr<Impl> impl_;
};

// A registry transaction (CreateTransaction): a connection of its own that
// holds the database's write lock from Begin to Commit or Rollback. What it
// writes is seen by no other connection, in this process or another, until
// it commits; a rollback (also by destruction) leaves no trace of it. While
// it is open every other writer of the machine waits for it (up to the
// busy time-out of 30 s, then ERROR_BUSY); readers see the state before it.
// After its end every call made on it fails with
// ERROR_TRANSACTION_NOT_ACTIVE. Thread-safe.
class StoreTransaction {
 public:
  StoreTransaction();
  ~StoreTransaction();
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  [[nodiscard]] LONG Begin();
  // ERROR_TRANSACTION_NOT_ACTIVE when it has ended already.
  [[nodiscard]] LONG Commit();
  LONG Rollback();

  // While a Use lives, the store calls of its thread run on the
  // transaction (null: on the process's connection). Uses nest.
  class Use {
   public:
    explicit Use(StoreTransaction* transaction);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    RegistryStore::Impl* previous_;
  };

 private:
  [[nodiscard]] LONG End(bool commit);
  std::unique_ptr<RegistryStore::Impl> impl_;
};

}  // namespace platform::registry
