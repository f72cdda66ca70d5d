// CUserProfileKey: one user's profile entry, and the user's hive.
#include "support/system/settings/CUserProfileKey.h"

#include <cstring>

#include "platform/base/tstring.h"
#include "platform/registry/registry.h"
#include "platform/services/accounts.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/settings/CProfileListKey.h"

namespace {

// LookupAccountSid delivers the domain along with the account name; it is needed only for the call
// and then dropped.
constexpr int kDomainNameSize = 256;

}  // namespace

// A profile that does not open leaves the key closed: LoadHive then gives 0.
CUserProfileKey::CUserProfileKey(LPCTSTR sid) { (void)Open(HKEY_LOCAL_MACHINE, TEXT("%s\\%s"), kProfileListPath, sid); }

CUserProfileKey::~CUserProfileKey() = default;

int CUserProfileKey::LoadHive(LPTSTR hiveName) {
  if (hiveName) hiveName[0] = 0;
  TCHAR folder[MAX_PATH], file[MAX_PATH];
  // A length of 0 covers a missing, unsuitable or empty folder value, so no hive is looked for
  // relative to nothing.
  if (!GetPath() || GetStringInto(TEXT("ProfileImagePath"), folder, MAX_PATH, true) == 0) return 0;
  if (!*JoinPath(folder, TEXT("ntuser.dat"), file)) return 0;
  LPCTSTR name = GetFileNamePart(GetPath());
  // The name is copied before the load, so hiveName can be filled although the result is 0.
  if (hiveName) CopyStringBounded(hiveName, MAX_PATH, name);
  if (RegLoadKey(HKEY_USERS, name, file) != ERROR_SUCCESS) return 0;
  return static_cast<int>(_tcslen(name));
}

LPCTSTR CUserProfileKey::GetAccountName() {
  accountName_[0] = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Eight bytes are a SID's fixed part, before its sub-authorities; the upper limit keeps the copy
  // below inside `sid`.
  if (!GetBinary(TEXT("Sid"), &data, &size) || size < 8 || size > SECURITY_MAX_SID_SIZE) return nullptr;
  // The value's bytes must hold exactly the SID they announce.
  BYTE sid[SECURITY_MAX_SID_SIZE];
  std::memcpy(sid, data, size);
  // Validity comes first because GetLengthSid is defined only for a valid SID. Five
  // sub-authorities announce 8 + 5 * 4 = 28 bytes, so a value of 24 bytes is refused.
  if (!IsValidSid(sid) || GetLengthSid(sid) != size) return nullptr;
  TCHAR domain[kDomainNameSize];
  DWORD nameLength = MAX_PATH, domainLength = kDomainNameSize;
  SID_NAME_USE use{};
  if (!LookupAccountSid(nullptr, sid, accountName_, &nameLength, domain, &domainLength, &use)) {
    accountName_[0] = 0;
    return nullptr;
  }
  return accountName_;
}
