#include "support/system/files/ShellFolders.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.h"
#include "tests/support/file_fixture.h"

namespace {

using vqxtest::FileTest;
using vqxtest::Utf8;

constexpr const char16_t* kShellFolders = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

void SetValue(HKEY root, const char16_t* keyName, const char16_t* name, DWORD type, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()), bytes), ERROR_SUCCESS);
  RegCloseKey(key);
}

void SetDword(HKEY root, const char16_t* keyName, const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(key);
}

class ShellFoldersTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    SetValue(HKEY_CURRENT_USER, kShellFolders, u"Personal", REG_SZ, u"C:\\Users\\Me\\Documents");
    SetValue(HKEY_LOCAL_MACHINE, kShellFolders, u"Common Programs", REG_SZ, u"C:\\All\\Programs");
    SetValue(HKEY_LOCAL_MACHINE, kShellFolders, u"Common Startup", REG_SZ, u"C:\\All\\Startup");
    SetValue(HKEY_LOCAL_MACHINE, kShellFolders, u"Huge", REG_SZ, std::u16string(400, u'h'));
    SetDword(HKEY_LOCAL_MACHINE, kShellFolders, u"Number", 7);
    SetValue(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers", u"DefaultSpoolDirectory",
             REG_SZ, u"C:\\Windows\\System32\\spool\\PRINTERS");
    SetValue(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion", u"DevicePath", REG_EXPAND_SZ,
             u"%SystemRoot%\\inf");
  }
};

TEST_F(ShellFoldersTest, FoldersComeFromTheirKeys) {
  TCHAR out[MAX_PATH];
  EXPECT_EQ(GetUserShellFolder(TEXT("Personal"), out), 21);
  EXPECT_EQ(Utf8(out), "C:\\Users\\Me\\Documents");
  EXPECT_EQ(GetShellFolder(HKEY_LOCAL_MACHINE, TEXT("Personal"), out), 0) << "only the user has it";
  EXPECT_EQ(Utf8(out), "");
  EXPECT_GT(GetCommonProgramsFolder(out), 0);
  EXPECT_EQ(Utf8(out), "C:\\All\\Programs");
  EXPECT_GT(GetCommonStartupFolder(out), 0);
  EXPECT_EQ(Utf8(out), "C:\\All\\Startup");
  EXPECT_GT(GetDefaultSpoolDirectory(out), 0);
  EXPECT_EQ(Utf8(out), "C:\\Windows\\System32\\spool\\PRINTERS");
}

TEST_F(ShellFoldersTest, ValuesThatAreNoPathGiveNothing) {
  TCHAR out[MAX_PATH];
  for (LPCTSTR name : {TEXT("Missing"), TEXT("Number"), TEXT("Huge")}) {
    out[0] = TEXT('x');
    EXPECT_EQ(GetShellFolder(HKEY_LOCAL_MACHINE, name, out), 0) << Utf8(name);
    EXPECT_EQ(out[0], 0);
  }
}

TEST_F(ShellFoldersTest, WindowsVersionValuesExpandWhenAsked) {
  TCHAR out[MAX_PATH];
  EXPECT_GT(GetWindowsVersionKeyValue(TEXT("DevicePath"), out, false), 0);
  EXPECT_EQ(Utf8(out), "%SystemRoot%\\inf");
  EXPECT_GT(GetWindowsVersionKeyValue(TEXT("DevicePath"), out, true), 0);
  EXPECT_EQ(Utf8(out), "C:\\Windows\\inf");
}

TEST_F(ShellFoldersTest, ShellFolderPathsAreRecognisedWithoutCase) {
  EXPECT_TRUE(IsShellFolder(TEXT("c:\\all\\startup")));
  EXPECT_TRUE(IsShellFolder(TEXT("C:\\All\\Programs")));
  EXPECT_FALSE(IsShellFolder(TEXT("C:\\Users\\Me\\Documents"))) << "a user folder is not the machine's";
  EXPECT_FALSE(IsShellFolder(TEXT("C:\\All")));
}

}  // namespace
