// Keys and values: handles, access, faults and the Windows level over the
// store. Hives are in registry_hives.cpp.
#include "platform/registry/internal/registry_core.h"

#include "platform/base/machine.h"
#include "platform/registry/internal/change_notifier.h"
#include "platform/registry/internal/key_table.h"
#include "platform/registry/internal/registry_faults.h"
#include "platform/registry/internal/registry_names.h"

namespace platform::registry {
namespace {

// These are the four generic bits of an access mask. Granted replaces them with key rights, so
// they never reach KeyObject::access, which Require tests bit by bit.
constexpr REGSAM kGenericRead = 0x80000000, kGenericWrite = 0x40000000, kGenericExecute = 0x20000000,
                 kGenericAll = 0x10000000;

// What a handle opened with `desired` may do: generic rights mapped to the
// key's rights, the WOW64 view bits dropped (there is one view).
REGSAM Granted(REGSAM desired) {
  // The specific rights asked for are kept and the mapped ones added to them. For example,
  // 0x80000002 (generic read with KEY_SET_VALUE) first becomes 0x2 and then, with KEY_READ
  // (0x20019), 0x2001B.
  REGSAM access = desired & ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY | kGenericRead | kGenericWrite |
                                                 kGenericExecute | kGenericAll | MAXIMUM_ALLOWED);
  if (desired & (kGenericRead | kGenericExecute)) access |= KEY_READ;
  if (desired & kGenericWrite) access |= KEY_WRITE;
  // MAXIMUM_ALLOWED gives full access, since no security is looked up per key that could give
  // less.
  if (desired & (kGenericAll | MAXIMUM_ALLOWED)) access |= KEY_ALL_ACCESS;
  return access;
}

// Windows 9x has no security on keys.
LONG Require(const KeyObject& key, REGSAM needed) {
  if (!Machine().IsNt()) return ERROR_SUCCESS;
  // Every bit of `needed` must be there; a handle holding only some of them is refused.
  return (key.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Appends only the first `count` names, so a caller can name an ancestor on the way as well as the
// full path. Names are put in upper case because fault paths are compared exactly: "HKEY_USERS"
// with {"a", "b"} and count 1 gives "HKEY_USERS\A".
std::u16string ChildPath(const std::u16string& parent, const std::vector<std::u16string>& names, size_t count) {
  std::u16string path = parent;
  for (size_t i = 0; i < count; ++i) {
    path += u'\\';
    path += UpperName(names[i]);
  }
  return path;
}

// Only a root itself has no backslash in its full path.
bool IsStoredRootPath(const std::u16string& path) { return path.find(u'\\') == std::u16string::npos; }

// A key directly below HKEY_LOCAL_MACHINE or HKEY_USERS: on NT only hives
// live there.
bool IsHiveLevelPath(const std::u16string& path) {
  // Exactly one backslash is wanted: "HKEY_USERS\X" matches, while "HKEY_USERS" and
  // "HKEY_USERS\X\Y" do not.
  const size_t slash = path.find(u'\\');
  return slash != std::u16string::npos && path.find(u'\\', slash + 1) == std::u16string::npos;
}

// The transaction a key opened below `parent` belongs to: the parent's,
// else the one asked for (kept in *asked for the new key).
StoreTransaction* InheritTransaction(const KeyObject& parent, std::shared_ptr<StoreTransaction>* asked) {
  // The parent's transaction wins over the one asked for. Storing it in *asked also keeps it alive
  // in the caller while the raw pointer returned here is in use.
  if (parent.transaction) *asked = parent.transaction;
  return asked->get();
}

// The table takes over the key. When it is full, *result is left as it was.
LONG Enter(std::shared_ptr<KeyObject> key, PHKEY result) {
  const HKEY handle = KeyTable::Instance().Insert(std::move(key));
  if (!handle) return ERROR_TOO_MANY_OPEN_FILES;
  *result = handle;
  return ERROR_SUCCESS;
}

// The id of the key at an upper-case full path, for faults named by path.
LONG ResolvePath(const std::u16string& path, KeyId* id) {
  std::vector<std::u16string> names;
  const size_t slash = path.find(u'\\');
  // Without a backslash `slash` is npos, so the whole path is the root and `names` stays empty.
  const std::u16string root = path.substr(0, slash);
  if (slash != std::u16string::npos) {
    const LONG result = SplitKeyPath(std::u16string_view(path).substr(slash + 1), &names);
    if (result != ERROR_SUCCESS) return result;
  }
  RegistryStore& store = RegistryStore::Instance();
  KeyId start = 0;
  // This error stands for any root other than the two stored ones, so a fault path must start with
  // the resolved root, not with HKEY_CURRENT_USER.
  LONG result = ERROR_FILE_NOT_FOUND;
  if (root == u"HKEY_LOCAL_MACHINE") result = store.RootKey(StoredRoot::LocalMachine, &start);
  if (root == u"HKEY_USERS") result = store.RootKey(StoredRoot::Users, &start);
  return result == ERROR_SUCCESS ? store.OpenPath(start, names, id) : result;
}

}  // namespace

LONG OpenKey(HKEY key, std::u16string_view subKey, REGSAM access, PHKEY result,
             std::shared_ptr<StoreTransaction> transaction) {
  if (!result) return ERROR_INVALID_PARAMETER;
  LONG error;
  // A predefined key asked for in a transaction is resolved in it (its
  // user's key may be made on the way).
  const StoreTransaction::Use early(transaction.get());
  // The shared pointer keeps the key object alive to the end of the call, even if another thread
  // closes the handle meanwhile.
  const auto parent = KeyTable::Instance().Lookup(key, &error);
  if (!parent) return error;
  // This may replace `transaction` with the parent's, so it must come before the new key stores it
  // below. Keys opened under the new key then inherit it in turn.
  const StoreTransaction::Use use(InheritTransaction(*parent, &transaction));
  std::vector<std::u16string> names;
  error = SplitKeyPath(subKey, &names);
  if (error != ERROR_SUCCESS) return error;
  auto opened = std::make_shared<KeyObject>();
  opened->path = ChildPath(parent->path, names, names.size());
  opened->access = Granted(access);
  opened->transaction = transaction;
  // The fault is checked before the store is asked, so it is reported even for a key that does not
  // exist.
  error = RegistryFaults::Instance().Check(opened->path, RegistryFault::Open);
  if (error == ERROR_SUCCESS) error = RegistryStore::Instance().OpenPath(parent->id, names, &opened->id);
  return error == ERROR_SUCCESS ? Enter(std::move(opened), result) : error;
}

LONG CreateKey(HKEY key, std::u16string_view subKey, std::u16string_view keyClass, REGSAM access, PHKEY result,
               LPDWORD disposition, std::shared_ptr<StoreTransaction> transaction) {
  if (!result) return ERROR_INVALID_PARAMETER;
  LONG error;
  // A predefined key asked for in a transaction is resolved in it (its
  // user's key may be made on the way).
  const StoreTransaction::Use early(transaction.get());
  const auto parent = KeyTable::Instance().Lookup(key, &error);
  if (!parent) return error;
  const StoreTransaction::Use use(InheritTransaction(*parent, &transaction));
  std::vector<std::u16string> names;
  error = SplitKeyPath(subKey, &names);
  if (error != ERROR_SUCCESS) return error;
  auto opened = std::make_shared<KeyObject>();
  opened->path = ChildPath(parent->path, names, names.size());
  opened->access = Granted(access);
  opened->transaction = transaction;
  error = RegistryFaults::Instance().Check(opened->path, RegistryFault::Open);
  if (error != ERROR_SUCCESS) return error;
  // Asked once, before the first key is made below the deepest one that
  // exists.
  const auto beforeCreate = [&](size_t existing) -> LONG {
    // `existing` counts the leading names that are already there. At 0 the first new key goes
    // directly below the caller's handle, so that handle must allow subkeys, and on NT it must not
    // be a root, where only hives live.
    if (existing == 0) {
      const LONG denied = Require(*parent, KEY_CREATE_SUB_KEY);
      if (denied != ERROR_SUCCESS) return denied;
      if (Machine().IsNt() && IsStoredRootPath(parent->path)) return ERROR_ACCESS_DENIED;
    }
    // Making a key counts as a write to the one above it. With names {A, B, C} and `existing` 1,
    // the fault looked for is the one on parent\A.
    return RegistryFaults::Instance().Check(ChildPath(parent->path, names, existing), RegistryFault::Write);
  };
  bool created = false;
  error = RegistryStore::Instance().CreatePath(parent->id, names, keyClass, beforeCreate, &opened->id, &created);
  if (error != ERROR_SUCCESS) return error;
  // Opening a key that was already there changes nothing, so the notifier is not told.
  if (created) ChangeNotifier::Instance().Changed();
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return Enter(std::move(opened), result);
}

LONG CloseKey(HKEY key) {
  // Predefined keys have no slot in the table, so closing one succeeds and it stays usable.
  if (KeyTable::IsPredefined(key)) return ERROR_SUCCESS;
  // Taking the handle out first means that of two threads closing it at once only one gets the
  // key; the other gets ERROR_INVALID_HANDLE.
  const auto closed = KeyTable::Instance().Remove(key);
  if (!closed) return ERROR_INVALID_HANDLE;
  // Calls that looked the key up earlier may still hold it, so the flag is how they can learn of
  // the close.
  closed->closed = true;
  ChangeNotifier::Instance().Closed(closed.get());
  return ERROR_SUCCESS;
}

LONG ReadValue(HKEY key, std::u16string_view name, DWORD* type, std::string* data, size_t* size) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  const StoreTransaction::Use use(opened->transaction.get());
  error = Require(*opened, KEY_QUERY_VALUE);
  if (error != ERROR_SUCCESS) return error;
  // No value can have a name this long, because WriteValue refuses it, so a read reports it as
  // missing rather than as a bad parameter.
  if (name.size() > kMaxValueNameLength) return ERROR_FILE_NOT_FOUND;
  return RegistryStore::Instance().GetValue(opened->id, name, type, data, size);
}

LONG WriteValue(HKEY key, std::u16string_view name, DWORD type, const void* data, size_t size) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  const StoreTransaction::Use use(opened->transaction.get());
  error = Require(*opened, KEY_SET_VALUE);
  if (error != ERROR_SUCCESS) return error;
  if (name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  // The fault comes after the access and name checks, so it stands for a write the store would
  // otherwise have been asked to do.
  error = RegistryFaults::Instance().Check(opened->path, RegistryFault::Write);
  if (error == ERROR_SUCCESS) error = RegistryStore::Instance().SetValue(opened->id, name, type, data, size);
  // The notifier is told only once the store has accepted the change; a failed write stays silent.
  if (error == ERROR_SUCCESS) ChangeNotifier::Instance().Changed();
  return error;
}

LONG RemoveValue(HKEY key, std::u16string_view name) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  const StoreTransaction::Use use(opened->transaction.get());
  error = Require(*opened, KEY_SET_VALUE);
  if (error != ERROR_SUCCESS) return error;
  // Removing a value is a change to its key, so it answers to Write faults; Delete faults concern
  // whole keys.
  error = RegistryFaults::Instance().Check(opened->path, RegistryFault::Write);
  if (error == ERROR_SUCCESS) error = RegistryStore::Instance().DeleteValue(opened->id, name);
  if (error == ERROR_SUCCESS) ChangeNotifier::Instance().Changed();
  return error;
}

