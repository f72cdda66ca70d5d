// GetUserName gives the profile's user, counting the terminator.
#include "platform/services/user_name.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class UserNameTest : public MachineTest {};

TEST_F(UserNameTest, TheNameIsTheProfilesInBothForms) {
  platform::MachineProfile profile = platform::Machine();
  // The two UTF-8 bytes C3 BC are one character, FC in code page 1252 and U+00FC in UTF-16. Both
  // forms therefore have six characters and report 7 with the terminator.
  profile.userName = "J\xC3\xBCrgen";  // UTF-8 in the profile
  UseProfile(profile);
  char name[UNLEN + 1] = {};
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_STREQ(name, "J\xFCrgen") << "code page 1252";
  EXPECT_EQ(size, 7u) << "with the terminator";
  WCHAR wide[UNLEN + 1] = {};
  // The size is in characters, not bytes, and the ANSI call has already overwritten it with 7, so
  // it must be set again.
  size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(wide, &size));
  EXPECT_EQ(std::u16string(wide), u"J\u00FCrgen");
  EXPECT_EQ(size, 7u);
}

TEST_F(UserNameTest, ASmallBufferIsToldTheSizeNeeded) {
  // Four characters hold "User" but not its terminator, so the buffer is exactly one short. The x
  // shows whether a failing call wrote anything.
  char name[4] = {'x', 'x', 'x', 'x'};
  DWORD size = sizeof name;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameA(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 5u) << "\"User\" and its terminator";
  EXPECT_EQ(name[0], 'x') << "nothing written";
  EXPECT_FALSE(GetUserNameA(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null buffer with a size of 0 is a valid way to ask for the length, unlike the null size
  // pointer above.
  size = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 5u);
}

}  // namespace
}  // namespace vqxtest
