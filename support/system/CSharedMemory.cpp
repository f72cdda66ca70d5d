// CSharedMemory: the block, its mutex and the machine-wide counter.
#include "support/system/CSharedMemory.h"

#include <atomic>
#include <cstdlib>

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "support/system/ErrorReporter.h"
#include "support/system/IProgressWindow.h"

namespace {

// The failing system calls of the class in this process.
std::atomic<long> errorCount{0};
// Looks that may fail without a word, on this thread.
thread_local int quietDepth = 0;

class QuietScope {
 public:
  QuietScope() { ++quietDepth; }
  ~QuietScope() { --quietDepth; }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;
};

bool IsQuiet() { return quietDepth > 0 || errorCount.load() != 0; }

// Counts a failed call and shows the first of the process.
void ReportFailure(LPCTSTR call) {
  if (quietDepth > 0) return;
  const DWORD error = GetLastError();
  if (errorCount.fetch_add(1) == 0) ShowApiError(call);
  SetLastError(error);
}

bool StartsWith(LPCTSTR text, LPCTSTR prefix) { return _tcsncmp(text, prefix, _tcslen(prefix)) == 0; }

// The namespace prefix of a kernel-object name, empty for none.
LPCTSTR NamespaceOf(LPCTSTR name) {
  if (StartsWith(name, TEXT("Global\\"))) return TEXT("Global\\");
  if (StartsWith(name, TEXT("Local\\"))) return TEXT("Local\\");
  return TEXT("");
}

// The counter block's name in its mutex's namespace when it names none of
// its own; false when that does not fit `out` (MAX_PATH units).
bool CounterBlockName(LPCTSTR block, LPCTSTR mutexName, LPTSTR out) {
  if (!block || !mutexName) return false;
  LPCTSTR prefix = *NamespaceOf(block) ? TEXT("") : NamespaceOf(mutexName);
  if (_tcslen(prefix) + _tcslen(block) >= MAX_PATH) return false;
  _tcscpy(out, prefix);
  _tcscat(out, block);
  return true;
}

}  // namespace

CSharedMemory::CSharedMemory() { InitializeCriticalSection(&lock_); }

CSharedMemory::~CSharedMemory() {
  DeleteCriticalSection(&lock_);
  Close();
}

void CSharedMemory::Close() {
  mutex_.reset();
  CloseBlock();
}

void CSharedMemory::CloseBlock() {
  if (view_) UnmapViewOfFile(view_);
  mapping_.reset();
  name_.reset();
  view_ = nullptr;
}

bool CSharedMemory::MapBlock() {
  view_ = MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view_) return true;
  // The mapping stays for Close.
  ReportFailure(TEXT("MapViewOfFile"));
  return false;
}

bool CSharedMemory::KeepName(LPCTSTR name) {
  name_.reset(_tcsdup(name));
  if (name_ || IsQuiet()) return true;
  ShowInternalError(TEXT("_tcsdup failed"));
  return false;
}

int CSharedMemory::Create(LPCTSTR name, DWORD size) {
  CloseBlock();
  mapping_.reset(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name));
  if (!mapping_) {
    ReportFailure(TEXT("CreateFileMapping"));
    return 0;
  }
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!MapBlock() || !KeepName(name)) return 0;
  return existed ? 2 : 1;
}

int CSharedMemory::Open(LPCTSTR name) {
  CloseBlock();
  mapping_.reset(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name));
  if (!mapping_) {
    ReportFailure(TEXT("OpenFileMapping"));
    return 0;
  }
  return MapBlock() && KeepName(name) ? 1 : 0;
}

int CSharedMemory::CreateNamedMutex(LPCTSTR name, BOOL initialOwner) {
  // Closed first: a handle kept meanwhile would keep a mutex of the same
  // name alive, and the new one would seem to exist already.
  mutex_.reset();
  mutex_.reset(CreateMutex(nullptr, initialOwner, name));
  if (!mutex_) return 0;
  return GetLastError() == ERROR_ALREADY_EXISTS ? 2 : 1;
}

HANDLE CSharedMemory::OpenNamedMutex(LPCTSTR name) {
  mutex_.reset();
  mutex_.reset(OpenMutex(SYNCHRONIZE, FALSE, name));
  return mutex_.get();
}

