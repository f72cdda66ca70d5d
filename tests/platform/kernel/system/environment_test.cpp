#include "platform/kernel/environment.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "tests/platform/kernel/kernel_fixture.h"

namespace {

using vqxtest::KernelTest;

std::u16string Get(const char16_t* name) {
  char16_t value[64];
  const DWORD length = GetEnvironmentVariableW(name, value, 64);
  return length && length < 64 ? std::u16string(value, length) : u"<none>";
}

std::u16string Expand(const char16_t* text) {
  char16_t out[128];
  const DWORD size = ExpandEnvironmentStringsW(text, out, 128);
  // Unlike the length from GetEnvironmentVariableW, this size counts the terminator, hence the
  // minus one; an expanded empty text has size 1.
  return size && size <= 128 ? std::u16string(out, size - 1) : u"<failed>";
}

TEST_F(KernelTest, TheEnvironmentComesFromTheMachineProfile) {
  EXPECT_EQ(Get(u"SystemRoot"), u"C:\\Windows");
  EXPECT_EQ(Get(u"WINDIR"), u"C:\\Windows") << "names without case";
  EXPECT_EQ(Get(u"SystemDrive"), u"C:");
  EXPECT_EQ(Get(u"TEMP"), u"C:\\Windows\\Temp");
  EXPECT_EQ(Get(u"USERNAME"), u"User");
  EXPECT_EQ(Get(u"OS"), u"Windows_NT");
  EXPECT_EQ(Get(u"HOME"), u"<none>") << "the host's variables are not the machine's";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  UseProfile(vqxtest::ProfileNamed("win98"));
  EXPECT_EQ(Get(u"OS"), u"<none>");
}

TEST_F(KernelTest, TheUserProfileFolderFollowsTheWindowsGeneration) {
  const struct {
    const char* profile;
    const char16_t* folder;
  } cases[] = {
      {"nt4", u"C:\\Windows\\Profiles\\User"},
      {"winxp", u"C:\\Documents and Settings\\User"},
      {"win98", u"<none>"},
  };
  for (const auto& c : cases) {
    UseProfile(vqxtest::ProfileNamed(c.profile));
    EXPECT_EQ(Get(u"USERPROFILE"), c.folder) << c.profile;
  }
  platform::MachineProfile vista = vqxtest::ProfileNamed("winxp");
  // Changing the major version to 6 alone moves the folder from "Documents and Settings" to
  // "Users".
  vista.majorVersion = 6;
  vista.userName = "Ann";
  UseProfile(vista);
  EXPECT_EQ(Expand(u"%USERPROFILE%\\ntuser.dat"), u"C:\\Users\\Ann\\ntuser.dat");
}

TEST_F(KernelTest, SetAndRemoveVariables) {
  EXPECT_TRUE(SetEnvironmentVariableW(u"Product", u"vqx"));
  EXPECT_EQ(Get(u"PRODUCT"), u"vqx");
  EXPECT_TRUE(SetEnvironmentVariableA("product", "changed"));
  char value[16];
  EXPECT_EQ(GetEnvironmentVariableA("Product", value, 16), 7u);
  EXPECT_STREQ(value, "changed");
  // "changed" has seven letters, so seven characters leave no room for the terminator and the call
  // returns 7 + 1 = 8.
  EXPECT_EQ(GetEnvironmentVariableA("Product", value, 7), 8u) << "too small: the size needed";
  EXPECT_TRUE(SetEnvironmentVariableW(u"Product", nullptr));
  EXPECT_EQ(Get(u"Product"), u"<none>");
  // The variable is already gone, and removing an absent one fails.
  EXPECT_FALSE(SetEnvironmentVariableW(u"Product", nullptr));
  EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));

  EXPECT_TRUE(SetEnvironmentVariableW(u"Product", u"vqx"));
  UseProfile(vqxtest::ProfileNamed("winxp"));
  EXPECT_EQ(Get(u"Product"), u"<none>") << "a new machine starts afresh";
}

TEST_F(KernelTest, ExpandReplacesOnlySetVariables) {
  const struct {
    const char16_t* text;
    const char16_t* expanded;
  } cases[] = {
      {u"%SystemRoot%\\inf", u"C:\\Windows\\inf"},
      {u"%systemdrive%%SystemRoot%", u"C:C:\\Windows"},
      {u"%Unset%\\x", u"%Unset%\\x"},
      {u"100% sure", u"100% sure"},
      {u"%%SystemRoot%", u"%C:\\Windows"},
      {u"50%%Unset%SystemDrive%", u"50%%UnsetC:"},
      {u"", u""},
  };
  // A percent sign that closes no set variable stays as text, and the closing sign of an unset
  // name can open the next one. In "50%%Unset%SystemDrive%" the first sign is copied, then
  // "%Unset", and the sign after it starts %SystemDrive%, which gives "50%%UnsetC:".
  for (const auto& c : cases) EXPECT_EQ(Expand(c.text), c.expanded);

  char16_t small[4];
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%SystemRoot%", small, 4), 11u) << "the size needed, terminator included";
  char ansi[32];
  EXPECT_EQ(ExpandEnvironmentStringsA("%TEMP%", ansi, 32), 16u);
  EXPECT_STREQ(ansi, "C:\\Windows\\Temp");
  EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, small, 4), 0u);
}

}  // namespace
