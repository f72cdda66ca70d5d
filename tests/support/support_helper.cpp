// A second process for the support tests: started by them with
// CreateProcess, it does one thing with the shared objects of the same
// machine root and reports through named events and its exit code.
//
//   support_helper count <block> <mutex> <counted> <leave>
//       counts itself in (IncrementCounter), sets the event <counted>, waits
//       for the event <leave>, counts itself out (DecrementCounter) and
//       exits with (increment result & 15) * 16 + (decrement result & 15)
//   support_helper wait <event> <code>
//       waits for the event <event> and exits with <code>
//   support_helper abandon <mutex> <taken> <leave>
//       takes the existing mutex, sets <taken>, waits for <leave> and exits
//       without releasing the mutex
//
// Exit code 100 means a call failed.
#include <cstdlib>
#include <string>

#include "platform/kernel/handles.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "support/system/CSharedMemory.h"

namespace {

constexpr int kFailed = 100;

bool Set(const char* name) {
  HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  return event && SetEvent(event) && CloseHandle(event);
}

bool WaitFor(const char* name) {
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
  return event && WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
}

int Count(const char* block, const char* mutex, const char* counted, const char* leave) {
  CSharedMemory memory;
  const int in = memory.IncrementCounter(block, mutex);
  if (!Set(counted) || !WaitFor(leave)) return kFailed;
  const int out = memory.DecrementCounter();
  return (in & 15) * 16 + (out & 15);
}

int Abandon(const char* name, const char* taken, const char* leave) {
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) return kFailed;
  if (!Set(taken) || !WaitFor(leave)) return kFailed;
  return 0;  // still owned: the mutex is abandoned as the process ends
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return kFailed;
  const std::string command = argv[1];
  if (command == "count" && argc == 6) return Count(argv[2], argv[3], argv[4], argv[5]);
  if (command == "wait" && argc == 4) return WaitFor(argv[2]) ? std::atoi(argv[3]) : kFailed;
  if (command == "abandon" && argc == 5) return Abandon(argv[2], argv[3], argv[4]);
  return kFailed;
}
