// SIDs, their text form, and the accounts of the machine profile.
#include "platform/services/accounts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/memory.h"
#include "platform/services/internal/local_system.h"

namespace {

// Translates SIDs between their binary and text forms and looks accounts up by SID or by name.
// SidFromText and TextOf are the two directions of the translation, and the conversion and lookup
// functions build on them. Accounts come from MachineAccounts, which joins a fixed table with the
// machine profile and holds each SID as text until a lookup parses it. The lookups check their
// arguments, search that list, and copy out through CopyAccount or CopyNameLookup, which either
// deliver everything or report the sizes needed. The A and W forms differ only in text conversion.
constexpr DWORD kSidHeaderBytes = 8;
// The authority field has six bytes, so 48 bits is the most it can hold.
constexpr ULONGLONG kMaxAuthority = 0xFFFFFFFFFFFFull;

const BYTE* SidBytes(PSID sid) { return static_cast<const BYTE*>(sid); }

// Looks only at the revision and the subauthority count, with null refused first. The caller must
// still supply as much memory as the count implies, since Length and the functions after it rely
// on that count.
bool Valid(PSID sid) {
  const BYTE* bytes = SidBytes(sid);
  return bytes && bytes[0] == SID_REVISION && bytes[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Reads the count unchecked, so Valid must have accepted the SID. S-1-5-32-544 has two
// subauthorities and takes 8 + 4 * 2 = 16 bytes.
DWORD Length(PSID sid) { return kSidHeaderBytes + 4u * SidBytes(sid)[1]; }

// Expects a SID that Valid has accepted; this also makes the fixed "S-1-" right, as the revision
// is then known.
std::u16string TextOf(PSID sid) {
  const BYTE* bytes = SidBytes(sid);
  ULONGLONG authority = 0;
  // The authority is stored with its highest byte first: 0 0 0 0 0 5 gives 5.
  for (int i = 2; i < 8; ++i) authority = (authority << 8) | bytes[i];
  char part[24];
  std::string text = "S-1-";
  // An authority that needs more than 32 bits is written as 12 hexadecimal digits, a smaller one
  // in decimal. ParseNumber reads both.
  if (authority >> 32) {
    std::snprintf(part, sizeof(part), "0x%012llX", static_cast<unsigned long long>(authority));
  } else {
    std::snprintf(part, sizeof(part), "%llu", static_cast<unsigned long long>(authority));
  }
  text += part;
  for (int i = 0; i < bytes[1]; ++i) {
    const BYTE* sub = bytes + kSidHeaderBytes + 4 * i;
    // Subauthorities are stored lowest byte first, the opposite of the authority: 20 02 00 00 in
    // hexadecimal is 0x220, or 544. The top byte is widened to DWORD before the shift because a
    // plain int could overflow into its sign bit.
    const DWORD value = sub[0] | (sub[1] << 8) | (sub[2] << 16) | (static_cast<DWORD>(sub[3]) << 24);
    std::snprintf(part, sizeof(part), "-%u", value);
    text += part;
  }
  return platform::Utf16FromUtf8(text);
}

// One number of the text form, decimal or "0x" hexadecimal, up to `limit`.
bool ParseNumber(std::u16string_view part, ULONGLONG limit, ULONGLONG* value) {
  int base = 10;
  // A bare "0x" is not taken as hexadecimal; it is read as decimal and fails at the x.
  if (part.size() > 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
    base = 16;
    part.remove_prefix(2);
  }
  // An empty part comes from a doubled or trailing dash, as in "S-1--5", and makes the whole text
  // invalid. Leading zeros count towards the 16 digits.
  if (part.empty() || part.size() > 16) return false;
  ULONGLONG result = 0;
  for (char16_t c : part) {
    int digit = -1;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    if (digit < 0) return false;
    result = result * base + static_cast<ULONGLONG>(digit);
    // Testing after every digit keeps the arithmetic from overflowing: the result is at most 48
    // bits wide before the next multiplication by 16. *value is written only when the whole part
    // is good.
    if (result > limit) return false;
  }
  *value = result;
  return true;
}

// The binary SID of a text form; false when it is not one.
bool SidFromText(std::u16string_view text, std::vector<BYTE>* sid) {
  // Removing "S-" leaves the numbers alone, so "S-1-5-32-544" is read below as 1, 5, 32 and 544.
  if (text.size() < 4 || (text[0] != u'S' && text[0] != u's') || text[1] != u'-') return false;
  text.remove_prefix(2);
  std::vector<ULONGLONG> numbers;
  while (true) {
    const size_t dash = text.find(u'-');
    const std::u16string_view part = text.substr(0, dash);
    ULONGLONG value = 0;
    // With one number already read, the next is the authority, which may have 48 bits; the
    // revision and the subauthorities are limited to 32.
    const ULONGLONG limit = numbers.size() == 1 ? kMaxAuthority : 0xFFFFFFFFull;
    if (!ParseNumber(part, limit, &value)) return false;
    numbers.push_back(value);
    if (dash == std::u16string_view::npos) break;
    text.remove_prefix(dash + 1);
  }
  // The first two numbers are the revision and the authority, and the rest are subauthorities.
  // "S-1-5" has none and is still valid, giving 8 bytes. *sid is not changed before this check has
  // passed.
  if (numbers.size() < 2 || numbers[0] != SID_REVISION || numbers.size() - 2 > SID_MAX_SUB_AUTHORITIES) return false;
  const size_t subCount = numbers.size() - 2;
  sid->assign(kSidHeaderBytes + 4 * subCount, 0);
  (*sid)[0] = SID_REVISION;
  (*sid)[1] = static_cast<BYTE>(subCount);
  // Highest byte first: for authority 5 the shifts run from 40 down to 0 and only the last byte,
  // at offset 7, becomes 5.
  for (int i = 0; i < 6; ++i) (*sid)[2 + i] = static_cast<BYTE>(numbers[1] >> (8 * (5 - i)));
  // Lowest byte first: 544 is written as 20 02 00 00 in hexadecimal, matching what TextOf reads.
  for (size_t s = 0; s < subCount; ++s)
    for (int b = 0; b < 4; ++b) (*sid)[kSidHeaderBytes + 4 * s + b] = static_cast<BYTE>(numbers[2 + s] >> (8 * b));
  return true;
}

struct Account {
  std::u16string name;
  std::u16string domain;
  SID_NAME_USE use;
};

struct WellKnown {
  const char* sid;
  const char16_t* name;
  const char16_t* domain;
  SID_NAME_USE use;
};

// These entries come first in the list MachineAccounts builds, and the searches stop at the first
// match, so a profile account with the same SID does not replace them. The SIDs must be in a form
// SidFromText accepts, or lookups pass over them.
const WellKnown kWellKnown[] = {
    {"S-1-1-0", u"Everyone", u"", SidTypeWellKnownGroup},
    {"S-1-5-4", u"INTERACTIVE", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-18", u"SYSTEM", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-19", u"LOCAL SERVICE", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-20", u"NETWORK SERVICE", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {"S-1-5-32-544", u"Administrators", u"BUILTIN", SidTypeAlias},
    {"S-1-5-32-545", u"Users", u"BUILTIN", SidTypeAlias},
};

// Compares bytes and not text, so differences of notation in the profile do not matter. Text that
// is not a SID matches nothing. The sizes are compared first so that memcmp stays within both
// SIDs; sid must already be valid.
bool SameSid(PSID sid, const std::string& text) {
  std::vector<BYTE> other;
  return SidFromText(platform::Utf16FromUtf8(text), &other) && other.size() == Length(sid) &&
         std::memcmp(other.data(), sid, other.size()) == 0;
}

struct NamedAccount {
  Account account;
  std::string sid;
};

// Every account of the machine profile with its SID's text: the well-known
// ones, the computer's domain, the profile's user and the further accounts.
std::vector<NamedAccount> MachineAccounts() {
  const platform::MachineProfile& machine = platform::Machine();
  std::vector<NamedAccount> accounts;
  for (const WellKnown& known : kWellKnown) accounts.push_back({{known.name, known.domain, known.use}, known.sid});
  const std::u16string computer = platform::Utf16FromUtf8(machine.computerName);
  // A user SID is the domain's SID and the user's own number.
  const size_t lastDash = machine.userSid.rfind('-');
  // The prefix has 9 characters and its own last dash is at index 8, so a dash beyond it proves
  // there is a domain part to keep. S-1-5-21-1-2-3-1000 gives the domain S-1-5-21-1-2-3, while
  // S-1-5-21-1000 gives no domain entry.
  if (machine.userSid.compare(0, 9, "S-1-5-21-") == 0 && lastDash > 9)
    accounts.push_back({{computer, computer, SidTypeDomain}, machine.userSid.substr(0, lastDash)});
  accounts.push_back({{platform::Utf16FromUtf8(machine.userName), computer, SidTypeUser}, machine.userSid});
  // Reads a list of the form name:SID;name:SID. Each entry is split at its first colon, and one
  // without a colon, such as the empty entry between two semicolons, is skipped. After the last
  // entry start lies past the end, which stops the loop.
  size_t start = 0;
  while (start < machine.accounts.size()) {
    size_t end = machine.accounts.find(';', start);
    if (end == std::string::npos) end = machine.accounts.size();
    const std::string entry = machine.accounts.substr(start, end - start);
    const size_t colon = entry.find(':');
    if (colon != std::string::npos)
      accounts.push_back(
          {{platform::Utf16FromUtf8(entry.substr(0, colon)), computer, SidTypeUser}, entry.substr(colon + 1)});
    start = end + 1;
  }
  return accounts;
}

// The account of a valid SID, from the machine profile.
bool FindAccount(PSID sid, Account* account) {
  // Needs a SID that Valid has accepted, because SameSid reads its length. The first match in list
  // order wins.
  for (const NamedAccount& named : MachineAccounts()) {
    if (SameSid(sid, named.sid)) {
      *account = named.account;
      return true;
    }
  }
  return false;
}

// The account of a name, "account" or "domain\account". An unqualified name
// matches a domain before a user, as Windows looks it up.
bool FindAccountNamed(std::u16string_view name, NamedAccount* found) {
  const size_t slash = name.find(u'\\');
  const std::vector<NamedAccount> accounts = MachineAccounts();
  // The first pass considers only domains and the second only other accounts. For a computer and a
  // user both named PC, the bare name PC finds the domain and PC\PC finds the user.
  for (const bool wantDomain : {true, false}) {
    for (const NamedAccount& named : accounts) {
      const Account& a = named.account;
      bool same = false;
      if (slash != std::u16string_view::npos) {
        // A qualified name matches only in the second pass and never gives a domain entry. It is
        // split at the first backslash, and both halves are compared without regard to case.
        same = !wantDomain && a.use != SidTypeDomain && platform::CompareNoCase(name.substr(0, slash), a.domain) == 0 &&
               platform::CompareNoCase(name.substr(slash + 1), a.name) == 0;
      } else {
        same = (a.use == SidTypeDomain) == wantDomain && platform::CompareNoCase(name, a.name) == 0;
      }
      if (same) {
        *found = named;
        return true;
      }
    }
  }
  return false;
}

template <class Char>
BOOL AllocateText(const std::basic_string<Char>& text, Char** out) {
  // The block comes from LocalAlloc and passes to the caller, who frees it with LocalFree. If the
  // allocation fails, *out is left alone and no error is set here beyond what LocalAlloc reports.
  auto* block = static_cast<Char*>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(Char)));
  if (!block) return FALSE;
  std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(Char));
  *out = block;
  return TRUE;
}

// Checks the output pointer before parsing and writes it only once the SID has been copied. The
// block belongs to the caller, to be freed with LocalFree.
BOOL AllocateSid(std::u16string_view text, PSID* sid) {
  if (!sid) return platform::Fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> bytes;
  if (!SidFromText(text, &bytes)) return platform::Fail(ERROR_INVALID_SID);
  void* block = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!block) return FALSE;
  std::memcpy(block, bytes.data(), bytes.size());
  *sid = block;
  return TRUE;
}

