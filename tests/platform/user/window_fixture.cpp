/*
 * Supplies windows whose procedure notes what they receive in a shared log and a shared last
 * command, both reset before a test starts. After the test it removes windows, focus, queued
 * messages and the two class names it knows.
 */
#include "tests/platform/user/window_fixture.h"

#include "platform/user/message_queue.h"

namespace vqxtest {
namespace {

LRESULT Recording(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_GETTEXT && message != WM_GETTEXTLENGTH) WindowTest::Log().push_back(message);
  if (message == WM_COMMAND) WindowTest::LastCommand() = wParam;
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::vector<UINT>& WindowTest::Log() {
  static std::vector<UINT> log;
  return log;
}

WPARAM& WindowTest::LastCommand() {
  static WPARAM command;
  return command;
}

void WindowTest::SetUp() {
  MachineTest::SetUp();
  Log().clear();
  LastCommand() = 0;
}

void WindowTest::TearDown() {
  // Stops when a window cannot be destroyed, since the same one would be returned again without
  // end.
  while (HWND top = GetTopWindow(nullptr)) {
    if (!DestroyWindow(top)) break;
  }
  SetFocus(nullptr);
  MSG message;
  // Drained after the windows are destroyed, so that messages posted during their destruction go
  // too.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  UnregisterClassA("recording", Module());
  UnregisterClassA("second", Module());
  MachineTest::TearDown();
}

ATOM WindowTest::RecordingClass(const char* name, int extraBytes) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = Recording;
  cls.cbWndExtra = extraBytes;
  cls.hInstance = Module();
  cls.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(16));
  cls.lpszClassName = name;
  return RegisterClassA(&cls);
}

}  // namespace vqxtest
