/*
 * Checks SID text conversion, lookups from SID to account and back, and SID copying. Sid holds a
 * SID parsed from text, while Name and LookUpName each run one lookup and turn its buffers into
 * strings that the tests can compare. Lookups answer from the machine profile in force, so a test
 * that needs certain accounts calls UseProfile first. Under the win98 profile the same lookups
 * fail with ERROR_CALL_NOT_IMPLEMENTED.
 */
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
  // LocalFree accepts null, so a failed conversion needs no special case.
  ~Sid() { LocalFree(sid_); }
  PSID get() const { return sid_; }
  bool ok() const { return ok_; }

 private:
  PSID sid_ = nullptr;
  bool ok_ = false;
};

// Looks up the SID on the local machine. A failure gives "<failed>", leaves domain and use
// untouched, and lets the caller read the reason from GetLastError.
std::string Name(PSID sid, std::string* domain = nullptr, SID_NAME_USE* use = nullptr) {
  char name[64], domainText[64];
  DWORD nameLength = 64, domainLength = 64;
  SID_NAME_USE kind{};
  if (!LookupAccountSidA(nullptr, sid, name, &nameLength, domainText, &domainLength, &kind)) return "<failed>";
  if (domain) *domain = domainText;
  if (use) *use = kind;
  // After a successful call nameLength no longer counts the NUL.
  return std::string(name, nameLength);
}

TEST_F(MachineTest, SidTextRoundTripsThroughTheBinaryForm) {
  // The edge forms are a SID with no sub-authority (S-1-5) and an authority above 32 bits, which
  // is written in hexadecimal.
  const char* texts[] = {"S-1-5-21-1004336348-1177238915-682003330-1003", "S-1-5-18", "S-1-1-0", "S-1-5",
                         "S-1-0x123456789ABC-7"};
  for (const char* text : texts) {
    Sid sid(text);
    ASSERT_TRUE(sid.ok()) << text;
    EXPECT_TRUE(IsValidSid(sid.get()));
    LPWSTR back = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(sid.get(), &back));
    // Widening char by char is enough because SID text is plain ASCII.
    EXPECT_EQ(std::u16string(back), std::u16string(text, text + std::char_traits<char>::length(text))) << text;
    LocalFree(back);
  }
  Sid system("S-1-5-18");
  // Revision 1, one sub-authority, the authority 5 in six bytes with the highest first, then 18 in
  // four bytes with the lowest first: 12 bytes in all.
  const BYTE expected[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  ASSERT_EQ(GetLengthSid(system.get()), sizeof(expected));
  EXPECT_EQ(0, memcmp(system.get(), expected, sizeof(expected)));
}