// Copies both texts when both fit, else reports the sizes needed.
template <class Char, class Text>
BOOL CopyAccount(const Text& name, const Text& domain, Char* nameOut, LPDWORD nameLength, Char* domainOut,
                 LPDWORD domainLength) {
  // A null buffer counts as one that is too small, so a first call with null buffers learns both
  // sizes. SYSTEM in NT AUTHORITY is reported as 7 and 13 with the terminators; a successful call
  // gives 6 and 12 without them. The length pointers must not be null, which LookUp has checked.
  const bool fits = nameOut && domainOut && *nameLength > name.size() && *domainLength > domain.size();
  if (!fits) {
    *nameLength = static_cast<DWORD>(name.size() + 1);
    *domainLength = static_cast<DWORD>(domain.size() + 1);
    return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(nameOut, name.c_str(), (name.size() + 1) * sizeof(Char));
  std::memcpy(domainOut, domain.c_str(), (domain.size() + 1) * sizeof(Char));
  *nameLength = static_cast<DWORD>(name.size());
  *domainLength = static_cast<DWORD>(domain.size());
  return TRUE;
}

// The checks both forms of LookupAccountSid share; false with the last error
// set.
bool LookUp(std::u16string_view systemName, PSID sid, LPDWORD nameLength, LPDWORD domainLength, Account* account) {
  // The order of the checks decides which error the caller sees when several apply. Valid has to
  // come before FindAccount, which reads the SID's length to compare it.
  if (!platform::Machine().IsNt()) return platform::Fail(ERROR_CALL_NOT_IMPLEMENTED);
  if (!nameLength || !domainLength) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::services::IsLocalSystemName(systemName)) return platform::Fail(RPC_S_SERVER_UNAVAILABLE);
  if (!Valid(sid)) return platform::Fail(ERROR_INVALID_SID);
  if (!FindAccount(sid, account)) return platform::Fail(ERROR_NONE_MAPPED);
  return true;
}

}  // namespace

