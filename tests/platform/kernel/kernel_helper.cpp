// A second process for the kernel tests: started by them with CreateProcess,
// it does one thing with named objects of the same machine root and reports
// through its exit code or through an event the test waits for.
//
//   kernel_helper exit <code>                     exits with <code>
//   kernel_helper args <file> [arguments...]      writes each argument on a line
//   kernel_helper env <file> <name>               writes the variable's value
//   kernel_helper sleep                           waits until killed
//   kernel_helper hold-mutex <name> <ready>       takes the mutex, sets the
//                                                 event <ready>, waits until killed
//   kernel_helper hold <kind> <name> <ready>      opens (creates) an event, mutex,
//                                                 semaphore or mapping, sets <ready>,
//                                                 waits until killed
//   kernel_helper set-event <name>                sets the event, exits 0
//   kernel_helper release-semaphore <name>        releases one count, exits 0
//   kernel_helper take-mutex <name>               waits for the mutex, exits with
//                                                 the wait's result
//   kernel_helper write-mapping <name> <text>     writes <text> at the start of the
//                                                 mapping, exits 0
//   kernel_helper increment <mapping> <mutex> <n> adds 1 n times under the mutex
//   kernel_helper window <class> <ready>          publishes a window of <class>,
//                                                 sets <ready>, answers messages
//                                                 until a WM_QUIT, exits with its
//                                                 code; WM_COPYDATA answers dwData
//                                                 plus the sum of the data's bytes,
//                                                 WM_USER answers wParam + lParam,
//                                                 WM_USER + 1 never answers
//   kernel_helper find-window <class> <ready> <stop>
//                                                 sets <ready>, then looks for a
//                                                 window of <class> without pause
//                                                 until the event <stop> is set,
//                                                 exits 0
//
// Exit code 100 means a call failed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/handles.h"
#include "platform/kernel/mapping.h"
#include "platform/kernel/sync_objects.h"
#include "platform/kernel/waits.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"
#include "platform/user/windows/remote_windows.h"

namespace {

constexpr int kFailed = 100;

[[noreturn]] void WaitForever() {
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, INFINITE);
  std::_Exit(kFailed);
}

bool SetNamedEvent(const char* name) {
  HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
  return event && SetEvent(event) && CloseHandle(event);
}

int Hold(const std::string& kind, const char* name, const char* ready) {
  HANDLE object = nullptr;
  if (kind == "event") object = CreateEventA(nullptr, TRUE, FALSE, name);
  if (kind == "mutex") object = CreateMutexA(nullptr, FALSE, name);
  if (kind == "semaphore") object = CreateSemaphoreA(nullptr, 0, 5, name);
  if (kind == "mapping") object = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
  if (!object || !SetNamedEvent(ready)) return kFailed;
  WaitForever();
}

int Increment(const char* mappingName, const char* mutexName, int times) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, mappingName);
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, mutexName);
  auto* counter =
      mapping ? static_cast<volatile DWORD*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
  if (!counter || !mutex) return kFailed;
  for (int i = 0; i < times; ++i) {
    if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) return kFailed;
    *counter = *counter + 1;
    if (!ReleaseMutex(mutex)) return kFailed;
  }
  return 0;
}

LRESULT CALLBACK Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) {
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    LRESULT sum = static_cast<LRESULT>(copy->dwData);
    for (DWORD i = 0; i < copy->cbData; ++i) sum += static_cast<const unsigned char*>(copy->lpData)[i];
    return sum;
  }
  if (message == WM_USER) return static_cast<LRESULT>(wParam) + lParam;
  // A window that hangs: it never answers again.
  if (message == WM_USER + 1) {
    for (;;) pause();
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int ServeWindow(const char* cls, const char* ready) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Answer;
  windowClass.lpszClassName = cls;
  if (!RegisterClassA(&windowClass)) return kFailed;
  HWND window = CreateWindowExA(0, cls, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (!window || !platform::PublishWindow(window) || !SetNamedEvent(ready)) return kFailed;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return static_cast<int>(message.wParam);
}

int FindWindowUntil(const char* cls, const char* ready, const char* stop) {
  HANDLE stopped = OpenEventA(SYNCHRONIZE, FALSE, stop);
  if (!stopped || !SetNamedEvent(ready)) return kFailed;
  while (WaitForSingleObject(stopped, 0) == WAIT_TIMEOUT) (void)FindWindowA(cls, nullptr);
  CloseHandle(stopped);
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) return kFailed;
  const std::string command = argv[1];
  if (command == "exit" && argc == 3) return std::atoi(argv[2]);
  if (command == "args" && argc >= 3) {
    FILE* out = std::fopen(argv[2], "w");
    if (!out) return kFailed;
    for (int i = 0; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    return std::fclose(out) == 0 ? 0 : kFailed;
  }
  if (command == "env" && argc == 4) {
    FILE* out = std::fopen(argv[2], "w");
    const char* value = std::getenv(argv[3]);
    if (!out) return kFailed;
    std::fprintf(out, "%s", value ? value : "(none)");
    return std::fclose(out) == 0 ? 0 : kFailed;
  }
  if (command == "sleep") WaitForever();
  if (command == "hold-mutex" && argc == 4) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, argv[2]);
    if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0 || !SetNamedEvent(argv[3])) return kFailed;
    WaitForever();
  }
  if (command == "hold" && argc == 5) return Hold(argv[2], argv[3], argv[4]);
  if (command == "set-event" && argc == 3) return SetNamedEvent(argv[2]) ? 0 : kFailed;
  if (command == "release-semaphore" && argc == 3) {
    HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, argv[2]);
    return semaphore && ReleaseSemaphore(semaphore, 1, nullptr) ? 0 : kFailed;
  }
  if (command == "take-mutex" && argc == 3) {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, argv[2]);
    return mutex ? static_cast<int>(WaitForSingleObject(mutex, INFINITE)) : kFailed;
  }
  if (command == "write-mapping" && argc == 4) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, argv[2]);
    void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr;
    if (!view) return kFailed;
    std::memcpy(view, argv[3], std::strlen(argv[3]) + 1);
    return UnmapViewOfFile(view) && CloseHandle(mapping) ? 0 : kFailed;
  }
  if (command == "window" && argc == 4) return ServeWindow(argv[2], argv[3]);
  if (command == "find-window" && argc == 5) return FindWindowUntil(argv[2], argv[3], argv[4]);
  if (command == "increment" && argc == 5) return Increment(argv[2], argv[3], std::atoi(argv[4]));
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
