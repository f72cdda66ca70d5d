/*
 * Prepares the machine for the monitor tests: a Windows profile that matches the character build,
 * the product's title in the registry, and a test driver and printer. Derived fixtures call this
 * SetUp before their own steps.
 */
#include "tests/monitor/monitor_fixture.h"

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "tests/fixtures/SpoolerSetup.h"

namespace vqxtest {

void MonitorMachineTest::SetUp() {
  MachineTest::SetUp();
#ifdef UNICODE
  UseProfile(ProfileNamed("winxp"));
#else
  UseProfile(ProfileNamed("win98"));
#endif
  SetProductString(TEXT("AppTitle"), kTestTitle);
  InstallDriver(TestDriver());
  InstallPrinter(TestPrinter());
}

void MonitorMachineTest::SetProductString(LPCTSTR name, LPCTSTR value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, TEXT("Software\\Quillmark Software\\Vellumpage"), 0,
                                          nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  // The size is in bytes and includes the terminator, as REG_SZ data requires.
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                         static_cast<DWORD>((_tcslen(value) + 1) * sizeof(TCHAR))));
  RegCloseKey(key);
}

}  // namespace vqxtest
