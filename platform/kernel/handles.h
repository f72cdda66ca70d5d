// Kernel objects and the process's handle table.
//
// Every HANDLE the kernel stand-in gives out (files, find handles, file
// mappings, events, mutexes, threads, processes, pipes ...) names an entry of
// one process-wide table that holds a reference to a KernelObject. Handle
// values are small multiples of four, as on Windows, so a stale or made-up
// handle is recognised and refused with ERROR_INVALID_HANDLE instead of being
// followed as a pointer. The table is thread-safe.
#pragma once

#include <memory>

#include "platform/base/types.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Closing the pseudo handles of GetCurrentProcess and GetCurrentThread does
// nothing and succeeds, as on Windows; a null, closed or made-up handle fails
// with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
// The pseudo handles (HANDLE)-1 and (HANDLE)-2.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
// Within this process only: both process handles must be
// GetCurrentProcess() (a handle to a process gives ERROR_NOT_SUPPORTED,
// anything else ERROR_INVALID_HANDLE). The
// duplicate names the same object, with the same access (`access` is
// ignored); `target` may be null to drop it. DUPLICATE_CLOSE_SOURCE closes the
// source even when the duplication fails. Pseudo handles cannot be duplicated
// yet (ERROR_NOT_SUPPORTED): that needs the thread and process objects.
[[nodiscard]] BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                                   DWORD access, BOOL inherit, DWORD options);

namespace platform {

enum class ObjectKind {
  File,
  Find,
  FileMapping,
  Event,
  Mutex,
  Semaphore,
  Thread,
  Process,
  Pipe,
  ChangeNotification,
  Token
};

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  ObjectKind Kind() const { return kind_; }

 private:
  ObjectKind kind_;
};

// Enters an object into the table; the table keeps a reference until the
// handle is closed. Returns null (with ERROR_TOO_MANY_OPEN_FILES) when full.
[[nodiscard]] HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle when it is open and of the given kind, else
// null with ERROR_INVALID_HANDLE set. The reference keeps the object alive
// while the caller uses it, even if another thread closes the handle.
[[nodiscard]] std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, ObjectKind kind);

template <class T>
[[nodiscard]] std::shared_ptr<T> LookupHandleAs(HANDLE handle, ObjectKind kind) {
  return std::static_pointer_cast<T>(LookupHandle(handle, kind));
}

// Number of open handles, for tests that check nothing leaks.
size_t OpenHandleCount();

}  // namespace platform
