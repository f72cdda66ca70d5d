// CDispatcherWnd: the hidden window's class, creation and messages.
#include "dispatcher/CDispatcherWnd.h"

#include "dispatcher/CJobQueue.h"
#include "platform/base/error.h"
#include "platform/user/cursor.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/published_windows.h"
#include "platform/user/shutdown.h"
#include "platform/user/system_parameters.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/system/CTerminalServices.h"
#include "support/system/ErrorReporter.h"

namespace {

// The one main window of the process, for the class's procedure (set
// before creation, so that WM_CREATE reaches it).
CDispatcherWnd* mainWindow = nullptr;

}  // namespace

// Runs the window through which job records and timers reach the job queue. Create registers the
// class, makes and publishes the window, and only then gives its handle to the queue; WindowProc
// finds the object through the file's one pointer and passes messages to OnMessage. However the
// window is destroyed, WM_DESTROY does the detaching: it takes the handle from the queue, clears
// both pointers and posts the quit message.
CDispatcherWnd::CDispatcherWnd(CJobQueue& queue, CTerminalServices& services) : queue_(queue), services_(services) {}

CDispatcherWnd::~CDispatcherWnd() { Destroy(); }

UINT CDispatcherWnd::NoShutdownMessage() {
  static const UINT message = RegisterWindowMessageA("VQM_WM_NOSHUTDOWN");
  return message;
}

bool CDispatcherWnd::Create(HINSTANCE instance, LPCSTR title, LPCSTR* failedCall) {
  static bool registered = false;
  // The flag outlives the object, so a second Create skips the registration, while a failed one
  // leaves it false and can be tried again.
  if (!registered) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A system colour stands in for a brush handle only when raised by 1, which keeps colour index
    // 0 distinct from a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = DispatcherObjectNames.DispWndClass;
    registered = RegisterClassA(&windowClass) != 0;
    if (!registered) {
      *failedCall = "RegisterClass";
      return false;
    }
  }
  mainWindow = this;
  window_ = CreateWindowExA(0, DispatcherObjectNames.DispWndClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!window_) {
    mainWindow = nullptr;
    *failedCall = "CreateWindowEx";
    return false;
  }
  if (!platform::PublishWindow(window_)) {
    // Read before Destroy, whose window calls may replace the last error; it is put back as the
    // final step for the caller.
    const DWORD error = GetLastError();
    Destroy();
    mainWindow = nullptr;
    *failedCall = "PublishWindow";
    SetLastError(error);
    return false;
  }
  queue_.SetWindow(window_);
  return true;
}

void CDispatcherWnd::Destroy() {
  // The handle may be stale, hence the IsWindow test. DestroyWindow runs WM_DESTROY before it
  // returns, so window_ is usually null already at the next line.
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  window_ = nullptr;
}

LRESULT CALLBACK CDispatcherWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (mainWindow) {
    // Messages arrive before CreateWindowExA has returned the handle. Taking it from the first of
    // them lets OnCreate set its timers on a real window.
    if (!mainWindow->window_) mainWindow->window_ = window;
    if (mainWindow->window_ == window) return mainWindow->OnMessage(message, wParam, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CDispatcherWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA:
      return queue_.OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_QUERYENDSESSION:
      // The default procedure is asked first, and its own refusal goes out through the last
      // return. The notice is posted, not shown here, so that the system gets its answer without
      // waiting for the user to close a warning.
      if (DefWindowProcA(window_, message, wParam, lParam) && queue_.AnyHandlerActive()) {
        PostMessageA(window_, NoShutdownMessage(), 0, 0);
        return 0;
      }
      return DefWindowProcA(window_, message, wParam, lParam);
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_DESTROY:
      queue_.SetWindow(nullptr);
      window_ = nullptr;
      mainWindow = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  // Registered message numbers are known only at run time, so they cannot be case labels in the
  // switch above.
  if (message == DeleteHandlerMessage()) {
    queue_.OnDeleteHandlerMessage(wParam);
    return 1;
  }
  if (message == NoShutdownMessage()) {
    ShowWarningById(kStrSessionEndRefused, {ProductInfo.AppTitle});
    return 1;
  }
  return DefWindowProcA(window_, message, wParam, lParam);
}

void CDispatcherWnd::OnCreate() {
  SetTimer(window_, kAbandonedJobsTimer, kSenderCheckInterval, nullptr);
  char program[MAX_PATH] = {};
  if (!services_.IsLoaded() || services_.GetInitialProgram(program) <= 0) return;
  for (const char* c = program; *c; ++c) {
    // Quotes are dropped wherever they stand, so "C:\Apps\a.exe" in quotes is kept as the bare
    // path that the timer's process check is given.
    if (*c != '"') initialProgram_ += *c;
  }
  // The new time-out travels in the pointer argument itself, so nullptr means 0 milliseconds here,
  // not a missing buffer.
  if (ProductInfo.NtLevel >= 2)
    SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  SetTimer(window_, kProgramCheckTimer, kProgramCheckInterval, nullptr);
}

void CDispatcherWnd::OnTimer(UINT_PTR id) {
  if (id == kPendingJobsTimer) {
    queue_.OnPendingTimer();
  } else if (id == kHandlerLibraryTimer) {
    queue_.OnHandlerLibraryTimer();
  } else if (id == kAbandonedJobsTimer) {
    (void)queue_.EndAbandonedJobs(true);
  } else if (id == kProgramCheckTimer) {
    // Either condition leaves the timer running, so the end of the program is noticed at a later
    // tick, up to 5 seconds afterwards.
    if (queue_.AnyHandlerActive() || services_.IsUserProcessRunning(initialProgram_.c_str())) return;
    KillTimer(window_, kProgramCheckTimer);
    DestroyWindow(window_);
  }
}
