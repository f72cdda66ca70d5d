// CRedrawThread: draws the page view's sheet on a worker thread, so that
// the window stays responsive while a slow page plays.
//
// A paint request validates the window's update region at once and hands
// it to a pass on the worker, which clips a window DC to it, clears it to
// the window's background and draws the sheet. Regions invalidated while a
// pass is under way (or finished but its completion not yet handled) are
// merged and drawn by one following pass. The completion is posted to the
// view's window as the registered message "VQ_BkRedrawDone"; a non-client
// paint that came meanwhile is done then. A stop request ends the reader's
// playback at its next record.
//
// Threads: Invalidate, OnDone, RequestFrame and the base's Start, Stop and
// WaitForEnd on the window's thread; Run and OnExit on the worker. The lock
// guards the pending region only; the collected region and the flags
// belong to the window's thread.
#pragma once

#include <mutex>

#include "platform/base/types.h"
#include "support/gdi/OwnedGdi.h"
#include "support/system/CWorkerThread.h"
#include "support/system/OwnedHandles.h"

class CPageView;

// The number of the registered message "VQ_BkRedrawDone".
UINT RedrawDoneMessage();

class CRedrawThread : public CWorkerThread {
 public:
  explicit CRedrawThread(CPageView* view);
  // Stops a running pass before the members it uses go.
  ~CRedrawThread() override;

  // In place of WM_PAINT processing.
  void Invalidate();
  // The handler of the completion message: waits for the thread's end,
  // marks the thread idle, repaints a frame asked for meanwhile, and starts
  // the pass for what was collected; while the view is stopping the
  // collected region goes back to the window's update region instead.
  void OnDone(bool stopping);
  void RequestFrame() { framePending_ = 1; }
  // No pass scheduled, running or unacknowledged.
  bool IsIdle() const;

  int Run() override;
  UINT OnExit() override;

 private:
  CPageView* view_;
  OwnedRegion pending_;
  OwnedRegion collected_;
  int collectedEmpty_ = 1;
  int framePending_ = 0;
  OwnedHandle idle_;
  std::mutex lock_;
};
