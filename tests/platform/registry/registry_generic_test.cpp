// The generic names with TCHAR text, built in both character builds: the
// build's own form is chosen, a bare nullptr included, and both forms see
// the same registry and INI files.
#include <gtest/gtest.h>

#include "platform/base/tstring.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class RegistryGenericTest : public MachineTest {};

TEST_F(RegistryGenericTest, TcharCallsReachTheSameKeysAndFiles) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, TEXT("Software\\Generic"), 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr));
  const TCHAR text[] = TEXT("value");
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text));
  TCHAR back[16];
  DWORD size = sizeof back, type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(back), &size));
  EXPECT_EQ(sizeof text, size);
  EXPECT_EQ(0, _tcscmp(text, back));
  DWORD values = 0, longest = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                                           &longest, nullptr, nullptr));
  EXPECT_EQ(1u, values);
  EXPECT_EQ(12u, longest);  // stored as UTF-16 whichever form wrote it
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValue(key, nullptr));
  RegCloseKey(key);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, TEXT("Software\\Generic")));

  ASSERT_TRUE(WriteProfileString(TEXT("Sec"), TEXT("Key"), TEXT("7")));
  EXPECT_EQ(7u, GetProfileInt(TEXT("sec"), TEXT("key"), 0));
  EXPECT_EQ(7u, GetProfileIntA("SEC", "KEY", 0));
}

}  // namespace
}  // namespace vqxtest
