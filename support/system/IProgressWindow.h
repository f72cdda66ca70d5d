// What the library's waits, copies and codecs ask of their progress window.
//
// The progress window itself (CProgressWnd) is a window of the window
// system; the waits (CSharedMemory::WaitMutex, WaitWithProgress), the copy
// of files (File::CopyFromHandle) and the codecs reach it only through this
// interface, so that they run, and are tested, with a window or without
// one. A null IProgressWindow* means no window: the wait
// then dispatches all of the calling thread's pending messages instead.
//
// A window is used on the thread that made it, which is the waiting thread.
#pragma once

#include "platform/base/types.h"

class IProgressWindow {
 public:
  virtual ~IProgressWindow() = default;

  // Shows or hides the window, then pumps its messages.
  virtual void Show(BOOL show) = 0;
  // The bar's range and position; SetPos also shows the window.
  virtual void SetRange(int low, int high) = 0;
  virtual void SetPos(int position) = 0;
  // A bar counted in steps: range and step, the position at `low`; then
  // each StepIt moves it one step on and shows the window.
  virtual void SetRangeStep(int low, int high, int step) = 0;
  virtual void StepIt() = 0;
  // Dispatches the window's pending messages: 1 to go on, 0 once the user
  // cancelled or a WM_QUIT was met (it stays posted for the thread's loop).
  virtual int PumpMessages() = 0;
};

// The pump of a wait: the window's, or without one the thread's pending
// messages (DispatchPendingMessages with no window); 1 to go on, 0 to stop.
int PumpProgress(IProgressWindow* window);