LONG RemoveKey(HKEY key, std::u16string_view subKey, std::shared_ptr<StoreTransaction> transaction) {
  LONG error;
  // A predefined key asked for in a transaction is resolved in it (its
  // user's key may be made on the way).
  const StoreTransaction::Use early(transaction.get());
  const auto parent = KeyTable::Instance().Lookup(key, &error);
  if (!parent) return error;
  const StoreTransaction::Use use(InheritTransaction(*parent, &transaction));
  std::vector<std::u16string> names;
  error = SplitKeyPath(subKey, &names);
  if (error != ERROR_SUCCESS) return error;
  const std::u16string path = ChildPath(parent->path, names, names.size());
  const bool nt = Machine().IsNt();
  // The test is on the resulting path, so an empty `subKey` on a root is refused too. On NT
  // "HKEY_USERS\X" is also refused, while "HKEY_USERS\X\Y" goes on.
  if (IsStoredRootPath(path) || (nt && IsHiveLevelPath(path))) return ERROR_ACCESS_DENIED;
  RegistryStore& store = RegistryStore::Instance();
  KeyId target = 0;
  error = store.OpenPath(parent->id, names, &target);
  if (error != ERROR_SUCCESS) return error;
  // Faults are named by path but the store deletes by id, so each is resolved here, inside the
  // same transaction as the deletion. All are passed on because a tree deletion can reach keys
  // below the target. A fault whose key cannot be found is left out.
  std::vector<std::pair<KeyId, LONG>> refused;
  for (const auto& [faultPath, faultError] : RegistryFaults::Instance().DeleteFaults()) {
    KeyId id = 0;
    if (ResolvePath(faultPath, &id) == ERROR_SUCCESS) refused.emplace_back(id, faultError);
  }
  // Windows 9x deletes the whole tree in one call; NT only a key without
  // subkeys.
  error = store.DeleteKey(target, !nt, refused);
  if (error == ERROR_SUCCESS) ChangeNotifier::Instance().Changed();
  return error;
}

