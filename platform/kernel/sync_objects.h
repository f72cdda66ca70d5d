// Events, mutexes and semaphores: CreateEvent, OpenEvent, SetEvent,
// ResetEvent, PulseEvent; CreateMutex, OpenMutex, ReleaseMutex;
// CreateSemaphore, OpenSemaphore, ReleaseSemaphore. They are waited for with
// the functions of waits.h and closed with CloseHandle.
//
// Unnamed objects belong to this process. Named objects are shared by every
// process of the machine root that opens the name, with the namespaces and
// the lifetime of named_object.h: an object is gone when its last handle in
// any process is closed, also when that process was killed. Create of a
// name that exists returns a handle to that object and leaves
// ERROR_ALREADY_EXISTS as the last error (its other arguments, the initial
// ownership of a mutex included, are then ignored); a new object leaves
// ERROR_SUCCESS. A name taken by another kind of object gives
// ERROR_INVALID_HANDLE; Open of a name that does not exist gives
// ERROR_FILE_NOT_FOUND. Security attributes and access masks are accepted
// and not checked: every opener may do everything.
//
// Mutexes are owned by a thread and recursive: a thread that owns one may
// wait for it again, and releases it as often. A thread that ends while it
// owns a mutex abandons it, and so does a process that dies (killed, or
// ended with threads that own mutexes): the next wait that takes it returns
// WAIT_ABANDONED (it then owns it). A process is taken for dead when its id
// no longer names a running process.
//
// All functions may be called from any thread. Failure returns null (Create,
// Open) or FALSE with the last error set.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handles.h"

#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000
#endif
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x001F0003
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS 0x001F0003

#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298L
#endif

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
HANDLE OpenEventW(DWORD access, BOOL inherit, LPCWSTR name);
// A manual-reset event stays signalled until ResetEvent and satisfies every
// wait meanwhile; an auto-reset event satisfies one wait and is reset by it.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads that wait for the event at the moment of the call
// (all of them for a manual-reset event, one for an auto-reset event) and
// leaves it reset; with no thread waiting it only resets it. A thread counts
// as waiting once its wait function has started to sleep on the event, or
// from the moment SignalObjectAndWait (waits.h) signals its other object;
// a thread that starts to wait later is not released. A thread waiting for
// all of several objects is released only when the others are signalled as
// it wakes for the pulse.
BOOL PulseEvent(HANDLE event);

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
// ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// 0 <= initialCount <= maximumCount and maximumCount > 0, else
// ERROR_INVALID_PARAMETER.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
HANDLE OpenSemaphoreA(DWORD access, BOOL inherit, LPCSTR name);
HANDLE OpenSemaphoreW(DWORD access, BOOL inherit, LPCWSTR name);
// Adds `releaseCount` (> 0) to the count; ERROR_TOO_MANY_POSTS, with nothing
// added, when that would pass the maximum. `previousCount` may be null.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL m, BOOL i, LPCSTR n) { return CreateEventA(a, m, i, n); }
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL m, BOOL i, LPCWSTR n) { return CreateEventW(a, m, i, n); }
inline HANDLE OpenEvent(DWORD a, BOOL i, LPCSTR n) { return OpenEventA(a, i, n); }
inline HANDLE OpenEvent(DWORD a, BOOL i, LPCWSTR n) { return OpenEventW(a, i, n); }
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL o, LPCSTR n) { return CreateMutexA(a, o, n); }
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL o, LPCWSTR n) { return CreateMutexW(a, o, n); }
inline HANDLE OpenMutex(DWORD a, BOOL i, LPCSTR n) { return OpenMutexA(a, i, n); }
inline HANDLE OpenMutex(DWORD a, BOOL i, LPCWSTR n) { return OpenMutexW(a, i, n); }
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG i, LONG m, LPCSTR n) {
  return CreateSemaphoreA(a, i, m, n);
}
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG i, LONG m, LPCWSTR n) {
  return CreateSemaphoreW(a, i, m, n);
}
inline HANDLE OpenSemaphore(DWORD a, BOOL i, LPCSTR n) { return OpenSemaphoreA(a, i, n); }
inline HANDLE OpenSemaphore(DWORD a, BOOL i, LPCWSTR n) { return OpenSemaphoreW(a, i, n); }
// The common unnamed calls pass NULL, which fits both forms; they take the
// build's.
#ifdef UNICODE
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL m, BOOL i, std::nullptr_t) {
  return CreateEventW(a, m, i, nullptr);
}
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL o, std::nullptr_t) { return CreateMutexW(a, o, nullptr); }
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG i, LONG m, std::nullptr_t) {
  return CreateSemaphoreW(a, i, m, nullptr);
}
#else
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL m, BOOL i, std::nullptr_t) {
  return CreateEventA(a, m, i, nullptr);
}
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL o, std::nullptr_t) { return CreateMutexA(a, o, nullptr); }
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG i, LONG m, std::nullptr_t) {
  return CreateSemaphoreA(a, i, m, nullptr);
}
#endif
