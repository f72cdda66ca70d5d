// CRegistryTransaction: several registry changes made as one (see
// platform/registry/transactions.h). Keys opened below Root(root) - also by
// CRegistryKey, DeleteRegKeyTree and RenameRegistryKey, which open their
// keys below the handle they are given - belong to the transaction;
// Commit makes all their changes visible at once, and an object destroyed
// without a commit leaves the registry as it was.
//
// While the object lives no other registry write of the machine gets
// through (not even one of this thread through a key of no transaction:
// it waits up to 30 seconds and fails), so keep it short and write nothing
// else meanwhile. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "support/system/OwnedHandles.h"

class CRegistryTransaction {
 public:
  CRegistryTransaction();
  ~CRegistryTransaction();
  CRegistryTransaction(const CRegistryTransaction&) = delete;
  CRegistryTransaction& operator=(const CRegistryTransaction&) = delete;

  // Whether the transaction started.
  [[nodiscard]] bool IsOpen() const { return static_cast<bool>(transaction_); }
  // A handle of `root` (a predefined key or an open key) inside the
  // transaction, kept by the object until its end; null when the
  // transaction is not open or the key does not open.
  [[nodiscard]] HKEY Root(HKEY root);
  // Makes the changes visible; false (nothing changed) when that fails or
  // the transaction never started. The roots are closed either way.
  [[nodiscard]] bool Commit();

 private:
  void CloseRoots();

  static constexpr int kMaxRoots = 4;
  OwnedHandle transaction_;
  HKEY asked_[kMaxRoots] = {};
  OwnedKey roots_[kMaxRoots];
  int rootCount_ = 0;
};
