// The machine and product state of a support-library test: a machine root of
// its own, and a product record as before start-up.
#pragma once

#include "platform/base/types.h"
#include "platform/user/window.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

// Registers a window class of `procedure` under `module` (a number standing
// for a test's module); its atom.
ATOM RegisterTestClass(LPCTSTR name, WNDPROC procedure, HINSTANCE module, HBRUSH background = nullptr);

class SupportTest : public MachineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Switches the machine to `profile` and fills the product record's Windows
  // levels and version as start-up does.
  void UseWindowsProfile(const platform::MachineProfile& profile);
  // Loads the module of test strings and makes it the resource library.
  void UseTestStrings();
  // Switches the machine to Japanese (code page 932) and sets the DBCS
  // flags of the product record.
  void UseJapaneseSystem();
};

}  // namespace vqxtest
