// Critical sections: InitializeCriticalSection(AndSpinCount),
// EnterCriticalSection, TryEnterCriticalSection, LeaveCriticalSection and
// DeleteCriticalSection.
//
// A critical section is a lock of one process's threads, owned by a thread
// and recursive. It lives in the caller's CRITICAL_SECTION (no memory is
// allocated): LockCount is the lock word (0 free, 1 held, 2 held with
// sleepers), OwningThread the owner's thread id, RecursionCount its count.
// Leaving a section the calling thread does not own is a caller's bug and is
// ignored. Unlike a mutex, a section owned by a thread that ends stays owned.
#pragma once

#include "platform/base/types.h"

struct CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
// The spin count is kept and not used: sleepers wait in the kernel at once.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
// Non-zero when the section was entered.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
