// CDispatcherApp: the program's objects, main loop and exit.
#include "dispatcher/CDispatcherApp.h"

#include "dispatcher/CDispatcherPipeServer.h"
#include "dispatcher/CDispatcherWnd.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/shell/com.h"
#include "platform/user/message_queue.h"
#include "platform/user/show_commands.h"
#include "platform/user/window.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/startup/ProductStartup.h"
#include "support/startup/ResourceLibrary.h"
#include "support/system/CTerminalServices.h"
#include "support/system/ErrorReporter.h"
#include "support/system/Processes.h"

// Sets up the process's shared kernel objects, lets the command line decide whether the process
// goes on, and then alternates between window messages, pending jobs and the kill event.
// InitInstance has to come first, because it creates the handles that StartUp takes and Run waits
// on. Run finishes through ExitInstance, which goes by the flags counted_, comInitialised_ and
// holdsDispatcher_, so that it gives back only what this process really obtained.
CDispatcherApp::CDispatcherApp(int argc, const char* const* argv) : commandLine_(true) {
  for (int i = 0; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full definitions.
CDispatcherApp::~CDispatcherApp() = default;

HWND CDispatcherApp::MainWindow() const { return window_ ? window_->GetSafeHwnd() : nullptr; }

BOOL CDispatcherApp::InitInstance() {
  // S_FALSE, meaning COM was already initialised on this thread, passes SUCCEEDED as well and
  // needs its own CoUninitialize too.
  comInitialised_ = SUCCEEDED(CoInitialize(nullptr));
  m_hInstance = GetModuleHandleA(nullptr);
  if (!InitProductInfo(m_hInstance)) return FALSE;
  const DispatcherObjectNameTable& names = DispatcherObjectNames;
  // FALSE asks for no ownership: creating or opening a mutex here does not take it, so StartUp and
  // Kill must still wait for it.
  machineMutex_.reset(CreateMutexA(nullptr, FALSE, names.DispMtxGlobalHouse));
  userMutex_.reset(CreateMutexA(nullptr, FALSE, names.DispMtxLocalHouse));
  dispatcherMutex_.reset(CreateMutexA(nullptr, FALSE, names.DispMtxLocalDisp));
  killEvent_.reset(CreateEventA(nullptr, TRUE, FALSE, names.DispEvtLocalKill));
  lastExitEvent_.reset(CreateEventA(nullptr, TRUE, FALSE, names.DispEvtGlobalLastExit));
  services_ = std::make_unique<CTerminalServices>();
  (void)services_->SetInstallMode(false);

  commandLine_ = CDispatcherCommandLineInfo(ProductInfo.NtLevel > 0);
  std::vector<const char*> argv;
  for (const std::string& argument : arguments_) argv.push_back(argument.c_str());
  commandLine_.ParseArguments(static_cast<int>(argv.size()), argv.data());

  if (ProcessCommandLine(commandLine_) && StartUp(commandLine_, *services_)) {
    if (commandLine_.m_bVerbose) ShowInfoById(kStrDispatcherStarted, {ProductInfo.DispatcherTitle});
    return TRUE;
  }
  if (window_) window_->Destroy();
  return FALSE;
}

int CDispatcherApp::Run() {
  if (!killEvent_) {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return ExitInstance();
  }
  bool idle = true;
  LONG idleCount = 0;
  for (;;) {
    MSG message;
    while (idle && !PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    bool quit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        break;
      }
      DispatchMessageA(&message);
      // Painting alone does not count as the user's input.
      if (message.message != WM_PAINT) {
        idle = true;
        idleCount = 0;
      }
    }
    if (quit) break;
    HANDLE kill = killEvent_.get();
    // The queue was emptied just above, which matters because this wait wakes only for input that
    // has arrived since the last peek. With one handle, WAIT_OBJECT_0 is the kill event and
    // WAIT_OBJECT_0 + 1 is message input.
    const DWORD woken = MsgWaitForMultipleObjects(1, &kill, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0 + 1) continue;
    if (woken == WAIT_OBJECT_0) {
      if (!MainWindow()) break;
      // Its destruction posts the quit message.
      window_->Destroy();
      continue;
    }
    ShowMessageById(kStrSystemCallFailed, {TEXT("MsgWaitForMultipleObjects"), GetLastErrorText()});
    break;
  }
  return ExitInstance();
}

// Compares the queue's size before and after one pass: 3 jobs falling to 1 gives TRUE, while 3
// staying 3, or 3 falling to 0, gives FALSE and lets Run block.
BOOL CDispatcherApp::OnIdle(LONG) {
  const size_t before = queue_.PendingJobs().size();
  if (before == 0) return FALSE;
  queue_.ProcessPendingJobs();
  const size_t after = queue_.PendingJobs().size();
  return after != 0 && after < before;
}

int CDispatcherApp::ExitInstance() {
  if (pipeServer_) pipeServer_->Shutdown();
  pipeServer_.reset();
  if (window_) window_->Destroy();
  if (dispatcherMutex_ && holdsDispatcher_) ReleaseMutex(dispatcherMutex_.get());
  holdsDispatcher_ = false;
  for (OwnedHandle* handle : {&machineMutex_, &userMutex_, &dispatcherMutex_, &killEvent_}) handle->reset();
  // Of two counted processes, the first to leave brings the count to 1 and stays quiet; the second
  // brings it to 0 and sets the event, which is why that handle outlives the others.
  if (counted_ && counter_.DecrementCounter() == 0 && lastExitEvent_) SetEvent(lastExitEvent_.get());
  counted_ = false;
  counter_.Close();
  lastExitEvent_.reset();
  FreeResourceLibrary();
  if (comInitialised_) CoUninitialize();
  comInitialised_ = false;
  return CWinApp::ExitInstance();
}
