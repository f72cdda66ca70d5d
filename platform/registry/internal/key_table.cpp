/*
 * Maps registry handles to KeyObjects. Predefined handles are resolved against RegistryStore at
 * each lookup, while other handles encode a position in a slot vector guarded by one mutex. Insert
 * fills a slot, Lookup shares its object, and Remove empties it for reuse; a caller that has
 * looked a key up keeps it alive through its shared_ptr. A change of the machine root empties the
 * whole table.
 */
#include "platform/registry/internal/key_table.h"

#include <pthread.h>

#include <mutex>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/registry/internal/registry_names.h"
#include "platform/registry/registry.h"

namespace platform::registry {
namespace {

constexpr char16_t kSystemSid[] = u"S-1-5-18";

// HKEY_CURRENT_USER: the profile user's key, made when it is missing as
// Windows loads the user's hive at log-on.
LONG ResolveCurrentUser(KeyObject* key) {
  RegistryStore& store = RegistryStore::Instance();
  KeyId users = 0;
  LONG result = store.RootKey(StoredRoot::Users, &users);
  if (result != ERROR_SUCCESS) return result;
  std::u16string sid = Utf16FromUtf8(Machine().userSid);
  // An empty SID and the local system account both use the .DEFAULT key, as that account does on
  // Windows.
  if (sid.empty() || CompareNoCase(sid, kSystemSid) == 0) sid = u".DEFAULT";
  const std::vector<std::u16string> names{sid};
  result = store.OpenPath(users, names, &key->id);
  // Only a missing key leads to creation; any other error is returned as it is.
  if (result == ERROR_FILE_NOT_FOUND) {
    bool created = false;
    result = store.CreatePath(
        users, names, u"", [](size_t) { return ERROR_SUCCESS; }, &key->id, &created);
  }
  // Stored in upper case because AnyOpenWithin compares paths unit by unit.
  key->path = u"HKEY_USERS\\" + UpperName(sid);
  return result;
}

// Refers to the machine's classes alone; no classes of the user are merged in.
LONG ResolveClassesRoot(KeyObject* key) {
  RegistryStore& store = RegistryStore::Instance();
  KeyId machine = 0;
  LONG result = store.RootKey(StoredRoot::LocalMachine, &machine);
  if (result != ERROR_SUCCESS) return result;
  const std::vector<std::u16string> names{u"SOFTWARE", u"Classes"};
  bool created = false;
  key->path = u"HKEY_LOCAL_MACHINE\\SOFTWARE\\CLASSES";
  return store.CreatePath(
      machine, names, u"", [](size_t) { return ERROR_SUCCESS; }, &key->id, &created);
}

}  // namespace

LONG ResolvePredefined(HKEY handle, KeyObject* key) {
  key->access = KEY_ALL_ACCESS;
  if (handle == HKEY_LOCAL_MACHINE || handle == HKEY_USERS) {
    const bool machine = handle == HKEY_LOCAL_MACHINE;
    key->path = machine ? u"HKEY_LOCAL_MACHINE" : u"HKEY_USERS";
    return RegistryStore::Instance().RootKey(machine ? StoredRoot::LocalMachine : StoredRoot::Users, &key->id);
  }
  if (handle == HKEY_CURRENT_USER) return ResolveCurrentUser(key);
  if (handle == HKEY_CLASSES_ROOT) return ResolveClassesRoot(key);
  return ERROR_INVALID_HANDLE;
}

class KeyTable::Impl {
 public:
  std::mutex mutex;
  // The index is the handle's position; a null entry is a closed handle whose index is in `free`.
  std::vector<std::shared_ptr<KeyObject>> slots;
  std::vector<size_t> free;
  // The root the current slots belong to, which tells a new root from a mere change of profile.
  std::string root;

