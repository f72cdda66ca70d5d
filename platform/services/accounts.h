// Security identifiers (SIDs) and the accounts they name: IsValidSid,
// GetLengthSid, EqualSid, CopySid, the text form of SIDs (ConvertSidToStringSid, ConvertStringSidToSid),
// LookupAccountSid and LookupAccountName.
//
// A SID is the Windows binary record: revision 1, a count of sub-authorities
// (at most 15), a 48-bit identifier authority in big-endian order, then the
// 32-bit sub-authorities in little-endian order. Its text form is
// "S-1-<authority>-<sub-authority>...".
//
// The accounts of this machine come from the machine profile: the profile's
// user (userSid, userName), the further local accounts of
// MachineProfile::accounts, all in the domain named by the computer name,
// and the well-known accounts Everyone, the NT AUTHORITY ones (SYSTEM,
// LOCAL SERVICE, NETWORK SERVICE, INTERACTIVE) and the BUILTIN groups
// Administrators and Users. The computer's own domain is an account too:
// its name is the computer name, its SID the user's SID without the last
// sub-authority, its kind SidTypeDomain.
//
// Failure returns FALSE (0 from GetLengthSid) with the last error set.
// Thread-safe.
#pragma once

#include "platform/base/types.h"

typedef void* PSID;

enum SID_NAME_USE {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
};
typedef SID_NAME_USE* PSID_NAME_USE;

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE 68

// Revision 1 and at most 15 sub-authorities. The memory is trusted to hold
// the whole record: a caller with bytes from outside checks their count
// against GetLengthSid first.
BOOL IsValidSid(PSID sid);
// 8 + 4 bytes per sub-authority; 0 with ERROR_INVALID_SID for an invalid SID.
DWORD GetLengthSid(PSID sid);
// Both valid and equal byte for byte.
BOOL EqualSid(PSID a, PSID b);
// Copies `source` into `destination` of `length` bytes; ERROR_INSUFFICIENT_BUFFER
// when it does not fit, ERROR_INVALID_SID for an invalid source.
[[nodiscard]] BOOL CopySid(DWORD length, PSID destination, PSID source);

// The text form, in a block from LocalAlloc that the caller frees with
// LocalFree. ERROR_INVALID_SID for an invalid SID.
[[nodiscard]] BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text);
[[nodiscard]] BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text);
// The binary SID of a text form, in a block from LocalAlloc (LocalFree).
// Only the "S-1-..." form (the authority in decimal, or in hexadecimal with
// "0x" when it needs more than 32 bits); anything else, a number out of range
// or more than 15 sub-authorities gives ERROR_INVALID_SID.
[[nodiscard]] BOOL ConvertStringSidToSidA(LPCSTR text, PSID* sid);
[[nodiscard]] BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid);

// The account name and its domain for a SID. `systemName` must be null,
// empty or this computer (RPC_S_SERVER_UNAVAILABLE otherwise). *nameLength
// and *domainLength give the buffers' sizes in characters (bytes of the ANSI
// code page for the A form); on success they receive the lengths without the
// terminators; when a buffer is too small (or null) nothing is copied, both
// receive the sizes needed with the terminators, and the call fails with
// ERROR_INSUFFICIENT_BUFFER. `use` (optional) receives the kind of account.
// ERROR_INVALID_SID for an invalid SID, ERROR_NONE_MAPPED for one that names
// no account here. Windows 9x (machine profile) has no accounts:
// ERROR_CALL_NOT_IMPLEMENTED.
[[nodiscard]] BOOL LookupAccountSidA(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameLength, LPSTR domain,
                                     LPDWORD domainLength, PSID_NAME_USE use);
[[nodiscard]] BOOL LookupAccountSidW(LPCWSTR systemName, PSID sid, LPWSTR name, LPDWORD nameLength, LPWSTR domain,
                                     LPDWORD domainLength, PSID_NAME_USE use);

// The SID, the domain and the kind of an account name. The name is
// "account" or "domain\\account" (compared without case); an unqualified
// name that is the computer's names its domain (SidTypeDomain), as Windows
// looks domains up before users. *sidSize (bytes) and *domainLength
// (characters) give the buffers' sizes; on success *sidSize is kept and
// *domainLength receives the domain's length without the terminator; when
// either buffer is too small (or null) nothing is copied, both receive the
// sizes needed (the domain's with its terminator) and the call fails with
// ERROR_INSUFFICIENT_BUFFER. ERROR_NONE_MAPPED for an unknown name;
// `systemName` and Windows 9x as for LookupAccountSid.
[[nodiscard]] BOOL LookupAccountNameA(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domain,
                                      LPDWORD domainLength, PSID_NAME_USE use);
[[nodiscard]] BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidSize, LPWSTR domain,
                                      LPDWORD domainLength, PSID_NAME_USE use);

[[nodiscard]] inline BOOL LookupAccountName(LPCSTR y, LPCSTR a, PSID s, LPDWORD sl, LPSTR d, LPDWORD dl,
                                            PSID_NAME_USE u) {
  return LookupAccountNameA(y, a, s, sl, d, dl, u);
}
[[nodiscard]] inline BOOL LookupAccountName(LPCWSTR y, LPCWSTR a, PSID s, LPDWORD sl, LPWSTR d, LPDWORD dl,
                                            PSID_NAME_USE u) {
  return LookupAccountNameW(y, a, s, sl, d, dl, u);
}
[[nodiscard]] static inline BOOL LookupAccountName(std::nullptr_t, LPCTSTR a, PSID s, LPDWORD sl, LPTSTR d, LPDWORD dl,
                                                   PSID_NAME_USE u) {
  return LookupAccountName(static_cast<LPCTSTR>(nullptr), a, s, sl, d, dl, u);
}
[[nodiscard]] inline BOOL ConvertSidToStringSid(PSID s, LPSTR* t) { return ConvertSidToStringSidA(s, t); }
[[nodiscard]] inline BOOL ConvertSidToStringSid(PSID s, LPWSTR* t) { return ConvertSidToStringSidW(s, t); }
[[nodiscard]] inline BOOL ConvertStringSidToSid(LPCSTR t, PSID* s) { return ConvertStringSidToSidA(t, s); }
[[nodiscard]] inline BOOL ConvertStringSidToSid(LPCWSTR t, PSID* s) { return ConvertStringSidToSidW(t, s); }
[[nodiscard]] inline BOOL LookupAccountSid(LPCSTR y, PSID s, LPSTR n, LPDWORD nl, LPSTR d, LPDWORD dl,
                                           PSID_NAME_USE u) {
  return LookupAccountSidA(y, s, n, nl, d, dl, u);
}
[[nodiscard]] inline BOOL LookupAccountSid(LPCWSTR y, PSID s, LPWSTR n, LPDWORD nl, LPWSTR d, LPDWORD dl,
                                           PSID_NAME_USE u) {
  return LookupAccountSidW(y, s, n, nl, d, dl, u);
}
// A null system name with buffers of the build's TCHAR.
[[nodiscard]] static inline BOOL LookupAccountSid(std::nullptr_t, PSID s, LPTSTR n, LPDWORD nl, LPTSTR d, LPDWORD dl,
                                                  PSID_NAME_USE u) {
  return LookupAccountSid(static_cast<LPCTSTR>(nullptr), s, n, nl, d, dl, u);
}