BOOL IsValidSid(PSID sid) { return Valid(sid) ? TRUE : FALSE; }

DWORD GetLengthSid(PSID sid) {
  // A result of 0 cannot be a real length, as a SID has at least its 8 header bytes, so it marks
  // the failure.
  if (!Valid(sid)) {
    SetLastError(ERROR_INVALID_SID);
    return 0;
  }
  return Length(sid);
}

BOOL EqualSid(PSID a, PSID b) {
  if (!Valid(a) || !Valid(b)) return platform::Fail(ERROR_INVALID_SID);
  // FALSE can mean unequal or invalid. Clearing the last error lets the caller tell a plain
  // difference from ERROR_INVALID_SID.
  SetLastError(ERROR_SUCCESS);
  return Length(a) == Length(b) && std::memcmp(a, b, Length(a)) == 0;
}

BOOL CopySid(DWORD length, PSID destination, PSID source) {
  if (!Valid(source)) return platform::Fail(ERROR_INVALID_SID);
  // The source must be valid before its length is read. The destination need not hold a SID yet;
  // only its size counts.
  if (!destination || length < Length(source)) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  // Copies the SID's own length and not the whole buffer size given; memmove also permits the two
  // to overlap.
  std::memmove(destination, source, Length(source));
  return TRUE;
}

BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text) {
  if (!text) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!Valid(sid)) return platform::Fail(ERROR_INVALID_SID);
  return AllocateText(platform::AnsiFromUtf16(TextOf(sid)), text);
}

BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text) {
  if (!text) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!Valid(sid)) return platform::Fail(ERROR_INVALID_SID);
  return AllocateText(TextOf(sid), text);
}

BOOL ConvertStringSidToSidA(LPCSTR text, PSID* sid) {
  // Null must be caught before the conversion; AllocateSid checks the output pointer itself.
  if (!text) return platform::Fail(ERROR_INVALID_PARAMETER);
  return AllocateSid(platform::Utf16FromAnsi(text), sid);
}

BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid) {
  // The text becomes a string_view in the next call, and building one from a null pointer is
  // undefined.
  if (!text) return platform::Fail(ERROR_INVALID_PARAMETER);
  return AllocateSid(text, sid);
}

BOOL LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameLength, LPSTR domain, LPDWORD domainLength,
                       PSID_NAME_USE use) {
  Account account;
  if (!LookUp(systemName ? platform::Utf16FromAnsi(systemName) : std::u16string(), sid, nameLength, domainLength,
              &account))
    return FALSE;
  // Both texts are converted before CopyAccount measures them, so the sizes reported are in bytes
  // of the ANSI text.
  if (!CopyAccount(platform::AnsiFromUtf16(account.name), platform::AnsiFromUtf16(account.domain), name, nameLength,
                   domain, domainLength))
    return FALSE;
  if (use) *use = account.use;
  return TRUE;
}

