// The open registry keys of the process: what an HKEY stands for.
//
// A handle value names a slot of one process-wide table (values are
// multiples of four from kFirstHandle), so a stale or made-up handle is
// refused with ERROR_INVALID_HANDLE instead of being followed as a pointer.
// The predefined keys are not in the table; they are resolved on every use,
// so that HKEY_CURRENT_USER follows the profile's user. Thread-safe. Handles
// stay valid across fork() (the key ids are the database's) and are dropped
// when the machine root changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/types.h"
#include "platform/registry/internal/registry_store.h"
#include "platform/registry/registry.h"

namespace platform::registry {

struct KeyObject {
  KeyId id = 0;
  // The full path in upper case, e.g. "HKEY_LOCAL_MACHINE\SOFTWARE\X" (the
  // predefined keys resolved), for fault injection and hive checks.
  std::u16string path;
  // Access granted at open; the predefined keys have all access.
  REGSAM access = 0;
  // Set when the handle is closed, before its watches are ended.
  std::atomic<bool> closed{false};
  // The transaction the key was opened in (RegOpenKeyTransacted and keys
  // opened below such a key), else null: its operations run on it.
  std::shared_ptr<StoreTransaction> transaction;
};

class KeyTable {
 public:
  static constexpr uintptr_t kFirstHandle = 0x40000;
  static constexpr size_t kMaxHandles = size_t{1} << 20;

  static KeyTable& Instance();

  // Enters a key; null when the table is full.
  [[nodiscard]] HKEY Insert(std::shared_ptr<KeyObject> key);

  // The key behind an open handle or a predefined key, else null with the
  // reason in *error (ERROR_INVALID_HANDLE, or the store's error when a
  // predefined key cannot be reached).
  [[nodiscard]] std::shared_ptr<KeyObject> Lookup(HKEY handle, LONG* error);

  // Takes a handle out of the table and returns its key; null when the
  // handle is not open.
  std::shared_ptr<KeyObject> Remove(HKEY handle);

  // Whether an open handle's key lies at or below `upperPath`.
  bool AnyOpenWithin(const std::u16string& upperPath);

  // Whether `handle` is one of the predefined keys this registry has
  // (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS).
  static bool IsPredefined(HKEY handle);

 private:
  KeyTable();
  ~KeyTable() = delete;
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The key a predefined handle stands for, resolved now.
[[nodiscard]] LONG ResolvePredefined(HKEY handle, KeyObject* key);

}  // namespace platform::registry
