/*
 * Groups registry changes under one kernel transaction. Root opens a transacted handle for each
 * distinct root on first request and returns the same one afterwards. Commit and the destructor
 * close these handles before the transaction's own. After Commit, successful or not, the object is
 * spent and Root returns null.
 */
#include "support/system/settings/CRegistryTransaction.h"

#include <utility>

#include "platform/kernel/handles.h"
#include "platform/registry/transactions.h"

CRegistryTransaction::CRegistryTransaction() {
  const HANDLE transaction = CreateTransaction(nullptr, nullptr, 0, 0, 0, 0, nullptr);
  // Failure is reported as INVALID_HANDLE_VALUE, not null; storing it would make IsOpen true.
  if (transaction != INVALID_HANDLE_VALUE) transaction_.reset(transaction);
}

CRegistryTransaction::~CRegistryTransaction() {
  // The keys go first; then the transaction's handle, whose closing rolls
  // back a transaction not committed.
  CloseRoots();
}

HKEY CRegistryTransaction::Root(HKEY root) {
  if (!transaction_) return nullptr;
  for (int i = 0; i < rootCount_; ++i) {
    if (asked_[i] == root) return roots_[i].get();
  }
  // Only a further distinct root fails here; roots already opened were found above.
  if (rootCount_ == kMaxRoots) return nullptr;
  OwnedKey key;
  if (RegOpenKeyTransacted(root, static_cast<LPCTSTR>(nullptr), 0, KEY_ALL_ACCESS, key.put(), transaction_.get(),
                           nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  asked_[rootCount_] = root;
  roots_[rootCount_] = std::move(key);
  return roots_[rootCount_++].get();
}

bool CRegistryTransaction::Commit() {
  CloseRoots();
  if (!transaction_) return false;
  const bool committed = CommitTransaction(transaction_.get()) != FALSE;
  transaction_.reset();
  return committed;
}

void CRegistryTransaction::CloseRoots() {
  for (int i = 0; i < rootCount_; ++i) roots_[i].reset();
  rootCount_ = 0;
}