LONG ValueAt(HKEY key, DWORD index, StoredValue* value) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  const StoreTransaction::Use use(opened->transaction.get());
  error = Require(*opened, KEY_QUERY_VALUE);
  return error == ERROR_SUCCESS ? RegistryStore::Instance().EnumValue(opened->id, index, value) : error;
}

LONG SubKeyAt(HKEY key, DWORD index, std::u16string* name, std::u16string* keyClass, FILETIME* lastWrite) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  const StoreTransaction::Use use(opened->transaction.get());
  // Listing subkeys needs its own right: on NT a handle with only KEY_QUERY_VALUE can use ValueAt
  // and InfoOf but not this.
  error = Require(*opened, KEY_ENUMERATE_SUB_KEYS);
  return error == ERROR_SUCCESS ? RegistryStore::Instance().EnumKey(opened->id, index, name, keyClass, lastWrite)
                                : error;
}

LONG InfoOf(HKEY key, KeyInfo* info) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  const StoreTransaction::Use use(opened->transaction.get());
  error = Require(*opened, KEY_QUERY_VALUE);
  return error == ERROR_SUCCESS ? RegistryStore::Instance().QueryInfo(opened->id, info) : error;
}

LONG NotifyChange(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous) {
  LONG error;
  const auto opened = KeyTable::Instance().Lookup(key, &error);
  if (!opened) return error;
  const DWORD known =
      REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_SECURITY;
  // At least one known bit and no unknown one is required. The known bits make 0xF, so 0 and 0x11
  // are both refused. An asynchronous watch also needs an event, its only way to report.
  if ((filter & known) == 0 || (filter & ~known) != 0 || (asynchronous && !event)) return ERROR_INVALID_PARAMETER;
  error = Require(*opened, KEY_NOTIFY);
  if (error != ERROR_SUCCESS) return error;
  return ChangeNotifier::Instance().Watch(opened, watchSubtree != FALSE, filter, event, asynchronous != FALSE);
}

