// Threads: CreateThread, ExitThread, GetExitCodeThread, SuspendThread,
// ResumeThread, thread priorities and ids.
//
// A thread runs on a POSIX thread; its handle is signalled when it ends,
// after the mutexes it still owned were abandoned (sync_objects.h). Thread
// ids are the Linux thread ids, unique on the machine while the thread runs;
// process ids are the Linux ones.
//
// Suspension: Linux cannot stop another thread from outside, and nothing
// here needs it. A thread created with CREATE_SUSPENDED starts running its
// procedure only when ResumeThread has brought its suspend count to 0; a
// thread may suspend itself (SuspendThread of its own handle or of
// GetCurrentThread()), which waits until another thread resumes it. Suspending
// another running thread fails with ERROR_NOT_SUPPORTED.
//
// Priorities are kept per thread and applied as the thread's nice value
// (idle 19, lowest 10, below normal 5, normal 0, above normal -5, highest
// -10, time-critical -15) where the host allows it; a raise the host refuses
// is kept but has no effect.
//
// All functions may be called from any thread. Failure returns null, FALSE
// or (DWORD)-1 with the last error set.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handles.h"

#define WINAPI
#define CALLBACK
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259L
#define MAXIMUM_SUSPEND_COUNT 0x7F

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#ifndef ERROR_SIGNAL_REFUSED
#define ERROR_SIGNAL_REFUSED 156L
#endif

// `stackSize` 0 takes the default; other creation flags than those above
// give ERROR_INVALID_PARAMETER. `threadId` may be null.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Ends the calling thread with `exitCode`, unwinding its stack.
[[noreturn]] void ExitThread(DWORD exitCode);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Both return the suspend count before the call. ResumeThread of a thread
// whose count is 0 returns 0 and does nothing; SuspendThread past
// MAXIMUM_SUSPEND_COUNT fails with ERROR_SIGNAL_REFUSED.
DWORD SuspendThread(HANDLE thread);
DWORD ResumeThread(HANDLE thread);

// One of the THREAD_PRIORITY_ values, else ERROR_INVALID_PARAMETER.
BOOL SetThreadPriority(HANDLE thread, int priority);
// THREAD_PRIORITY_ERROR_RETURN on failure.
int GetThreadPriority(HANDLE thread);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// 0 on failure.
DWORD GetThreadId(HANDLE thread);
