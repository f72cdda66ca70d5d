// The machine of the dispatcher's tests.
#include "tests/dispatcher/dispatcher_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "dispatcher/DispatcherLog.h"
#include "platform/base/clock.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/module.h"
#include "platform/kernel/waits.h"
#include "platform/user/message_queue.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"
#include "platform/user/windows/remote_windows.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/system/SystemInfo.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/files/UserFolders.h"
#include "tests/common/test_programs.h"

namespace vqxtest {

namespace {

// Builds the machine the dispatcher is tested on and lets the test's thread stand in for the
// dispatcher's message loop. The machine part fills in the product settings, makes the driver and
// jobs folders and installs the recording handler library on request. The window part adds a
// window whose procedure hands records, timers and deletion requests to the test's queue. That
// procedure belongs to a class registered once per process, so it finds the current queue through
// this pointer, which is set last in SetUp and cleared first in TearDown.
CJobQueue* windowQueue = nullptr;

// Without a queue, as while the window is being created or destroyed, messages get the default
// handling.
LRESULT CALLBACK DispatcherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (windowQueue) {
    if (message == WM_COPYDATA) return windowQueue->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (message == WM_TIMER && wParam == kPendingJobsTimer) {
      windowQueue->OnPendingTimer();
      return 0;
    }
    if (message == WM_TIMER && wParam == kHandlerLibraryTimer) {
      windowQueue->OnHandlerLibraryTimer();
      return 0;
    }
    if (message == DeleteHandlerMessage()) return windowQueue->OnDeleteHandlerMessage(wParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void DispatcherMachineTest::SetUp() {
  MachineTest::SetUp();
  // The third field is the day of the week, so 4 is Thursday and 17 is the day of the month.
  platform::UseTestClock(SYSTEMTIME{2026, 12, 4, 17, 12, 0, 0, 0});
  ProductInfoRecord& info = MutableProductInfo();
  GetOsVersion(&info.Win9xLevel, &info.NtLevel, &info.OsMajor, &info.OsMinor);
  // The file names are chosen from the same record, so the system version must be in it first.
  SelectInstalledFileNames(info);
  CopyStringBounded(info.AppTitle, 128, "Vellumpage");
  CopyStringBounded(info.PrinterName, 128, "Quillmark Vellumpage");
  CopyStringBounded(info.DriverName, 128, "Quillmark Vellumpage");
  info.ProductCode = 7;
  CopyStringBounded(info.ProductFolder, 80, "Vellumpage");
  strings_ = LoadLibraryA("vqxr132.dll");
  ASSERT_NE(strings_, nullptr);
  info.ResourceInstance = strings_;
  char folder[MAX_PATH] = {};
  ASSERT_GT(GetDriverPath(nullptr, folder), 0);
  // The shell command works on the host's file system, hence the translated path; the quotes keep
  // a path with spaces in one piece.
  driverFolder_ = HostPath(folder);
  ASSERT_EQ(std::system(("mkdir -p '" + driverFolder_ + "'").c_str()), 0);
  ASSERT_TRUE(SetJobsDir("C:\\Documents and Settings\\tester\\My Documents\\Vellumpage"));
  // Reads the folder back, so that the tests use the path the product itself arrives at.
  ASSERT_GT(GetJobsDir(folder), 0);
  jobsFolder_ = folder;
  platform::ClearMessageBoxLog();
}

void DispatcherMachineTest::TearDown() {
  if (handlerModule_) FreeLibrary(handlerModule_);
  if (strings_) FreeLibrary(strings_);
  ResetProductInfo();
  MachineTest::TearDown();
}

void DispatcherTest::SetUp() {
  DispatcherMachineTest::SetUp();
  // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
  // checked for here.
  if (HasFatalFailure()) return;
  // Once for the process: the class outlives the tests' machines.
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DispatcherWindowProc;
    windowClass.lpszClassName = "VQX1_DispWndClass";
    return RegisterClassA(&windowClass) != 0;
  }();
  // The result is kept for the process: if the registration fails once, later tests stop here too.
  ASSERT_TRUE(registered);
  window_ = CreateWindowExA(0, "VQX1_DispWndClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window_, nullptr);
  // record_sender looks the window up by its class from another process.
  ASSERT_TRUE(platform::PublishWindow(window_));
  queue_ = std::make_unique<CJobQueue>();
  queue_->SetWindow(window_);
  windowQueue = queue_.get();
}

void DispatcherTest::TearDown() {
  // Cleared before the queue is freed, because DestroyWindow still sends messages to the window
  // procedure.
  windowQueue = nullptr;
  queue_.reset();
  if (window_) DestroyWindow(window_);
  DispatcherMachineTest::TearDown();
}

TestHandlerState& DispatcherMachineTest::InstallHandler(bool plain) {
  const std::string link = driverFolder_ + "/vqxui1a.so";
  // symlink fails when the name exists, so a second install needs RemoveHandler first.
  EXPECT_EQ(symlink(plain ? VQX_TEST_HANDLER_PLAIN : VQX_TEST_HANDLER, link.c_str()), 0);
  char path[MAX_PATH] = {};
  EXPECT_GT(GetDriverPath("vqxui1a.dll", path), 0);
  handlerModule_ = LoadLibraryA(path);
  EXPECT_NE(handlerModule_, nullptr);
  auto state = reinterpret_cast<TestHandlerStateProc>(GetProcAddress(handlerModule_, "VqxTestHandlerState"));
  handler_ = state();
  return *handler_;
}

void DispatcherMachineTest::RemoveHandler() {
  // Removing the link takes away only the name; a library that is already loaded stays usable for
  // whoever holds a load.
  ASSERT_EQ(unlink((driverFolder_ + "/vqxui1a.so").c_str()), 0);
  FreeLibrary(handlerModule_);
  // Keeps TearDown from freeing the same load twice.
  handlerModule_ = nullptr;
}

std::vector<std::string> DispatcherTest::Send(const std::vector<std::string>& commands) {
  const std::string log = Root() + "/sender.log";
  std::string line = "record_sender --log=" + log;
  for (const std::string& command : commands) line += " \"" + command + "\"";
  HANDLE sender = StartTestProgram(line);
  EXPECT_NE(sender, nullptr);
  if (!sender) return {};
  // Only the records (sent messages) are answered; timers wait.
  for (;;) {
    // The sender blocks until its record is answered, so waiting for the process alone would
    // deadlock; the wait also wakes for sent messages.
    const DWORD woken = MsgWaitForMultipleObjects(1, &sender, FALSE, INFINITE, QS_SENDMESSAGE);
    // PeekMessageA itself delivers sent messages to the window procedure, and its filter leaves
    // timers in the queue.
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_COPYDATA, WM_COPYDATA, PM_REMOVE)) DispatchMessageA(&message);
    if (woken == WAIT_OBJECT_0) break;
  }
  EXPECT_EQ(ExitCodeOf(sender), 0u);
  CloseHandle(sender);
  std::vector<std::string> lines;
  // Read only after the sender has ended, when its log is complete and closed.
  std::ifstream in(log);
  for (std::string read; std::getline(in, read);) lines.push_back(read);
  return lines;
}

int DispatcherTest::Pump(int limit) {
  int handled = 0;
  MSG message;
  // The limit is tested before the peek, so nothing is taken and lost: with limit 1 and three
  // messages waiting, two stay queued.
  while (handled < limit && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageA(&message);
    ++handled;
  }
  return handled;
}

bool DispatcherTest::PumpOneTimer() {
  MSG message;
  if (!PeekMessageA(&message, window_, WM_TIMER, WM_TIMER, PM_REMOVE)) return false;
  DispatchMessageA(&message);
  return true;
}

std::string DispatcherMachineTest::MakeJobFile(const std::string& name) {
  const std::string path = jobsFolder_ + "\\" + name;
  // The file is opened without sharing, so it must be closed before the code under test can open
  // it.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "QUIL", 4, &written, nullptr));
  CloseHandle(file);
  return path;
}

bool DispatcherMachineTest::FileExists(const std::string& windowsPath) const {
  return GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> DispatcherMachineTest::LogLines() const {
  char path[MAX_PATH] = {};
  // No log path and no log file both give an empty list.
  if (!GetDispatcherLogPath(path)) return {};
  std::vector<std::string> lines;
  std::ifstream in(HostPath(path));
  for (std::string read; std::getline(in, read);) lines.push_back(read);
  return lines;
}

std::vector<std::string> CallsStartingWith(const TestHandlerState& state, const std::string& prefix) {
  std::vector<std::string> calls;
  for (const std::string& call : state.calls) {
    // A match at position 0 only. "OnEndDocA" also finds the "OnEndDocA returns" lines, while
    // "OnEndDocA h" finds just the entries.
    if (call.rfind(prefix, 0) == 0) calls.push_back(call);
  }
  return calls;
}

}  // namespace vqxtest