LONG UpdateValueAt(HKEY root, std::u16string_view subKey, std::u16string_view name,
                   const std::function<bool(bool exists, DWORD* type, std::string* data)>& update) {
  HKEY key = nullptr;
  // Only the two rights needed for a read and a write are asked for. The key joins a transaction
  // only if `root` belongs to one.
  LONG error = CreateKey(root, subKey, u"", KEY_QUERY_VALUE | KEY_SET_VALUE, &key, nullptr);
  if (error != ERROR_SUCCESS) return error;
  LONG lookup;
  const auto opened = KeyTable::Instance().Lookup(key, &lookup);
  // The store is called directly below, not through WriteValue, so the Write fault has to be
  // checked here.
  error = opened ? RegistryFaults::Instance().Check(opened->path, RegistryFault::Write) : lookup;
  const StoreTransaction::Use use(opened ? opened->transaction.get() : nullptr);
  if (error == ERROR_SUCCESS) error = RegistryStore::Instance().UpdateValue(opened->id, name, update);
  if (error == ERROR_SUCCESS) ChangeNotifier::Instance().Changed();
  // Reached on success and failure alike, so the temporary handle does not stay in the table; the
  // update's own error is what is returned.
  CloseKey(key);
  return error;
}

}  // namespace platform::registry
