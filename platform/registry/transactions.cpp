// Registry transactions over the store's transaction connections.
#include "platform/registry/transactions.h"

#include <memory>

#include "platform/base/codepage.h"
#include "platform/kernel/handles.h"
#include "platform/registry/internal/change_notifier.h"
#include "platform/registry/internal/registry_core.h"
#include "platform/registry/internal/registry_store.h"

using namespace platform::registry;

namespace {

// Puts a store transaction behind a kernel handle and lets the key functions work inside it.
// CreateTransaction begins the store transaction and only then gives out a handle; TransactionOf
// turns the handle back into the shared StoreTransaction, which goes to CreateKey, OpenKey or
// RemoveKey as their last argument. Commit and rollback reach the same object through the handle,
// and closing the last handle rolls back whatever was not committed. The A forms convert their
// text and call the W forms.
class TransactionObject : public platform::KernelObject {
 public:
  TransactionObject() : KernelObject(platform::ObjectKind::Transaction) {}
  // Shared, because the key functions receive their own reference to it, which may outlive this
  // object. Closing the last handle ends the transaction even while such references remain.
  std::shared_ptr<StoreTransaction> store = std::make_shared<StoreTransaction>();

 protected:
  // A transaction nobody can commit any more is rolled back.
  void LastHandleClosed() override { (void)store->Rollback(); }
};

std::u16string Wide(LPCSTR text) { return text ? platform::Utf16FromAnsi(text) : std::u16string(); }
std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// For the functions that return BOOL; the key functions return their error code directly and do
// not use the last error.
BOOL Fail(LONG error) {
  SetLastError(static_cast<DWORD>(error));
  return FALSE;
}

}  // namespace

namespace platform::registry {

// Writes *error only on failure, so callers start it at ERROR_SUCCESS. The returned reference
// keeps the StoreTransaction in memory for the length of a call, even if another thread closes the
// handle meanwhile.
std::shared_ptr<StoreTransaction> TransactionOf(HANDLE transaction, LONG* error) {
  const auto object = platform::LookupHandleAs<TransactionObject>(transaction, platform::ObjectKind::Transaction);
  if (!object) {
    *error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return object->store;
}

}  // namespace platform::registry

HANDLE CreateTransaction(LPSECURITY_ATTRIBUTES, void*, DWORD, DWORD, DWORD, DWORD, LPWSTR) {
  auto object = std::make_shared<TransactionObject>();
  // Begun before a handle exists, so a transaction that could not start is never visible to the
  // caller.
  const LONG error = object->store->Begin();
  if (error != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(error));
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE handle = platform::InsertHandle(object);
  // InsertHandle signals failure with null, while callers of this function test for
  // INVALID_HANDLE_VALUE.
  return handle ? handle : INVALID_HANDLE_VALUE;
}

BOOL CommitTransaction(HANDLE transaction) {
  LONG error = ERROR_SUCCESS;
  const auto store = TransactionOf(transaction, &error);
  if (!store) return Fail(error);
  error = store->Commit();
  if (error != ERROR_SUCCESS) return Fail(error);
  // Watchers are told only after the commit succeeds. Until then the changes are invisible outside
  // the transaction, and a watcher woken earlier would read the old state.
  ChangeNotifier::Instance().Changed();
  return TRUE;
}

BOOL RollbackTransaction(HANDLE transaction) {
  LONG error = ERROR_SUCCESS;
  const auto store = TransactionOf(transaction, &error);
  if (!store) return Fail(error);
  // No change is announced here, since nothing that others could see has changed.
  error = store->Rollback();
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

LONG RegCreateKeyTransactedW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR keyClass, DWORD, REGSAM access,
                             LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition, HANDLE transaction, void*) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  auto store = TransactionOf(transaction, &error);
  // A bad handle has to end the call here. The ordinary functions call the same CreateKey with no
  // store at all, so a null one must not be passed on.
  if (!store) return error;
  return CreateKey(key, View(subKey), View(keyClass), access, result, disposition, std::move(store));
}

LONG RegCreateKeyTransactedA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                             LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition, HANDLE transaction,
                             void* extended) {
  // Checked before the conversion: Wide turns null into an empty string, and the W form could then
  // no longer refuse it.
  if (!subKey) return ERROR_INVALID_PARAMETER;
  // Not const, because the W form takes the class as a writable LPWSTR. Both strings are locals so
  // that their memory lasts through the call.
  std::u16string wideClass = Wide(keyClass);
  const std::u16string wideKey = Wide(subKey);
  return RegCreateKeyTransactedW(key, wideKey.c_str(), reserved, keyClass ? wideClass.data() : nullptr, options, access,
                                 security, result, disposition, transaction, extended);
}

LONG RegOpenKeyTransactedW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result, HANDLE transaction, void*) {
  LONG error = ERROR_SUCCESS;
  auto store = TransactionOf(transaction, &error);
  if (!store) return error;
  return OpenKey(key, View(subKey), access, result, std::move(store));
}

LONG RegOpenKeyTransactedA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result, HANDLE transaction,
                           void* extended) {
  const std::u16string wideKey = Wide(subKey);
  // Null is passed on as null and not refused: a null or empty subkey is valid here and opens a
  // new handle to the key itself.
  return RegOpenKeyTransactedW(key, subKey ? wideKey.c_str() : nullptr, options, access, result, transaction, extended);
}

LONG RegDeleteKeyTransactedW(HKEY key, LPCWSTR subKey, REGSAM, DWORD, HANDLE transaction, void*) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  auto store = TransactionOf(transaction, &error);
  if (!store) return error;
  return RemoveKey(key, View(subKey), std::move(store));
}

LONG RegDeleteKeyTransactedA(HKEY key, LPCSTR subKey, REGSAM access, DWORD reserved, HANDLE transaction,
                             void* extended) {
  // As in the create form, null must be caught before Wide makes it an empty name.
  if (!subKey) return ERROR_INVALID_PARAMETER;
  const std::u16string wideKey = Wide(subKey);
  return RegDeleteKeyTransactedW(key, wideKey.c_str(), access, reserved, transaction, extended);
}
