// CDispatcherApp: the command line's actions, the start-up's housekeeping
// and the main window.
#include "dispatcher/CDispatcherApp.h"

#include "dispatcher/CDispatcherPipeServer.h"
#include "dispatcher/CDispatcherWnd.h"
#include "dispatcher/Housekeeping.h"
#include "platform/base/format.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/waits.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell_execute.h"
#include "platform/user/messagebox.h"
#include "platform/user/show_commands.h"
#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/ResourceStrings.h"
#include "support/protocol/DispatcherClient.h"
#include "support/protocol/DispatcherObjectNames.h"
#include "support/startup/install/CVqInstallation.h"
#include "support/system/CTerminalServices.h"
#include "support/system/ErrorReporter.h"
#include "support/system/Processes.h"
#include "support/system/files/UserFolders.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/SettingsStore.h"
#include "support/ui/ProgressWaits.h"

// Decides whether this process ends after a single errand or becomes the session's dispatcher.
// ProcessCommandLine runs first, and InitInstance calls StartUp only when it returns non-zero.
// StartUp takes whichever mutexes are free without waiting, does the housekeeping they allow, and
// reaches CreateMainWindow only while it holds the dispatcher mutex. Each mutex taken has to be
// released by the same thread; only the dispatcher mutex may stay held after StartUp, recorded in
// holdsDispatcher_ for ExitInstance.
bool CDispatcherApp::TryTake(HANDLE mutex) {
  if (!mutex) return false;
  const DWORD result = WaitForSingleObject(mutex, 0);
  // An abandoned mutex, whose owner ended without releasing it, still passes to this thread, so it
  // counts as taken and must be released like any other.
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void CDispatcherApp::ReleaseHeld(HANDLE mutex, bool* held) {
  if (*held) ReleaseMutex(mutex);
  *held = false;
}

int CDispatcherApp::ProcessCommandLine(const CDispatcherCommandLineInfo& commandLine) {
  if (commandLine.m_bSilent) MutableProductInfo().Silent = 1;
  if (!commandLine.m_strMessage.empty()) ShowMessageBox(commandLine.m_strMessage.c_str(), MB_OK | MB_ICONINFORMATION);
  if (commandLine.m_nKill == 1) return Kill();
  if (commandLine.m_bRestart) {
    CloseDispatcherWindows(kRestartWait);
    // A restart goes on to the normal start below only once the old dispatcher is gone; otherwise
    // this process gives up.
    if (WaitForDispatcher(0)) {
      ShowMessageById(kStrDispatcherStopFailed, {ProductInfo.DispatcherTitle});
      return 0;
    }
  }
  if (commandLine.m_nExplore == 1) {
    TCHAR folder[MAX_PATH] = {};
    if (GetJobsDir(folder) > 0) ShellExecuteA(nullptr, "explore", folder, nullptr, nullptr, SW_SHOWNORMAL);
    return 0;
  }
  HWND running = GetDispatcherWindow(0);
  if (!running) return 1;
  ForwardFilesToDispatcher(commandLine.m_files, running);
  if (commandLine.m_bVerbose) ShowInfoById(kStrDispatcherFilesHandedOver, {ProductInfo.DispatcherTitle});
  return 0;
}

int CDispatcherApp::Kill() {
  HANDLE both[2] = {userMutex_.get(), dispatcherMutex_.get()};
  if (!killEvent_ || !userMutex_ || !dispatcherMutex_) {
    ShowMessageById(kStrDispatcherStopFailed, {ProductInfo.DispatcherTitle});
    return 0;
  }
  // Both free at once: no dispatcher runs in this session.
  const DWORD tried = WaitForMultipleObjects(2, both, TRUE, 0);
  // When all handles are waited for, success is 0 or 1, or 128 or 129 if one of the mutexes was
  // abandoned. A timeout (258) or WAIT_FAILED lies outside both ranges and falls through to the
  // stop request.
  if (tried < WAIT_OBJECT_0 + 2 || (tried >= WAIT_ABANDONED_0 && tried < WAIT_ABANDONED_0 + 2)) {
    ReleaseMutex(userMutex_.get());
    ReleaseMutex(dispatcherMutex_.get());
    ShowInfoById(kStrDispatcherNotRunning, {ProductInfo.DispatcherTitle});
    return 0;
  }
  // This wakes Run in the dispatcher, whose ExitInstance then releases the dispatcher mutex; that
  // release is what the wait below is for.
  SetEvent(killEvent_.get());
  TCHAR windowClass[kDispatcherObjectNameSize];
  MakeDispatcherObjectName(TEXT("DispWaitLocalKillWndClass"), windowClass, kDispatcherObjectNameSize);
  TCHAR text[kMessageTextSize];
  LoadStringArgs(text, kMessageTextSize, kStrDispatcherStopping, {ProductInfo.AppTitle});
  TCHAR button[64];
  LoadStringArgs(button, 64, kStrCancel);
  const int stopped = WaitWithProgress(both, 2, TRUE, kKillWait, windowClass, ProductInfo.AppTitle, text, button);
  // The event is the session's; left set, it would end the next dispatcher
  // as soon as that starts.
  ResetEvent(killEvent_.get());
  // Zero means the mutexes were not obtained, so this path must not release them; the path after
  // it owns both and has to.
  if (!stopped) {
    ShowMessageById(kStrDispatcherStopFailed, {ProductInfo.DispatcherTitle});
    return 0;
  }
  ReleaseMutex(userMutex_.get());
  ReleaseMutex(dispatcherMutex_.get());
  ShowInfoById(kStrDispatcherStopped, {ProductInfo.DispatcherTitle});
  return 0;
}

// Returns 1 only once the main window exists. The do/while (false) block lets every early break
// reach the common release code at the end.
int CDispatcherApp::StartUp(const CDispatcherCommandLineInfo& commandLine, CTerminalServices& services) {
  const int level = commandLine.m_nHousekeeping;
  bool machine = level != kHousekeepingNone && TryTake(machineMutex_.get());
  bool user = level != kHousekeepingNone && TryTake(userMutex_.get());
  bool dispatcher = !commandLine.m_bRunOnce && TryTake(dispatcherMutex_.get());
  if (!machine && !user && !dispatcher) return 0;

  TCHAR block[kDispatcherObjectNameSize];
  MakeDispatcherObjectName(TEXT("DispShrMemGlobalCount"), block, kDispatcherObjectNameSize);
  // Processes that only do housekeeping are counted too. ExitInstance takes the count back only if
  // counted_ was set, so a failed increment is not followed by a decrement.
  counted_ = counter_.IncrementCounter(block, DispatcherObjectNames.DispMtxGlobalCount) > 0;

  int result = 0;
  std::vector<LeftoverEntry> leftovers;
  do {
    if (level == kHousekeepingFull) {
      if (machine && !dispatcher) RunPendingFileOperations();
      // Leftover jobs are taken out of their list only by a process that
      // holds the dispatcher mutex, which it then keeps to open them.
      const bool tookForLeftovers = user && !dispatcher && TryTake(dispatcherMutex_.get());
      if (user && (dispatcher || tookForLeftovers)) leftovers = CollectLeftoverJobs();
      if (tookForLeftovers) {
        // The mutex is kept if there is anything to open: no leftovers but one file on the command
        // line makes this process the dispatcher, while neither sends the mutex back at once.
        dispatcher = !leftovers.empty() || !commandLine.m_files.empty();
        if (!dispatcher) ReleaseMutex(dispatcherMutex_.get());
      }
    }
    if (!dispatcher && !commandLine.m_files.empty()) {
      if (TryTake(dispatcherMutex_.get())) {
        // No dispatcher to take them ("runonce" below full housekeeping).
        ReleaseMutex(dispatcherMutex_.get());
      } else if (HWND running = GetDispatcherWindow(kDispatcherStartWait)) {
        // Another process is becoming the dispatcher: its window takes the
        // files once it is there.
        ForwardFilesToDispatcher(commandLine.m_files, running);
      }
    }
    // The short-circuit means the start-up call is made at full housekeeping only; there, a zero
    // result ends the start, even for a process that already holds the dispatcher mutex.
    if (level == kHousekeepingFull && !CallDispatcherStartup(machine, user, dispatcher)) break;
    if (!dispatcher) break;
    if (!CreateMainWindow(services, commandLine.m_bPipe)) break;
    if (user) (void)queue_.OpenFilesAsJobs(commandLine.m_files, leftovers);
    result = 1;
  } while (false);

  if (machine) ReleaseMutex(machineMutex_.get());
  if (user) ReleaseMutex(userMutex_.get());
  if (dispatcher) {
    // If the start broke off after the dispatcher mutex was taken, it is released here, because
    // ExitInstance releases it only when holdsDispatcher_ is true.
    holdsDispatcher_ = result == 1;
    if (!holdsDispatcher_) ReleaseMutex(dispatcherMutex_.get());
  }
  return result;
}

int CDispatcherApp::CreateMainWindow(CTerminalServices& services, bool pipe) {
  // The user's key only: the machine's value is an administrator's setting.
  CRegistryKey userKey;
  if (userKey.Create(HKEY_CURRENT_USER, TEXT("%s"), kProductKeyPath))
    (void)userKey.SetDword(TEXT("Silent"), commandLine_.m_bSilent ? 1 : 0);
  userKey.Close();

  window_ = std::make_unique<CDispatcherWnd>(queue_, services);
  LPCSTR failedCall = "";
  if (!window_->Create(m_hInstance, ProductInfo.AppTitleFull, &failedCall)) {
    TCHAR reason[kErrorTextSize];
    // The error text is fetched before window_ is reset, since destroying the object may make
    // system calls that overwrite the thread's last error.
    CopyLastErrorText(reason, kErrorTextSize);
    window_.reset();
    TCHAR detail[kMessageTextSize];
    wsprintf(detail, TEXT("could not create main dispatcher window: %s failed%s"), failedCall, reason);
    ShowInternalError(detail);
    return 0;
  }
  if (pipe) {
    TCHAR name[MAX_PATH];
    MakeDispatcherPipeName(services.GetSessionId(), name);
    pipeServer_ = std::make_unique<CDispatcherPipeServer>(name, window_->GetSafeHwnd());
    // A pipe that fails to start does not fail the program: the pointer is cleared, so
    // ExitInstance skips Shutdown, and the dispatcher runs with its window alone.
    if (!pipeServer_->Start(0, THREAD_PRIORITY_NORMAL)) pipeServer_.reset();
  }
  return 1;
}
