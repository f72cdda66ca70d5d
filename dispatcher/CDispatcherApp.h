// CDispatcherApp: the dispatcher program vqxdis1a, one per logon session,
// which receives finished print jobs and hands them to the handler library.
//
// Named objects (DispatcherObjectNames): the machine and user housekeeping
// mutexes, held while one process does the machine's or the session's
// housekeeping; the dispatcher mutex, held for its whole life by the
// session's dispatcher, the only process that makes the main window, the
// pipe server and the job queue; the session's kill event (manual reset),
// which ends the main loop; the machine-wide instance counter with its
// mutex, and the last-exit event set by the last dispatcher of the machine.
//
// A process passes through: objects made, the command line acted on
// (ProcessCommandLine; it may end there: kill, restart failure, explore,
// hand-over of its files to the running dispatcher), housekeeping
// (StartUp; it may end there), then it runs as the session's dispatcher
// (Run) until the kill event, a quit request, timer 1 of the window or the
// end of the session; ExitInstance always runs last.
//
// Where this departs from the letter of the design, for safety:
// - only a process that holds the dispatcher mutex becomes the dispatcher,
//   also when it has files to open or leftover jobs (another process's
//   files wait for the running dispatcher's window and are handed to it;
//   leftover jobs are collected only by a process that will be the
//   dispatcher, so they are never taken out of their list and dropped);
// - the kill event is the session's own, and the "/kill" process resets it
//   when it is done, so that a dispatcher that starts later does not end at
//   once;
// - the Silent value is written into the user's product key only, and only
//   when "/silent" was given: a start without it (every start by a driver)
//   leaves the administrator's machine-wide setting alone;
// - idle processing asks for more time only while the pending jobs move,
//   so that a handler that keeps refusing does not keep the processor busy
//   (timer 0 retries it).
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dispatcher/CDispatcherCommandLineInfo.h"
#include "dispatcher/CJobQueue.h"
#include "platform/base/types.h"
#include "platform/mfc/cwinapp.h"
#include "support/system/CSharedMemory.h"
#include "support/system/OwnedHandles.h"

class CDispatcherPipeServer;
class CDispatcherWnd;
class CTerminalServices;

// How long "/kill" waits for the dispatcher to let its mutexes go, and how
// long "/restart" waits for the old dispatcher's windows to go.
constexpr DWORD kKillWait = 30000;
constexpr DWORD kRestartWait = 10000;

class CDispatcherApp : public CWinApp {
 public:
  CDispatcherApp(int argc, const char* const* argv);
  ~CDispatcherApp() override;

  // Objects, command line and start-up: TRUE when the program is to run.
  [[nodiscard]] BOOL InitInstance() override;
  // The main loop (see the .cpp); then ExitInstance, whose result it returns.
  int Run();
  // Idle work: the pending jobs; TRUE to be called again.
  [[nodiscard]] BOOL OnIdle(LONG count);
  int ExitInstance() override;

  // Non-zero: go on starting.
  int ProcessCommandLine(const CDispatcherCommandLineInfo& commandLine);
  // Non-zero: this process runs as the session's dispatcher.
  int StartUp(const CDispatcherCommandLineInfo& commandLine, CTerminalServices& services);
  int CreateMainWindow(CTerminalServices& services, bool pipe);

  HWND MainWindow() const;
  CJobQueue& Queue() { return queue_; }

 private:
  int Kill();
  [[nodiscard]] bool TryTake(HANDLE mutex);
  void ReleaseHeld(HANDLE mutex, bool* held);

  std::vector<std::string> arguments_;
  CDispatcherCommandLineInfo commandLine_;
  CJobQueue queue_;
  std::unique_ptr<CTerminalServices> services_;
  std::unique_ptr<CDispatcherWnd> window_;
  std::unique_ptr<CDispatcherPipeServer> pipeServer_;
  CSharedMemory counter_;
  bool counted_ = false;
  bool comInitialised_ = false;
  OwnedHandle machineMutex_;
  OwnedHandle userMutex_;
  OwnedHandle dispatcherMutex_;
  OwnedHandle killEvent_;
  OwnedHandle lastExitEvent_;
  bool holdsDispatcher_ = false;
};
