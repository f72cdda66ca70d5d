// WaitWithProgress: a wait on handles that keeps the thread's messages (or
// its progress window's) moving.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/base/error.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "support/base/ProductInfo.h"
#include "support/system/IProgressWindow.h"
#include "support/system/Processes.h"

namespace {

// The index of the object a wait result names, or -1 for none.
int SignalledIndex(DWORD result, DWORD count) {
  if (result < WAIT_OBJECT_0 + count) return static_cast<int>(result - WAIT_OBJECT_0);
  if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count)
    return static_cast<int>(result - WAIT_ABANDONED_0);
  return -1;
}

int Clamped(DWORD milliseconds) { return static_cast<int>(std::min<DWORD>(milliseconds, INT_MAX)); }

// The objects a wait for all has taken so far: the mutexes among them are
// released when the wait fails (releasing anything else fails harmlessly).
class TakenObjects {
 public:
  void Add(HANDLE handle) { handles_[count_++] = handle; }
  void ReleaseMutexes() {
    const DWORD error = GetLastError();
    for (DWORD i = 0; i < count_; ++i) ReleaseMutex(handles_[i]);
    SetLastError(error);
  }

 private:
  HANDLE handles_[MAXIMUM_WAIT_OBJECTS];
  DWORD count_ = 0;
};

}  // namespace

int WaitWithProgress(const HANDLE* handles, int count, BOOL waitAll, DWORD timeout, IProgressWindow* window) {
  if (count <= 0) return 1;
  if (count >= MAXIMUM_WAIT_OBJECTS) return platform::Fail(ERROR_INVALID_PARAMETER);
  DWORD left = static_cast<DWORD>(count);
  // An abandoned mutex was taken by this wait as well.
  if (SignalledIndex(WaitForMultipleObjects(left, handles, waitAll, 0), left) >= 0) return 1;
  HANDLE pending[MAXIMUM_WAIT_OBJECTS];
  std::memcpy(pending, handles, left * sizeof(HANDLE));
  TakenObjects taken;
  const bool timed = timeout != INFINITE;
  if (window) {
    if (timed) window->SetRange(0, Clamped(timeout));
    window->Show(TRUE);
  }
  // Tick counts wrap after 49.7 days: only their differences are used.
  const DWORD start = GetTickCount();
  int satisfied = 0;
  while (PumpProgress(window)) {
    const DWORD elapsed = GetTickCount() - start;
    if (timed && window) window->SetPos(Clamped(elapsed));
    if (timed && elapsed >= timeout) break;
    const DWORD remaining = timed ? timeout - elapsed : INFINITE;
    // A shown bar moves on at least every step.
    const DWORD slice = timed && window ? std::min(remaining, kProgressStep) : remaining;
    const DWORD result = MsgWaitForMultipleObjects(left, pending, FALSE, slice, QS_ALLINPUT);
    const int index = SignalledIndex(result, left);
    if (index >= 0) {
      if (!waitAll || left == 1) {
        satisfied = 1;
        break;
      }
      taken.Add(pending[index]);
      std::memmove(pending + index, pending + index + 1, (left - index - 1) * sizeof(HANDLE));
      --left;
      continue;
    }
    if (result == WAIT_OBJECT_0 + left) continue;               // input: dispatch it
    if (result == WAIT_TIMEOUT && slice < remaining) continue;  // a step of the bar
    break;                                                      // the time-out, or a failed wait
  }
  if (!satisfied) taken.ReleaseMutexes();
  if (window) window->Show(FALSE);
  return satisfied;
}
