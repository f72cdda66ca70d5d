#include "platform/services/accounts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "tests/common/machine_fixture.h"

namespace {

using vqxtest::MachineTest;

// A SID from its text form, freed at the end of the test.
class Sid {
 public:
  explicit Sid(const char* text) { ok_ = ConvertStringSidToSidA(text, &sid_); }
  ~Sid() { LocalFree(sid_); }
  PSID get() const { return sid_; }
  bool ok() const { return ok_; }

 private:
  PSID sid_ = nullptr;
  bool ok_ = false;
};

std::string Name(PSID sid, std::string* domain = nullptr, SID_NAME_USE* use = nullptr) {
  char name[64], domainText[64];
  DWORD nameLength = 64, domainLength = 64;
  SID_NAME_USE kind{};
  if (!LookupAccountSidA(nullptr, sid, name, &nameLength, domainText, &domainLength, &kind)) return "<failed>";
  if (domain) *domain = domainText;
  if (use) *use = kind;
  return std::string(name, nameLength);
}

TEST_F(MachineTest, SidTextRoundTripsThroughTheBinaryForm) {
  const char* texts[] = {"S-1-5-21-1004336348-1177238915-682003330-1003", "S-1-5-18", "S-1-1-0", "S-1-5",
                         "S-1-0x123456789ABC-7"};
  for (const char* text : texts) {
    Sid sid(text);
    ASSERT_TRUE(sid.ok()) << text;
    EXPECT_TRUE(IsValidSid(sid.get()));
    LPWSTR back = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(sid.get(), &back));
    EXPECT_EQ(std::u16string(back), std::u16string(text, text + std::char_traits<char>::length(text))) << text;
    LocalFree(back);
  }
  Sid system("S-1-5-18");
  const BYTE expected[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  ASSERT_EQ(GetLengthSid(system.get()), sizeof(expected));
  EXPECT_EQ(0, memcmp(system.get(), expected, sizeof(expected)));
}

TEST_F(MachineTest, TextsThatAreNoSidAreRefused) {
  const char* bad[] = {"",
                       "S-1",
                       "S-2-5-18",
                       "X-1-5-18",
                       "S-1-5--18",
                       "S-1-5-4294967296",
                       "S-1-5-18-",
                       "S-1-281474976710656-1",
                       "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"};
  for (const char* text : bad) {
    PSID sid = nullptr;
    EXPECT_FALSE(ConvertStringSidToSidA(text, &sid)) << text;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID)) << text;
  }
  BYTE badRevision[] = {2, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  EXPECT_FALSE(IsValidSid(badRevision));
  EXPECT_EQ(GetLengthSid(badRevision), 0u);
}

TEST_F(MachineTest, AccountsComeFromTheMachineProfile) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.userName = "Ann";
  profile.userSid = "S-1-5-21-1-2-3-1000";
  profile.accounts = "Bob:S-1-5-21-1-2-3-1001;Carol:S-1-5-21-1-2-3-1002";
  profile.computerName = "DESK";
  UseProfile(profile);

  const struct {
    const char* sid;
    const char* name;
    const char* domain;
    SID_NAME_USE use;
  } cases[] = {
      {"S-1-5-21-1-2-3-1000", "Ann", "DESK", SidTypeUser},
      {"S-1-5-21-1-2-3-1002", "Carol", "DESK", SidTypeUser},
      {"S-1-5-18", "SYSTEM", "NT AUTHORITY", SidTypeWellKnownGroup},
      {"S-1-5-32-544", "Administrators", "BUILTIN", SidTypeAlias},
  };
  for (const auto& c : cases) {
    Sid sid(c.sid);
    std::string domain;
    SID_NAME_USE use{};
    EXPECT_EQ(Name(sid.get(), &domain, &use), c.name) << c.sid;
    EXPECT_EQ(domain, c.domain) << c.sid;
    EXPECT_EQ(use, c.use) << c.sid;
  }
  Sid stranger("S-1-5-21-1-2-3-1099");
  EXPECT_EQ(Name(stranger.get()), "<failed>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

TEST_F(MachineTest, LookupTellsTheSizesNeededWhenABufferIsShort) {
  Sid system("S-1-5-18");
  WCHAR name[4], domain[64];
  DWORD nameLength = 4, domainLength = 64;
  EXPECT_FALSE(LookupAccountSidW(nullptr, system.get(), name, &nameLength, domain, &domainLength, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(nameLength, 7u) << "\"SYSTEM\" and its terminator";
  EXPECT_EQ(domainLength, 13u);
  WCHAR bigger[7];
  EXPECT_TRUE(LookupAccountSidW(u"\\\\VQXMACHINE", system.get(), bigger, &nameLength, domain, &domainLength, nullptr));
  EXPECT_EQ(std::u16string(bigger), u"SYSTEM");
  EXPECT_EQ(nameLength, 6u);

  nameLength = domainLength = 64;
  EXPECT_FALSE(LookupAccountSidW(u"OTHER", system.get(), bigger, &nameLength, domain, &domainLength, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));

  UseProfile(vqxtest::ProfileNamed("win98"));
  EXPECT_EQ(Name(system.get()), "<failed>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

}  // namespace
