// Registry transactions: several changes of the registry made as one.
//
// CreateTransaction gives a handle (closed with CloseHandle). A key opened
// or created with RegOpenKeyTransacted / RegCreateKeyTransacted belongs to
// the transaction, and so does every key opened or created below it with
// the ordinary functions; every change made through such keys (values set
// or deleted, keys created or deleted) is seen by nobody else, in this
// process or another, until CommitTransaction makes all of them visible at
// once. RollbackTransaction, closing the last handle of a transaction that
// was not committed, or a process that dies before the commit, leaves the
// registry as it was before the transaction.
//
// While a transaction is open it holds the machine's registry for writing:
// every other writer (in any process, also this thread through a key of no
// transaction) waits until it ends, at most 30 seconds, and then fails with
// ERROR_BUSY. Readers outside it see the state before it. Keep transactions
// short. After the end of its transaction a key's calls fail with
// ERROR_TRANSACTION_NOT_ACTIVE.
//
// The options, isolation, time-out and description of CreateTransaction are
// accepted and ignored; so are the mini-version and extended parameters of
// the key functions. Any thread may use a transaction.
#pragma once

#include "platform/base/types.h"
#include "platform/registry/registry.h"

// INVALID_HANDLE_VALUE with the last error set when the transaction cannot
// start (ERROR_BUSY when another holds the registry for 30 seconds).
[[nodiscard]] HANDLE CreateTransaction(LPSECURITY_ATTRIBUTES security, void* uow, DWORD options, DWORD isolationLevel,
                                       DWORD isolationFlags, DWORD timeout, LPWSTR description);
// FALSE with the last error: ERROR_INVALID_HANDLE, ERROR_TRANSACTION_NOT_ACTIVE
// when it has ended already, or the database's error (everything is then
// rolled back).
BOOL CommitTransaction(HANDLE transaction);
BOOL RollbackTransaction(HANDLE transaction);

[[nodiscard]] LONG RegCreateKeyTransactedA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                           REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                           LPDWORD disposition, HANDLE transaction, void* extended);
[[nodiscard]] LONG RegCreateKeyTransactedW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                           REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                                           LPDWORD disposition, HANDLE transaction, void* extended);
// A null or empty subkey opens a new handle to `key` in the transaction.
[[nodiscard]] LONG RegOpenKeyTransactedA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result,
                                         HANDLE transaction, void* extended);
[[nodiscard]] LONG RegOpenKeyTransactedW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result,
                                         HANDLE transaction, void* extended);
[[nodiscard]] LONG RegDeleteKeyTransactedA(HKEY key, LPCSTR subKey, REGSAM access, DWORD reserved, HANDLE transaction,
                                           void* extended);
[[nodiscard]] LONG RegDeleteKeyTransactedW(HKEY key, LPCWSTR subKey, REGSAM access, DWORD reserved, HANDLE transaction,
                                           void* extended);

[[nodiscard]] inline LONG RegOpenKeyTransacted(HKEY k, LPCSTR s, DWORD o, REGSAM a, PHKEY r, HANDLE t, void* e) {
  return RegOpenKeyTransactedA(k, s, o, a, r, t, e);
}
[[nodiscard]] inline LONG RegOpenKeyTransacted(HKEY k, LPCWSTR s, DWORD o, REGSAM a, PHKEY r, HANDLE t, void* e) {
  return RegOpenKeyTransactedW(k, s, o, a, r, t, e);
}
[[nodiscard]] inline LONG RegCreateKeyTransacted(HKEY k, LPCSTR s, DWORD rs, LPSTR c, DWORD o, REGSAM a,
                                                 LPSECURITY_ATTRIBUTES sa, PHKEY r, LPDWORD d, HANDLE t, void* e) {
  return RegCreateKeyTransactedA(k, s, rs, c, o, a, sa, r, d, t, e);
}
[[nodiscard]] inline LONG RegCreateKeyTransacted(HKEY k, LPCWSTR s, DWORD rs, LPWSTR c, DWORD o, REGSAM a,
                                                 LPSECURITY_ATTRIBUTES sa, PHKEY r, LPDWORD d, HANDLE t, void* e) {
  return RegCreateKeyTransactedW(k, s, rs, c, o, a, sa, r, d, t, e);
}
[[nodiscard]] inline LONG RegDeleteKeyTransacted(HKEY k, LPCSTR s, REGSAM a, DWORD r, HANDLE t, void* e) {
  return RegDeleteKeyTransactedA(k, s, a, r, t, e);
}
[[nodiscard]] inline LONG RegDeleteKeyTransacted(HKEY k, LPCWSTR s, REGSAM a, DWORD r, HANDLE t, void* e) {
  return RegDeleteKeyTransactedW(k, s, a, r, t, e);
}
