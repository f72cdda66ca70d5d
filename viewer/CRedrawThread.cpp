/*
 * Turns paint requests into drawing passes on a worker thread, one at a time. A request takes over
 * the window's update region and either starts a pass with it or, while an earlier pass is
 * unfinished, adds it to the collected region. The worker draws from its own copy of the pending
 * region and posts a message as it exits; the handler of that message makes the collected region
 * the next pass. The idle event stays reset from just before a start until that handler has run,
 * which keeps two passes from overlapping.
 */
#include "viewer/CRedrawThread.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/drawing.h"
#include "platform/gdi/regions.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "platform/user/messages.h"
#include "platform/user/painting.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "viewer/CPageView.h"

UINT RedrawDoneMessage() {
  static const UINT message = RegisterWindowMessageA("VQ_BkRedrawDone");
  return message;
}

CRedrawThread::CRedrawThread(CPageView* view)
    : view_(view),
      pending_(CreateRectRgn(0, 0, 0, 0)),
      collected_(CreateRectRgn(0, 0, 0, 0)),
      idle_(CreateEventA(nullptr, TRUE, TRUE, nullptr)) {}

CRedrawThread::~CRedrawThread() { Stop(FALSE); }

// The event is manual-reset, so this zero-time wait reads its state without clearing it.
bool CRedrawThread::IsIdle() const { return WaitForSingleObject(idle_.get(), 0) == WAIT_OBJECT_0; }

void CRedrawThread::Invalidate() {
  HWND window = view_->GetSafeHwnd();
  const bool idle = IsIdle();
  OwnedRegion update(CreateRectRgn(0, 0, 0, 0));
  // Covers both an empty update region and a failed call, since ERROR is 0 and NULLREGION is 1.
  if (GetUpdateRgn(window, update.get(), FALSE) <= NULLREGION) {
    ValidateRect(window, nullptr);
    return;
  }
  ValidateRgn(window, update.get());
  // A thread that has ended still counts as busy until OnDone has run, because the event is still
  // reset then.
  if (IsRunning() || !idle) {
    collectedEmpty_ = CombineRgn(collected_.get(), collected_.get(), update.get(), RGN_OR) == NULLREGION ? 1 : 0;
    return;
  }
  ResetEvent(idle_.get());
  {
    std::lock_guard<std::mutex> hold(lock_);
    CombineRgn(pending_.get(), update.get(), nullptr, RGN_COPY);
  }
  // Without a thread no completion message would come to set the event, and every later request
  // would only be collected.
  if (!Start(0, THREAD_PRIORITY_NORMAL)) SetEvent(idle_.get());
}

void CRedrawThread::OnDone(bool stopping) {
  HWND window = view_->GetSafeHwnd();
  // The message is posted from OnExit, so the thread may still be finishing when it arrives; it
  // must have ended before Start is called again.
  WaitForEnd(FALSE);
  SetEvent(idle_.get());
  if (framePending_) {
    framePending_ = 0;
    DefWindowProcA(window, WM_NCPAINT, 1, 0);
  }
  if (collectedEmpty_) return;
  if (stopping) {
    // The view is about to change what it shows: no pass may start from
    // under it. What was collected is painted once it has changed.
    RECT box{};
    // Only the bounding box is handed back, so two distant strips also repaint what lies between
    // them.
    if (GetRgnBox(collected_.get(), &box) != NULLREGION) InvalidateRect(window, &box, FALSE);
  } else {
    ResetEvent(idle_.get());
    {
      std::lock_guard<std::mutex> hold(lock_);
      CombineRgn(pending_.get(), collected_.get(), nullptr, RGN_COPY);
    }
    if (!Start(0, THREAD_PRIORITY_NORMAL)) SetEvent(idle_.get());
  }
  // Emptied only after either branch has taken what it needs from it.
  SetRectRgn(collected_.get(), 0, 0, 0, 0);
  collectedEmpty_ = 1;
}

int CRedrawThread::Run() {
  HWND window = view_->GetSafeHwnd();
  HDC dc = GetDC(window);
  if (!dc) return 0;
  OwnedRegion clip(CreateRectRgn(0, 0, 0, 0));
  {
    // The lock is held for the copy alone, not for the drawing, so the window's thread never waits
    // for a slow page here.
    std::lock_guard<std::mutex> hold(lock_);
    CombineRgn(clip.get(), pending_.get(), nullptr, RGN_COPY);
  }
  SelectClipRgn(dc, clip.get());
  RECT client{};
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  view_->DrawSheet(dc, clip.get(), this);
  ReleaseDC(window, dc);
  return 0;
}

UINT CRedrawThread::OnExit() {
  HWND window = view_->GetSafeHwnd();
  // Posting returns at once; the window's thread may itself be waiting for this thread to end.
  if (window && IsWindow(window)) PostMessageA(window, RedrawDoneMessage(), 0, 0);
  return CWorkerThread::OnExit();
}