TEST_F(MachineTest, TextsThatAreNoSidAreRefused) {
  // Among these, 4294967296 is 2^32, one past a 32-bit sub-authority, and 281474976710656 is 2^48,
  // one past the 48-bit authority. The last text has 16 sub-authorities where 15 are the limit.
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
  // The bytes of S-1-5-18 with revision 2 in place of 1; the length of an invalid SID is reported
  // as 0.
  BYTE badRevision[] = {2, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  EXPECT_FALSE(IsValidSid(badRevision));
  EXPECT_EQ(GetLengthSid(badRevision), 0u);
}

TEST_F(MachineTest, AccountsComeFromTheMachineProfile) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.userName = "Ann";
  profile.userSid = "S-1-5-21-1-2-3-1000";
  // Further accounts are name:SID pairs separated by semicolons; their domain is the computer
  // name.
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
  // Shares the machine's SID prefix, but no account in the profile ends in 1099.
  Sid stranger("S-1-5-21-1-2-3-1099");
  EXPECT_EQ(Name(stranger.get()), "<failed>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
}

TEST_F(MachineTest, LookupTellsTheSizesNeededWhenABufferIsShort) {
  Sid system("S-1-5-18");
  WCHAR name[4], domain[64];
  // Only the name buffer is too short: "SYSTEM" needs 7 units, while "NT AUTHORITY" with its NUL
  // needs 13 of the 64 offered. The failed call still reports both sizes.
  DWORD nameLength = 4, domainLength = 64;
  EXPECT_FALSE(LookupAccountSidW(nullptr, system.get(), name, &nameLength, domain, &domainLength, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(nameLength, 7u) << "\"SYSTEM\" and its terminator";
  EXPECT_EQ(domainLength, 13u);
  WCHAR bigger[7];
  // Both lengths carry over from the failed call, so this shows that the reported sizes are just
  // enough. The server name is the machine's own, with leading backslashes.
  EXPECT_TRUE(LookupAccountSidW(u"\\\\VQXMACHINE", system.get(), bigger, &nameLength, domain, &domainLength, nullptr));
  EXPECT_EQ(std::u16string(bigger), u"SYSTEM");
  // On success the length leaves out the NUL, so 7 becomes 6.
  EXPECT_EQ(nameLength, 6u);

  nameLength = domainLength = 64;
  // Another machine's name fails even for a well-known SID.
  EXPECT_FALSE(LookupAccountSidW(u"OTHER", system.get(), bigger, &nameLength, domain, &domainLength, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));

  // The SID made under the earlier profile is used again, so only the lookup itself can fail here.
  UseProfile(vqxtest::ProfileNamed("win98"));
  EXPECT_EQ(Name(system.get()), "<failed>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

}  // namespace

namespace {

// The result of one name lookup; sid and domain stay empty when it fails, and error is 0 when it
// succeeds.
struct NameLookup {
  BOOL ok = FALSE;
  DWORD error = 0;
  std::string sid;
  std::string domain;
  SID_NAME_USE use = SidTypeInvalid;
};

NameLookup LookUpName(const char* name) {
  NameLookup result;
  BYTE sid[SECURITY_MAX_SID_SIZE];
  char domain[64];
  DWORD sidSize = sizeof sid, domainLength = sizeof domain;
  result.ok = LookupAccountNameA(nullptr, name, sid, &sidSize, domain, &domainLength, &result.use);
  // The error is taken at once, before a later call can replace it.
  result.error = result.ok ? 0 : GetLastError();
  if (result.ok) {
    LPSTR text = nullptr;
    if (ConvertSidToStringSidA(sid, &text)) result.sid = text;
    // text is still null if the conversion failed, which LocalFree allows.
    LocalFree(text);
    result.domain = std::string(domain, domainLength);
  }
  return result;
}

TEST_F(MachineTest, LookupAccountNameFindsUsersDomainsAndWellKnownAccounts) {
  platform::MachineProfile profile = vqxtest::ProfileNamed("winxp");
  profile.userName = "Ann";
  profile.userSid = "S-1-5-21-1-2-3-1003";
  profile.computerName = "DESK";
  // The second account is named like the computer on purpose, to test which of the two a bare name
  // finds.
  profile.accounts = "Bob:S-1-5-21-1-2-3-1004;DESK:S-1-5-21-1-2-3-1005";
  UseProfile(profile);
  // The rows also show that case is ignored in both parts of a name, and that the domain's SID is
  // a user's SID without its last number.
  const struct {
    const char* name;
    const char* sid;  // null: not found
    const char* domain;
    SID_NAME_USE use;
  } rows[] = {
      {"ann", "S-1-5-21-1-2-3-1003", "DESK", SidTypeUser},
      {"desk\\BOB", "S-1-5-21-1-2-3-1004", "DESK", SidTypeUser},
      // A user named like the computer: the bare name is the domain, the
      // qualified one the user.
      {"DESK", "S-1-5-21-1-2-3", "DESK", SidTypeDomain},
      {"DESK\\desk", "S-1-5-21-1-2-3-1005", "DESK", SidTypeUser},
      {"BUILTIN\\Administrators", "S-1-5-32-544", "BUILTIN", SidTypeAlias},
      {"SYSTEM", "S-1-5-18", "NT AUTHORITY", SidTypeWellKnownGroup},
      {"Carol", nullptr, "", SidTypeInvalid},
      {"OTHER\\Ann", nullptr, "", SidTypeInvalid},
  };
  for (const auto& row : rows) {
    const NameLookup found = LookUpName(row.name);
    // For a name that is not found only the failure and its error are checked, not the domain and
    // use columns.
    if (!row.sid) {
      EXPECT_FALSE(found.ok) << row.name;
      EXPECT_EQ(found.error, static_cast<DWORD>(ERROR_NONE_MAPPED)) << row.name;
      continue;
    }
    ASSERT_TRUE(found.ok) << row.name << " error " << found.error;
    EXPECT_EQ(found.sid, row.sid) << row.name;
    EXPECT_EQ(found.domain, row.domain) << row.name;
    EXPECT_EQ(found.use, row.use) << row.name;
  }
}

TEST_F(MachineTest, LookupAccountNameReportsTheSizesItNeeds) {
  // Zero sizes with null buffers ask only for the sizes needed.
  DWORD sidSize = 0, domainLength = 0;
  SID_NAME_USE use = SidTypeInvalid;
  EXPECT_FALSE(LookupAccountNameA(nullptr, "User", nullptr, &sidSize, nullptr, &domainLength, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // 8 bytes of header and 5 times 4 bytes of sub-authorities.
  EXPECT_EQ(sidSize, 28u);       // five sub-authorities
  EXPECT_EQ(domainLength, 11u);  // "VQXMACHINE" and its terminator
  // A SID buffer one byte short still fails, and writes nothing.
  BYTE sid[28] = {};
  char domain[11];
  sidSize = 27;
  EXPECT_FALSE(LookupAccountNameA(nullptr, "User", sid, &sidSize, domain, &domainLength, &use));
  // A SID starts with its revision, 1, so a zero here shows that the buffer was not filled.
  EXPECT_EQ(sid[0], 0);
  // The size is an input as well and is set again before the retry, now to exactly what is needed.
  sidSize = 28;
  ASSERT_TRUE(LookupAccountNameA(nullptr, "User", sid, &sidSize, domain, &domainLength, &use));
  EXPECT_TRUE(IsValidSid(sid));
  EXPECT_EQ(domainLength, 10u);

  UseProfile(vqxtest::ProfileNamed("win98"));
  EXPECT_FALSE(LookupAccountNameA(nullptr, "User", sid, &sidSize, domain, &domainLength, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST_F(MachineTest, CopySidChecksTheRoom) {
  Sid source("S-1-5-32-544");
  // Two sub-authorities make 8 + 2 * 4 = 16 bytes, so a room of 15 is one byte short and 16 is an
  // exact fit.
  BYTE copy[16];
  EXPECT_FALSE(CopySid(15, copy, source.get()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(CopySid(16, copy, source.get()));
  EXPECT_TRUE(EqualSid(copy, source.get()));
}

}  // namespace
