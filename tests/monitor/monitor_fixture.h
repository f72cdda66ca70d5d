// The machine of a port monitor test: a profile of the spooler family that
// loads the character build's monitor module, the product's title set in
// its product key (so the monitor's strings are known), and a printer on a
// local port.
#pragma once

#include "platform/base/types.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {

#ifdef UNICODE
inline constexpr LPCTSTR kMonitorModule = TEXT("vqxmon1.dll");
#else
inline constexpr LPCTSTR kMonitorModule = TEXT("vqxmon1a.dll");
#endif
// The product's title in the test's product key: the monitor's name and
// description.
inline constexpr LPCTSTR kTestTitle = TEXT("Vellum Test Title");

class MonitorMachineTest : public MachineTest {
 protected:
  // A Windows 98 machine for the ANSI build, Windows XP for the UTF-16 one,
  // with the printer "Office Laser" on "LPT1:".
  void SetUp() override;
  // Sets a string of the product's key in HKEY_LOCAL_MACHINE.
  static void SetProductString(LPCTSTR name, LPCTSTR value);
};

}  // namespace vqxtest
