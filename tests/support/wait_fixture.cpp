#include "tests/support/wait_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/error.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "support/MessagePump.h"

namespace vqxtest {

HANDLE StartSupportHelper(const std::string& arguments) {
  std::string line = "support_helper " + arguments;
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back(0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION information{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &information))
    return nullptr;
  CloseHandle(information.hThread);
  return information.hProcess;
}

DWORD ExitCodeOfProcess(HANDLE process) {
  DWORD code = 0xFFFFFFFF;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) return 0xFFFFFFFF;
  return code;
}

void WaitUntilAsleepOnInput(platform::ThreadInput& input) {
  // A waiter counts itself among the sleepers of its input for the whole
  // wait, after it has looked at what it waits for once.
  while (input.Word().sleepers.load() == 0) std::this_thread::yield();
}

bool OwnedByAnotherThread(LPCTSTR name) {
  std::atomic<DWORD> result{0};
  std::thread([&] {
    HANDLE mutex = OpenMutex(SYNCHRONIZE, FALSE, name);
    result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) ReleaseMutex(mutex);
    CloseHandle(mutex);
  }).join();
  return result == WAIT_TIMEOUT;
}

TestEvent::TestEvent(const char* name) : handle_(CreateEventA(nullptr, TRUE, FALSE, name)) {}

TestEvent::~TestEvent() {
  if (handle_) CloseHandle(handle_);
}

void TestEvent::Set() const { SetEvent(handle_); }

int RecordingProgressWindow::PumpMessages() {
  const int going = DispatchPendingMessages(nullptr, 0, 0);
  if (onPump) onPump();
  return going && ++pumps < cancelAtPump ? 1 : 0;
}

}  // namespace vqxtest