int CSharedMemory::WaitMutex(IProgressWindow* progress, HANDLE abort, DWORD timeout) {
  if (!mutex_) return platform::Fail(ERROR_INVALID_HANDLE);
  // An abandoned mutex is owned now as well.
  const DWORD first = WaitForSingleObject(mutex_.get(), 0);
  if (first == WAIT_OBJECT_0 || first == WAIT_ABANDONED_0) return 1;
  const HANDLE handles[2] = {mutex_.get(), abort};
  const DWORD count = abort ? 2 : 1;
  if (progress) progress->Show(TRUE);
  const DWORD start = GetTickCount();
  int owned = 0;
  for (;;) {
    if (!PumpProgress(progress)) break;
    // Differences of tick counts stay right across the counter's wrap.
    const DWORD elapsed = GetTickCount() - start;
    if (timeout != INFINITE && elapsed >= timeout) {
      SetLastError(ERROR_TIMEOUT);
      break;
    }
    const DWORD wait = timeout == INFINITE ? INFINITE : timeout - elapsed;
    const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, wait, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) {
      owned = 1;
      break;
    }
    if (result == WAIT_OBJECT_0 + count) continue;  // messages: pump them
    if (abort && (result == WAIT_OBJECT_0 + 1 || result == WAIT_ABANDONED_0 + 1)) break;
    if (result == WAIT_TIMEOUT) {
      SetLastError(ERROR_TIMEOUT);
      break;
    }
    ReportFailure(TEXT("MsgWaitForMultipleObjects"));
    break;
  }
  if (progress) progress->Show(FALSE);
  return owned;
}

BOOL CSharedMemory::ReleaseNamedMutex() { return ReleaseMutex(mutex_.get()); }

void CSharedMemory::Lock() { EnterCriticalSection(&lock_); }

void CSharedMemory::Unlock() { LeaveCriticalSection(&lock_); }

LPVOID CSharedMemory::GetViewInto(LPVOID* out) const {
  if (out) *out = view_;
  return view_;
}

void CSharedMemory::ForgetCountedErrors() { errorCount.store(0); }

int CSharedMemory::IncrementCounter(LPCTSTR block, LPCTSTR mutexName) {
  TCHAR name[MAX_PATH];
  if (!CounterBlockName(block, mutexName, name)) return -1;
  if (!mutex_ && CreateNamedMutex(mutexName, TRUE) == 1) {
    // Every counted process keeps the mutex open: a new one means that none
    // is counted, whatever an old block still says.
    int count = -1;
    if (Create(name, sizeof(DWORD)) && view_) {
      *Count() = 1;
      count = 1;
    }
    (void)ReleaseNamedMutex();  // held since its creation above
    return count;
  }
  if (!mutex_ || !WaitMutex(nullptr, nullptr, kCounterWaitLimit)) return -1;
  // Opened only now: whoever made the mutex holds it until the block exists.
  if (!view_) static_cast<void>(Open(name));
  const int count = view_ ? static_cast<int>(++*Count()) : -1;
  (void)ReleaseNamedMutex();  // held since the wait above
  return count;
}

int CSharedMemory::GetCounter(LPCTSTR block, LPCTSTR mutexName) {
  TCHAR name[MAX_PATH];
  if (!CounterBlockName(block, mutexName, name)) return -1;
  if (!mutex_) {
    QuietScope quiet;
    if (!OpenNamedMutex(mutexName)) return -1;
  }
  if (!WaitMutex(nullptr, nullptr, kCounterWaitLimit)) return -1;
  if (!view_) {
    QuietScope quiet;
    static_cast<void>(Open(name));
  }
  const int count = view_ ? static_cast<int>(*Count()) : -1;
  (void)ReleaseNamedMutex();  // held since the wait above
  return count;
}

int CSharedMemory::DecrementCounter() {
  if (!mutex_ || !WaitMutex(nullptr, nullptr, kCounterWaitLimit)) return -1;
  int count = -1;
  if (view_) {
    // At 0 already (a count lost to a crash): taking one more would wrap to
    // a value that reads as -1, a failure, for every later process.
    if (*Count() > 0) --*Count();
    count = static_cast<int>(*Count());
  }
  (void)ReleaseNamedMutex();  // held since the wait above
  return count;
}