BOOL LookupAccountSidW(LPCWSTR systemName, PSID sid, LPWSTR name, LPDWORD nameLength, LPWSTR domain,
                       LPDWORD domainLength, PSID_NAME_USE use) {
  Account account;
  if (!LookUp(systemName ? std::u16string_view(systemName) : std::u16string_view(), sid, nameLength, domainLength,
              &account))
    return FALSE;
  if (!CopyAccount(account.name, account.domain, name, nameLength, domain, domainLength)) return FALSE;
  // Set only after both texts were copied; a call that merely learns the sizes leaves *use
  // unchanged.
  if (use) *use = account.use;
  return TRUE;
}

namespace {

// What both forms of LookupAccountName share: the account and its SID's
// bytes; false with the last error set.
bool LookUpName(std::u16string_view systemName, std::u16string_view name, LPDWORD sidSize, LPDWORD domainLength,
                NamedAccount* found, std::vector<BYTE>* sidBytes) {
  if (!platform::Machine().IsNt()) return platform::Fail(ERROR_CALL_NOT_IMPLEMENTED);
  if (!sidSize || !domainLength) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::services::IsLocalSystemName(systemName)) return platform::Fail(RPC_S_SERVER_UNAVAILABLE);
  // The account can be found by name and still fail here: if the profile's text for it is not a
  // SID, there are no bytes to return and the name counts as unmapped.
  if (!FindAccountNamed(name, found) || !SidFromText(platform::Utf16FromUtf8(found->sid), sidBytes))
    return platform::Fail(ERROR_NONE_MAPPED);
  return true;
}

template <class Char, class Text>
BOOL CopyNameLookup(const std::vector<BYTE>& sidBytes, const Text& domain, PSID sid, LPDWORD sidSize, Char* domainOut,
                    LPDWORD domainLength) {
  // The SID may fill its buffer exactly, but the domain needs one more character for its
  // terminator. Administrators needs 16 bytes for the SID and 8 characters for BUILTIN. If either
  // is too small, neither is copied and both sizes are reported.
  if (!sid || !domainOut || *sidSize < sidBytes.size() || *domainLength <= domain.size()) {
    *sidSize = static_cast<DWORD>(sidBytes.size());
    *domainLength = static_cast<DWORD>(domain.size() + 1);
    return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(sid, sidBytes.data(), sidBytes.size());
  std::memcpy(domainOut, domain.c_str(), (domain.size() + 1) * sizeof(Char));
  *domainLength = static_cast<DWORD>(domain.size());
  // On success *domainLength excludes the terminator, while *sidSize keeps the capacity the caller
  // passed in.
  return TRUE;
}

}  // namespace

BOOL LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domain,
                        LPDWORD domainLength, PSID_NAME_USE use) {
  // Only the account name is refused when null; a null system name is passed on as an empty one.
  if (!accountName) return platform::Fail(ERROR_INVALID_PARAMETER);
  NamedAccount found;
  std::vector<BYTE> sidBytes;
  if (!LookUpName(systemName ? platform::Utf16FromAnsi(systemName) : std::u16string(),
                  platform::Utf16FromAnsi(accountName), sidSize, domainLength, &found, &sidBytes))
    return FALSE;
  if (!CopyNameLookup(sidBytes, platform::AnsiFromUtf16(found.account.domain), sid, sidSize, domain, domainLength))
    return FALSE;
  if (use) *use = found.account.use;
  return TRUE;
}

BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidSize, LPWSTR domain,
                        LPDWORD domainLength, PSID_NAME_USE use) {
  // LookUpName takes the name as a string_view, which must not be built from null.
  if (!accountName) return platform::Fail(ERROR_INVALID_PARAMETER);
  NamedAccount found;
  std::vector<BYTE> sidBytes;
  if (!LookUpName(systemName ? std::u16string_view(systemName) : std::u16string_view(), accountName, sidSize,
                  domainLength, &found, &sidBytes))
    return FALSE;
  if (!CopyNameLookup(sidBytes, found.account.domain, sid, sidSize, domain, domainLength)) return FALSE;
  // Reached only when the SID and the domain were both delivered, so a size query leaves *use as
  // it was.
  if (use) *use = found.account.use;
  return TRUE;
}
