/*
 * Sets a computer name in the machine profile and checks what the ANSI and wide GetComputerName
 * calls report for it. The fixture copies the current profile, changes the name and installs the
 * copy, so UseName must run before the query. The size argument carries the buffer's capacity in
 * and the length or the needed size out.
 */
#include "platform/kernel/computer_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/base/error.h"
#include "tests/common/machine_fixture.h"

namespace {

class ComputerNameTest : public vqxtest::MachineTest {
 protected:
  void UseName(const std::string& name) {
    platform::MachineProfile profile = platform::Machine();
    profile.computerName = name;
    UseProfile(profile);
  }
};

TEST_F(ComputerNameTest, TheNameIsTheProfilesInUpperCaseCutToFifteen) {
  const struct {
    const char* profile;
    const char* expected;
  } cases[] = {
      {"Office-Pc7", "OFFICE-PC7"},
      {"averyveryverylongname", "AVERYVERYVERYLO"},
      {"X", "X"},
  };
  for (const auto& c : cases) {
    UseName(c.profile);
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // The capacity counts characters, so sizeof serves for the char buffer, but the wide call
    // below needs the element count.
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size)) << c.profile;
    EXPECT_STREQ(name, c.expected);
    // On success the size leaves out the terminator: "OFFICE-PC7" gives 10.
    EXPECT_EQ(size, std::string(c.expected).size());

    WCHAR wide[MAX_COMPUTERNAME_LENGTH + 1] = {};
    size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(wide, &size));
    EXPECT_EQ(std::u16string(wide), std::u16string(c.expected, c.expected + std::string(c.expected).size()));
  }
}

TEST_F(ComputerNameTest, ASmallBufferGetsTheSizeNeededAndNothingWritten) {
  UseName("printhost");
  char name[9];
  std::fill(std::begin(name), std::end(name), 'z');
  DWORD size = sizeof name;  // nine letters leave no room for the terminator
  EXPECT_FALSE(GetComputerNameA(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(name[0], 'z');

  // A null buffer with size 0 still asks for the length: nine letters and the terminator make 10.
  size = 0;
  EXPECT_FALSE(GetComputerNameA(nullptr, &size));
  EXPECT_EQ(size, 10u);
  EXPECT_FALSE(GetComputerNameA(name, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
