// CDispatcherWnd: the dispatcher's hidden main window (class
// "VQX1_DispWndClass", never shown), published so that the senders of job
// records in other processes find it. Its procedure runs on the
// dispatcher's main thread:
// - WM_COPYDATA: a record for the job queue (CJobQueue::OnCopyData).
// - WM_CREATE: with a session initial program (a published application),
//   its path without quotes is kept, the foreground lock time-out is set to
//   0 (so that the viewer's window may come to the front; this stays in the
//   user's profile) and timer 1 checks every kProgramCheckInterval
//   milliseconds whether it still runs. Without one there is no timer 1: a
//   desktop session has no program whose end ends the dispatcher.
// - WM_TIMER: timer 0 the pending jobs; timer 1 destroys the window (which
//   ends the program) once no handler is active and no process of the
//   user runs the initial program; timer kAbandonedJobsTimer ends the
//   active jobs whose sender has gone (CJobQueue::EndAbandonedJobs), every
//   kSenderCheckInterval milliseconds; timer kHandlerLibraryTimer lets the
//   queue free its load of the handler library.
// - WM_QUERYENDSESSION: refused (0) while a handler is active, with
//   "VQM_WM_NOSHUTDOWN" posted to say why; else the default answer.
// - "VQM_WM_DELETEHANDLER": CJobQueue::OnDeleteHandlerMessage; result 1.
// - "VQM_WM_NOSHUTDOWN": warning kStrSessionEndRefused; result 1.
// - WM_DESTROY: posts the quit message.
// One main window per process; main thread only.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/user/window.h"

class CJobQueue;
class CTerminalServices;

constexpr UINT_PTR kProgramCheckTimer = 1;
constexpr UINT kProgramCheckInterval = 5000;
constexpr UINT_PTR kAbandonedJobsTimer = 2;

class CDispatcherWnd {
 public:
  // `queue` and `services` outlive the window.
  CDispatcherWnd(CJobQueue& queue, CTerminalServices& services);
  ~CDispatcherWnd();
  CDispatcherWnd(const CDispatcherWnd&) = delete;
  CDispatcherWnd& operator=(const CDispatcherWnd&) = delete;

  // Registers the class (once per process) and creates and publishes the
  // window with `title`: false on failure (nothing left), with the name of
  // the call that failed in *failedCall and its last error kept.
  [[nodiscard]] bool Create(HINSTANCE instance, LPCSTR title, LPCSTR* failedCall);
  // Destroys the window if it still exists.
  void Destroy();
  HWND GetSafeHwnd() const { return window_; }

  // The registered message "VQM_WM_NOSHUTDOWN".
  static UINT NoShutdownMessage();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCreate();
  void OnTimer(UINT_PTR id);

  CJobQueue& queue_;
  CTerminalServices& services_;
  HWND window_ = nullptr;
  std::string initialProgram_;
};