  // The slot of a handle value, or slots.size() when it names none.
  size_t SlotOf(HKEY handle) const {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Handles go up in steps of 4: kFirstHandle + 8 is slot 2, and kFirstHandle + 6 names none.
    // Smaller values are refused first, so the subtraction cannot wrap. The caller holds the
    // mutex.
    if (value < kFirstHandle || (value - kFirstHandle) % 4 != 0) return slots.size();
    const size_t slot = (value - kFirstHandle) / 4;
    return slot < slots.size() && slots[slot] ? slot : slots.size();
  }
};

KeyTable::KeyTable() : impl_(std::make_unique<Impl>()) {}

KeyTable& KeyTable::Instance() {
  static KeyTable* table = [] {
    // Never deleted, so the callbacks registered below can keep using the pointer until the
    // process ends.
    auto* created = new KeyTable;
    created->impl_->root = MachineRoot();
    // A new root is another machine: its keys are not the old handles' keys.
    // A new profile on the same root keeps them.
    OnMachineChanged([created] {
      const std::string root = MachineRoot();
      std::lock_guard<std::mutex> lock(created->impl_->mutex);
      if (root == created->impl_->root) return;
      created->impl_->root = root;
      created->impl_->slots.clear();
      created->impl_->free.clear();
    });
    // The mutex is held across fork() so that the child does not inherit it locked by a thread
    // that no longer exists there, or the slots half changed. Parent and child each unlock their
    // copy.
    pthread_atfork([] { Instance().impl_->mutex.lock(); }, [] { Instance().impl_->mutex.unlock(); },
                   [] { Instance().impl_->mutex.unlock(); });
    return created;
  }();
  return *table;
}

bool KeyTable::IsPredefined(HKEY handle) {
  return handle == HKEY_LOCAL_MACHINE || handle == HKEY_USERS || handle == HKEY_CURRENT_USER ||
         handle == HKEY_CLASSES_ROOT;
}

HKEY KeyTable::Insert(std::shared_ptr<KeyObject> key) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  size_t slot;
  if (!impl_->free.empty()) {
    // The slot freed last is reused first, so a closed handle's value can soon name another key.
    slot = impl_->free.back();
    impl_->free.pop_back();
    impl_->slots[slot] = std::move(key);
  } else {
    // Reached only when no freed slot is left. The caller gets null and no handle refers to the
    // key.
    if (impl_->slots.size() >= kMaxHandles) return nullptr;
    slot = impl_->slots.size();
    impl_->slots.push_back(std::move(key));
  }
  return reinterpret_cast<HKEY>(kFirstHandle + 4 * slot);
}

std::shared_ptr<KeyObject> KeyTable::Lookup(HKEY handle, LONG* error) {
  if (IsPredefined(handle)) {
    // A fresh object for each call, made without taking the mutex, so predefined keys never occupy
    // a slot.
    auto key = std::make_shared<KeyObject>();
    *error = ResolvePredefined(handle, key.get());
    return *error == ERROR_SUCCESS ? key : nullptr;
  }
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const size_t slot = impl_->SlotOf(handle);
  if (slot == impl_->slots.size()) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  *error = ERROR_SUCCESS;
  return impl_->slots[slot];
}

std::shared_ptr<KeyObject> KeyTable::Remove(HKEY handle) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const size_t slot = impl_->SlotOf(handle);
  if (slot == impl_->slots.size()) return nullptr;
  // The move leaves the slot null, so a second Remove of the same handle returns null and the slot
  // cannot enter `free` twice.
  std::shared_ptr<KeyObject> key = std::move(impl_->slots[slot]);
  impl_->free.push_back(slot);
  return key;
}

bool KeyTable::AnyOpenWithin(const std::u16string& upperPath) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (const auto& key : impl_->slots) {
    if (!key || key->path.compare(0, upperPath.size(), upperPath) != 0) continue;
    // The prefix must end at a path boundary: "HKEY_USERS\A" covers itself and "HKEY_USERS\A\B"
    // but not "HKEY_USERS\AB".
    if (key->path.size() == upperPath.size() || key->path[upperPath.size()] == u'\\') return true;
  }
  return false;
}

}  // namespace platform::registry
