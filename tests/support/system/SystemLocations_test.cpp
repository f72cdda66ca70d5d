// The default-printer entry, the device path and the user's environment
// values; and the user name and the restart of SystemInfo.
#include "support/system/SystemLocations.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/environment.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/user/shutdown.h"
#include "support/base/ProductInfo.h"
#include "support/system/SystemInfo.h"
#include "support/system/spooler/CDriverList.h"
#include "tests/support/registry_fixture.h"

namespace vqxtest {
namespace {

// Empty on purpose: the tests need nothing beyond RegistryTest and get a suite name of their own.
class SystemLocationsTest : public RegistryTest {};

constexpr DWORD kExpandSz = 2;  // REG_EXPAND_SZ
const char kVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";

// The entry is one line of text, printer, driver and port with commas between. With the second
// argument false the whole line is returned, with true only the part before the first comma.
TEST_F(SystemLocationsTest, TheDefaultPrinterEntryWholeOrItsName) {
  // Filled with "x" so that an empty text afterwards proves the call wrote the terminator itself.
  // The other buffers here start the same way for the same reason.
  TCHAR entry[MAX_PATH] = TEXT("x");
  // No Device entry has been written yet, so the length is 0 and the buffer is emptied.
  EXPECT_EQ(GetDefaultPrinterEntry(entry, false), 0);
  EXPECT_EQ(entry[0], 0);
  ASSERT_TRUE(WriteProfileString(TEXT("Windows"), TEXT("Device"), TEXT("Vellumpage PDF,vqxdrv,VQX1:")));
  EXPECT_EQ(GetDefaultPrinterEntry(entry, false), 27);
  EXPECT_EQ(Utf8(entry), "Vellumpage PDF,vqxdrv,VQX1:");
  // The cut falls at the first comma: 14 of the 27 characters are left.
  EXPECT_EQ(GetDefaultPrinterEntry(entry, true), 14);
  EXPECT_EQ(Utf8(entry), "Vellumpage PDF");
}

// A folder counts only when the program lies directly in a numbered folder below the driver
// directory. The closing backslash of the program's folder may be there or not, as the first two
// rows show.
TEST_F(SystemLocationsTest, TheDriverVersionFolderIsTheProgramFolderNumberInsideTheDriverDirectory) {
  const std::string directory = "C:\\WINDOWS\\System32\\spool\\drivers\\W32X86";
  struct Case {
    std::string program;
    const char* folder;  // empty: no number
  } cases[] = {
      {directory + "\\3\\", "3"},
      {directory + "\\2", "2"},
      {"c:\\windows\\system32\\SPOOL\\drivers\\w32x86\\3\\", "3"},  // without regard to case
      {directory + "\\0\\", ""},                                    // 0 names no version
      {directory + "\\Extra\\", ""},
      {directory + "\\", ""},
      {"C:\\Program Files\\Vellumpage\\3\\", ""},  // not in the driver directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TCHAR out[8] = TEXT("x");
    // The result is the length of the number text, 1 for "3", and 0 wherever the text stays empty.
    EXPECT_EQ(DriverVersionFolderOf(T(directory).c_str(), T(c.program).c_str(), out),
              static_cast<int>(std::string(c.folder).size()));
    EXPECT_EQ(Utf8(out), c.folder);
  }
  // The tests' program is not in the driver directory: the folder is the
  // installed driver's version, and both texts are given as asked.
  TCHAR installed[8] = TEXT("x"), folder[8] = TEXT("x");
  GetDriverVersionTexts(installed, folder);
  EXPECT_EQ(Utf8(installed), Utf8(GetInstalledDriverVersionText()));
  EXPECT_EQ(Utf8(folder), Utf8(installed));
  // The first text may be left out with null; the second is then still filled.
  GetDriverVersionTexts(nullptr, folder);
  EXPECT_EQ(Utf8(folder), Utf8(GetDriverVersionFolderText()));
}

TEST_F(SystemLocationsTest, TheDevicePathIsItsFirstFolderExpandedInFull) {
  // A variable far longer than its name: the expansion needs more than
  // twice the stored text.
  const std::string longFolder = "C:\\" + std::string(200, 'd');
  // The folder is 203 characters long, while the stored "%DRIVERS%;C:\Other" has 18. A buffer of
  // twice the stored length would hold 36.
  ASSERT_TRUE(SetEnvironmentVariable(TEXT("DRIVERS"), T(longFolder).c_str()));
  // With 263 characters this is longer than a MAX_PATH buffer (260) even before "\inf" is added,
  // so the result has to be empty.
  const std::string tooLong = "C:\\" + std::string(MAX_PATH, 't');
  ASSERT_TRUE(SetEnvironmentVariable(TEXT("HUGE"), T(tooLong).c_str()));
  TCHAR windows[MAX_PATH];
  // Read from the environment, not written out here, so that the expected path follows the Windows
  // folder of the simulated machine.
  ASSERT_GT(GetEnvironmentVariable(TEXT("SystemRoot"), windows, MAX_PATH), 0u);
  const struct {
    const char* stored;  // null: no value
    DWORD type;
    std::string expected;
  } cases[] = {
      {nullptr, 0, ""},
      {"%DRIVERS%;C:\\Other", kExpandSz, longFolder},
      {"%SystemRoot%\\inf", kExpandSz, Utf8(windows) + "\\inf"},
      {"%SystemRoot%\\inf", 1, "%SystemRoot%\\inf"},  // REG_SZ is taken as stored
      {"%HUGE%\\inf;C:\\inf", kExpandSz, ""},         // never cut into another path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "no value");
    // A stored value stays for the rows after it, so the row without a value has to come first;
    // each later row replaces the value before it.
    if (c.stored) PutString(HKEY_LOCAL_MACHINE, kVersionKey, "DevicePath", c.stored, c.type);
    TCHAR path[MAX_PATH] = TEXT("x");
    EXPECT_EQ(GetDevicePath(path), static_cast<int>(c.expected.size()));
    EXPECT_EQ(Utf8(path), c.expected);
  }
  // Neither the missing value nor the overlong path may raise a message box.
  EXPECT_TRUE(TakeBoxes().empty());
}

// Values are handed over without expansion, even when their type is REG_EXPAND_SZ: the 33
// characters counted below include the literal %USERPROFILE%.
TEST_F(SystemLocationsTest, TheUsersEnvironmentValuesAsStored) {
  TCHAR value[kEnvironmentValueSize] = TEXT("x");
  EXPECT_EQ(GetUserEnvironmentValue(TEXT("TEMP"), value), 0) << "no Environment key";
  EXPECT_EQ(value[0], 0);
  PutString(HKEY_CURRENT_USER, "Environment", "TEMP", "%USERPROFILE%\\Local Settings\\Temp", kExpandSz);
  // As many characters as the buffer has units, which leaves no room for the terminator.
  PutString(HKEY_CURRENT_USER, "Environment", "LONG", std::string(kEnvironmentValueSize, 'v'));
  EXPECT_EQ(GetUserEnvironmentValue(TEXT("TEMP"), value), 33);
  EXPECT_EQ(Utf8(value), "%USERPROFILE%\\Local Settings\\Temp");
  // Here the key exists and only the value is missing; the first call above had no key at all.
  EXPECT_EQ(GetUserEnvironmentValue(TEXT("PATH"), value), 0);
  EXPECT_EQ(GetUserEnvironmentValue(TEXT("LONG"), value), 0) << "one unit too long for the buffer";
  EXPECT_EQ(value[0], 0);
}

TEST_F(SystemLocationsTest, TheUserNameOfTheSession) {
  platform::MachineProfile profile = ProfileNamed("winxp");
  profile.userName = "Jörg";
  UseProfile(profile);
  TCHAR name[kUserNameSize];
  // The length counts TCHARs: 4 for this name, although its UTF-8 form in the profile takes 5
  // bytes.
  EXPECT_EQ(GetUserNameText(name), 4);
  EXPECT_EQ(Utf8(name), "Jörg");
  profile.userName = std::string(kUserNameSize, 'n');  // one more than fits
  UseProfile(profile);
  // The buffer still holds the name from the call before, so the empty text shows that a failure
  // clears it.
  EXPECT_EQ(GetUserNameText(name), 0);
  EXPECT_EQ(name[0], 0);
}

TEST_F(SystemLocationsTest, ARestartNeedsTheShutdownPrivilegeAndIsOnlyRecorded) {
  UseWindows("winxp");
  EXPECT_TRUE(RestartWindows());
  // The simulated platform keeps a list of the requests, which lets the test look at the flags
  // without a real restart.
  auto requests = platform::ShutdownRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].flags, static_cast<UINT>(EWX_REBOOT));

  platform::MachineProfile profile = ProfileNamed("winxp");
  // This list replaces the profile's own privileges, so the shutdown privilege is no longer among
  // those held.
  profile.privileges = "SeChangeNotifyPrivilege";
  UseProfile(profile);
  EXPECT_FALSE(RestartWindows()) << "the account does not hold the privilege";
  // Still the one request from above: the refused call has added none.
  EXPECT_EQ(platform::ShutdownRequests().size(), 1u);
}

}  // namespace
}  // namespace vqxtest
