// Kernel objects and the process's handle table.
//
// Every HANDLE the kernel stand-in gives out (files, find handles, file
// mappings, events, mutexes, threads, processes, pipes ...) names an entry of
// one process-wide table that holds a reference to a KernelObject. Handle
// values are small multiples of four, as on Windows, so a stale or made-up
// handle is recognised and refused with ERROR_INVALID_HANDLE instead of being
// followed as a pointer. The table is thread-safe.
//
// An object lives while a handle or a caller holds it; what Windows ties to
// the handles themselves (a name of a synchronisation object that goes with
// its last handle) is done in KernelObject::LastHandleClosed, which runs once
// the object's last handle is closed, whoever still holds the object.
#pragma once

#include <atomic>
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
// with ERROR_INVALID_HANDLE, and so does a handle protected from closing
// (HANDLE_FLAG_PROTECT_FROM_CLOSE), which stays open.
BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
// The pseudo handles (HANDLE)-1 and (HANDLE)-2.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
// Within this process only: both process handles must be
// GetCurrentProcess() (a handle to a process gives ERROR_NOT_SUPPORTED,
// anything else ERROR_INVALID_HANDLE). The duplicate names the same object,
// with the same access (`access` is ignored), and carries HANDLE_FLAG_INHERIT
// when `inherit` is TRUE; `target` may be null to drop it. The duplicate of
// a pseudo handle is a real handle to the calling thread or to this process,
// which other threads may use and wait for. DUPLICATE_CLOSE_SOURCE closes the
// source even when the duplication fails (a protected source stays open).
[[nodiscard]] BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                                   DWORD access, BOOL inherit, DWORD options);

// The flags of a handle (not of its object): HANDLE_FLAG_INHERIT, which is
// kept and reported but gives nothing to a child process, since children
// here never share this process's handle table (processes.h); and
// HANDLE_FLAG_PROTECT_FROM_CLOSE. A new handle has neither. Both functions
// fail with ERROR_INVALID_HANDLE for a handle that is not open, the pseudo
// handles included. GetHandleInformation fails with ERROR_INVALID_PARAMETER
// for a null `flags`; SetHandleInformation changes the flags of `mask` to
// their value in `flags`, other bits being ignored.
#define HANDLE_FLAG_INHERIT 0x00000001
#define HANDLE_FLAG_PROTECT_FROM_CLOSE 0x00000002
BOOL GetHandleInformation(HANDLE handle, LPDWORD flags);
BOOL SetHandleInformation(HANDLE handle, DWORD mask, DWORD flags);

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
  Token,
  Snapshot,
  Printer,
  Transaction
};

class KernelObject {
 public:
  explicit KernelObject(ObjectKind kind) : kind_(kind) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  ObjectKind Kind() const { return kind_; }
  // Whether the object derives from Waitable (platform/kernel/sync/waitable.h).
  bool IsWaitable() const { return waitable_; }

 protected:
  KernelObject(ObjectKind kind, bool waitable) : kind_(kind), waitable_(waitable) {}
  // Runs once, outside the table's lock, when the last handle to the object
  // is closed; the object may still be in use by a call in progress.
  virtual void LastHandleClosed() {}
  // The number of open handles to the object.
  size_t HandleCount() const { return handles_.load(std::memory_order_acquire); }

 private:
  friend struct HandleCounts;
  ObjectKind kind_;
  bool waitable_ = false;
  std::atomic<size_t> handles_{0};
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

// The object behind an open handle of any kind, or null with
// ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> LookupAnyHandle(HANDLE handle);

namespace detail {
// The calling thread's cache of LookupHandleFast: the last objects it looked
// up, each with its handle, the generation its slot had then, and where that
// slot's generation lives (slots never move). Plain data in the
// initial-exec TLS model, so that the inline lookup reads it without a call;
// the references that keep the objects alive are held beside it.
struct FastHandle {
  HANDLE handle;
  uint64_t generation;
  const std::atomic<uint64_t>* slotGeneration;
  KernelObject* object;
};
constexpr size_t kFastHandles = 8;
extern constinit __attribute__((tls_model("initial-exec"))) thread_local FastHandle fastHandles[kFastHandles];
KernelObject* LookupHandleSlow(HANDLE handle);
}  // namespace detail

// The fast form for the calls that run thousands of times a second (setting
// an event, taking and releasing a mutex): the object behind an open handle
// of any kind, or null with ERROR_INVALID_HANDLE, without taking the table's
// lock. The calling thread keeps a small cache of the objects it used last;
// the pointer stays valid until the thread's next call of this function, so
// it must not be kept. Whether the handle is still open is checked on every
// call.
inline KernelObject* LookupHandleFast(HANDLE handle) {
  const detail::FastHandle& entry =
      detail::fastHandles[(reinterpret_cast<uintptr_t>(handle) / 4 - 1) % detail::kFastHandles];
  if (entry.handle == handle && handle && entry.generation == entry.slotGeneration->load(std::memory_order_acquire)) {
    return entry.object;
  }
  return detail::LookupHandleSlow(handle);
}

// Number of open handles, for tests that check nothing leaks.
size_t OpenHandleCount();

}  // namespace platform
