// A machine of its own, and no window, message or focus left behind.
#pragma once

#include <vector>

#include "platform/user/window.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

class WindowTest : public MachineTest {
 public:
  // Registers an ANSI class under Module() whose procedure records every
  // message but the text ones (Log) and then calls DefWindowProcA.
  static ATOM RecordingClass(const char* name, int extraBytes = 0);
  // The messages recorded since the test began, in order.
  static std::vector<UINT>& Log();
  // The wParam of the last WM_COMMAND a recording window received.
  static WPARAM& LastCommand();
  static HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5000)); }

 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace vqxtest
