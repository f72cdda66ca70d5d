// Waiting: WaitForSingleObject, WaitForMultipleObjects,
// MsgWaitForMultipleObjects and SignalObjectAndWait, on events, mutexes, semaphores, threads and
// processes (the pseudo handles of GetCurrentThread and GetCurrentProcess
// name the caller's thread and process, which never end during the wait).
//
// A satisfied wait takes what Windows takes: a mutex's ownership, one count
// of a semaphore, the signal of an auto-reset event. A wait for any object
// returns WAIT_OBJECT_0 + the index of the first signalled one (the lowest
// index when several are), or WAIT_ABANDONED_0 + index for a mutex whose
// owner ended without releasing it (the caller owns it now). A wait for all
// returns when every object is signalled at once, then takes them all:
// WAIT_OBJECT_0, or WAIT_ABANDONED_0 + the index of an abandoned mutex among
// them; the objects are taken one after another, and what was taken is given
// back when another one turns out taken meanwhile, so another waiter may see
// an object taken for that instant. A handle may appear twice only in a wait
// for any one.
//
// MsgWaitForMultipleObjects also returns WAIT_OBJECT_0 + count when input of
// a kind in its wake mask (QS_ values, thread_input.h) has arrived in the
// calling thread's message queue since the thread last looked at the queue.
//
// Time-outs are in milliseconds, INFINITE for none; a time-out passes as
// WAIT_TIMEOUT. With the test clock on (platform/base/clock.h), a wait with a
// time-out that is not satisfied at once does not block: it moves the test
// clock on by the time-out and returns WAIT_TIMEOUT, as Sleep does. A wait
// with no time-out blocks as always.
//
// Failure: WAIT_FAILED with the last error set: ERROR_INVALID_HANDLE for a
// handle that is not waitable, ERROR_INVALID_PARAMETER for a count of 0 or
// above MAXIMUM_WAIT_OBJECTS, a null array, or a handle twice in a wait for
// all. Any thread may wait.
#pragma once

#include "platform/base/clock.h"
#include "platform/base/types.h"
#include "platform/kernel/thread_input.h"

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_IO_COMPLETION 0x000000C0L
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// At most MAXIMUM_WAIT_OBJECTS - 1 handles; `count` may be 0 (a wait for
// input alone), and `handles` then null. With `waitAll` the wait returns when
// every object is signalled and input has arrived.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);

// Signals `toSignal` (an event as SetEvent does, a mutex as ReleaseMutex, a
// semaphore as ReleaseSemaphore by one) and waits for `toWaitFor` as
// WaitForSingleObject does, as one operation: the thread counts as waiting
// before the signal goes out, so that a PulseEvent set off by the signal
// releases it. WAIT_FAILED, with nothing signalled, when `toWaitFor` cannot
// be waited for; WAIT_FAILED with the signal's error (ERROR_NOT_OWNER,
// ERROR_TOO_MANY_POSTS) when the signal fails, and ERROR_INVALID_HANDLE for
// an object of another kind. `alertable` is accepted: no asynchronous
// procedure calls are queued here, so WAIT_IO_COMPLETION never comes.
DWORD SignalObjectAndWait(HANDLE toSignal, HANDLE toWaitFor, DWORD milliseconds, BOOL alertable);
