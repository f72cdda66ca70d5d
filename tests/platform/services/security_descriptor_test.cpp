// Security descriptors and DACLs built as the system builds the attributes
// of its pipe, and read back as the pipe server reads them.
#include "platform/services/security_descriptor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "tests/common/machine_fixture.h"

namespace vqxtest {
namespace {

class SecurityDescriptorTest : public MachineTest {
 protected:
  // The conversion allocates its text with LocalAlloc, so it is copied and then freed here. A SID
  // that cannot be converted gives "(invalid)", which matches no expected SID.
  static std::string Text(PSID sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "(invalid)";
    std::string result = text;
    LocalFree(text);
    return result;
  }
};

TEST_F(SecurityDescriptorTest, ADaclForTheUserAndTheSystemReadsBack) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system = nullptr, admins = nullptr;
  // The count of 1 says how many of the eight sub-authorities are used; the zeros after it only
  // fill the parameter list.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &admins));
  EXPECT_EQ(Text(system), "S-1-5-18");
  EXPECT_EQ(Text(admins), "S-1-5-32-544");
  PSID user = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA(platform::Machine().userSid.c_str(), &user));

  // ACCESS_ALLOWED_ACE already contains the first DWORD of its SID as SidStart, so that DWORD is
  // subtracted once per entry. With a user SID of five sub-authorities: 8 for the ACL, 2 * 8 for
  // the entries, 28 and 12 for the SIDs, 64 bytes in all.
  const DWORD size =
      sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(user) + GetLengthSid(system);
  // DWORD elements give the ACL its alignment, and the division rounds up: 64 bytes become 16
  // elements. Rounding adds at most three bytes, too few for another entry.
  std::vector<DWORD> storage((size + 3) / 4);
  PACL acl = reinterpret_cast<PACL>(storage.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(storage.size() * 4), ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ | GENERIC_WRITE, user));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ | GENERIC_WRITE, system));
  // Clears the last error so that the code checked below must come from the refused call.
  SetLastError(0);
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, admins)) << "the list is full";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));
  // The refused entry must not be counted, or readers would walk past the end of the list.
  EXPECT_EQ(acl->AceCount, 2);

  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
  // Both flags start as the opposite of what is expected, so the checks also prove that they were
  // written.
  BOOL present = FALSE, defaulted = TRUE;
  PACL read = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(&descriptor, &present, &read, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  // The descriptor refers to the caller's ACL and holds no copy, so `storage` has to live as long
  // as the descriptor is used.
  ASSERT_EQ(read, acl);
  const std::string expected[] = {platform::Machine().userSid, "S-1-5-18"};
  for (DWORD i = 0; i < 2; ++i) {
    LPVOID entry = nullptr;
    ASSERT_TRUE(GetAce(read, i, &entry));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
    // SidStart is the first word of the SID stored inside the entry, so its address serves as the
    // SID. The entries come back in the order they were added.
    EXPECT_EQ(Text(&allowed->SidStart), expected[i]);
  }
  LPVOID none = nullptr;
  EXPECT_FALSE(GetAce(read, 2, &none));
  // The release must match the allocation: FreeSid for AllocateAndInitializeSid, LocalFree for the
  // SID converted from text.
  FreeSid(system);
  FreeSid(admins);
  LocalFree(user);
}

TEST_F(SecurityDescriptorTest, BrokenRecordsAreRefused) {
  SECURITY_DESCRIPTOR descriptor;
  EXPECT_FALSE(InitializeSecurityDescriptor(&descriptor, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_REVISION));
  DWORD storage[16] = {};
  PACL acl = reinterpret_cast<PACL>(storage);
  // Six bytes cannot hold even the 8-byte ACL header.
  EXPECT_FALSE(InitializeAcl(acl, 6, ACL_REVISION));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(InitializeAcl(acl, sizeof storage, ACL_REVISION));
  acl->AceCount = 3;  // entries that are not there
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  // The count claims three entries, but only zeros follow the header. Both adding an entry and
  // attaching the list to a descriptor must notice this instead of walking the entries.
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_READ, everyone));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACL));
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_FALSE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACL));
  // A SID built this way has at most eight sub-authorities, so nine is refused.
  EXPECT_FALSE(AllocateAndInitializeSid(&world, 9, 0, 0, 0, 0, 0, 0, 0, 0, &everyone));
  FreeSid(everyone);
}

}  // namespace
}  // namespace vqxtest
