/*
 * Keeps the shared product record from carrying over between support tests by resetting it both
 * before and after each one. The helpers then change the machine profile or single fields of that
 * record, so they belong after SetUp.
 */
#include "tests/support/support_fixture.h"

#include "platform/base/clock.h"
#include "platform/kernel/module.h"
#include "support/base/ProductInfo.h"
#include "support/system/CSharedMemory.h"
#include "support/system/SystemInfo.h"

namespace vqxtest {

ATOM RegisterTestClass(LPCTSTR name, WNDPROC procedure, HINSTANCE module, HBRUSH background) {
  // Zeroed first, so the class fields not set here are 0; RegisterClass returns 0 on failure.
  WNDCLASS cls{};
  cls.lpfnWndProc = procedure;
  cls.hInstance = module;
  cls.hbrBackground = background;
  cls.lpszClassName = name;
  return RegisterClass(&cls);
}

void SupportTest::SetUp() {
  MachineTest::SetUp();
  ResetProductInfo();
  CSharedMemory::ForgetCountedErrors();
}

void SupportTest::TearDown() {
  ResetProductInfo();
  platform::UseRealClock();
  MachineTest::TearDown();
}

void SupportTest::UseWindowsProfile(const platform::MachineProfile& profile) {
  UseProfile(profile);
  ProductInfoRecord& record = MutableProductInfo();
  // Has to follow UseProfile: the levels are read from the system, which must already be the new
  // one.
  GetOsVersion(&record.Win9xLevel, &record.NtLevel, &record.OsMajor, &record.OsMinor);
}

void SupportTest::UseTestStrings() {
  HMODULE strings = LoadLibraryA("vqxtest_strings.dll");
  ASSERT_NE(strings, nullptr);
  MutableProductInfo().ResourceInstance = strings;
}

void SupportTest::UseJapaneseSystem() {
  UseProfile(ProfileNamed("winxp-932"));
  MutableProductInfo().DbcsSystem = 1;
  MutableProductInfo().DbcsUiFont = 1;
}

}  // namespace vqxtest
