// File operations recorded for the next start: the NT registry list, and
// Windows 9x, which has none.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/kernel/files.h"
#include "platform/registry/internal/reboot.h"
#include "platform/registry/registry.h"
#include "tests/common/machine_fixture.h"
#include "tests/platform/registry/registry_test_util.h"

namespace vqxtest {
namespace {

// Checks how file operations put off until the next start are recorded, down to each NUL of the
// list. Operations are scheduled directly through platform::ScheduleFileOperationAtReboot or
// through MoveFileExW, and the fixture then reads the raw registry value back for comparison with
// a string built from Z pieces. The Windows 98 case expects the call to fail and to leave no key
// behind.
const char16_t kSessionManager[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// A string with its terminating NUL, as a list holds it.
std::u16string Z(const std::u16string& text) { return text + u'\0'; }

class RebootTest : public MachineTest {
 protected:
  // Returns the raw characters of the value, inner and closing NULs included. Failures come back
  // as marker text, so a mismatch shows its cause. The buffer holds 1024 characters; a longer list
  // would read as "<no value>". The size is in bytes, hence the halving.
  std::u16string Pending() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    std::u16string data(1024, u'\0');
    DWORD size = static_cast<DWORD>(data.size() * 2), type = 0;
    const LONG result = RegQueryValueExW(key, u"PendingFileRenameOperations", nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_MULTI_SZ) return u"<no value>";
    data.resize(size / 2);
    return data;
  }
};

TEST_F(RebootTest, NtAppendsPairsToPendingFileRenameOperations) {
  ASSERT_TRUE(platform::ScheduleFileOperationAtReboot(u"C:\\a.tmp", u"C:\\b.dll", true));
  ASSERT_TRUE(platform::ScheduleFileOperationAtReboot(u"C:\\gone.tmp", u"", false));
  ASSERT_TRUE(platform::ScheduleFileOperationAtReboot(u"\\\\srv\\share\\x", u"C:\\y", false));
  // Each pair is a source and a destination. An empty destination stands for deletion and "!" for
  // replacing. An empty string can thus sit in the middle of the list, and appending must not take
  // it for the end.
  const std::u16string expected = Z(u"\\??\\C:\\a.tmp") + Z(u"!\\??\\C:\\b.dll") + Z(u"\\??\\C:\\gone.tmp") + Z(u"") +
                                  Z(u"\\??\\UNC\\srv\\share\\x") + Z(u"\\??\\C:\\y") + Z(u"");
  EXPECT_EQ(expected, Pending());
}

TEST_F(RebootTest, NtKeepsTheWellFormedPartOfABrokenList) {
  HKEY key = MakeKey(HKEY_LOCAL_MACHINE, kSessionManager);
  // A pair, then a source without its destination and without the end.
  const std::u16string broken = Z(u"\\??\\C:\\s") + Z(u"\\??\\C:\\d") + u"\\??\\C:\\orphan";
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueExW(key, u"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(broken.data()), static_cast<DWORD>(broken.size() * 2)));
  RegCloseKey(key);
  ASSERT_TRUE(platform::ScheduleFileOperationAtReboot(u"C:\\n", u"", false));
  // The orphaned source is dropped and the new pair takes its place. Of the two empty strings, the
  // first is the new pair's destination and the second ends the list.
  EXPECT_EQ(Z(u"\\??\\C:\\s") + Z(u"\\??\\C:\\d") + Z(u"\\??\\C:\\n") + Z(u"") + Z(u""), Pending());
}

TEST_F(RebootTest, MoveFileExDelayedIsRecorded) {
  std::ofstream(HostPath("C:\\old.dll")) << "x";
  // A null destination is recorded just like the empty one passed to
  // ScheduleFileOperationAtReboot.
  ASSERT_TRUE(MoveFileExW(u"C:\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(Z(u"\\??\\C:\\old.dll") + Z(u"") + Z(u""), Pending());
}

TEST_F(RebootTest, MoveFileExWithReplaceMarksTheDestination) {
  std::ofstream(HostPath("C:\\new.dll")) << "x";
  ASSERT_TRUE(MoveFileExW(u"C:\\new.dll", u"C:\\old.dll", MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Z(u"\\??\\C:\\new.dll") + Z(u"!\\??\\C:\\old.dll") + Z(u""), Pending());
}

TEST_F(RebootTest, Windows9xHasNoDelayedOperations) {
  UseProfile(ProfileNamed("win98"));
  std::ofstream(HostPath("C:\\NEW.TMP")) << "x";
  EXPECT_FALSE(MoveFileExW(u"C:\\NEW.TMP", u"C:\\OLD.DLL", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  EXPECT_EQ(u"<no key>", Pending());
}

}  // namespace
}  // namespace vqxtest
