// INI (profile) files: the private-profile functions on any INI file and
// the profile functions on win.ini, with Windows' results.
//
// Files are Windows paths on this machine; a file name without a folder
// ("vqx1.ini") is in the profile's Windows folder, and a null file name is
// win.ini. The file is 8-bit text in the ANSI code page (see ini_file.h for
// its syntax); the A functions take and return text in that code page, the W
// functions convert to and from UTF-16 and count UTF-16 characters.
//
// Reads: a missing file reads as empty and sets ERROR_FILE_NOT_FOUND as the
// last error. The string functions return the number of characters copied
// without the terminator:
// - a value (or the default, trailing blanks removed; null is "") that does
//   not fit is cut to size - 1 characters and terminated: size - 1;
// - a list (null section: the section names; null key: the section's keys;
//   GetPrivateProfileSection: its "key=value" entries; each name followed by
//   a NUL and the list by one more) that does not fit is cut and ends in two
//   NULs: size - 2.
// GetPrivateProfileInt reads a leading decimal number, minus sign allowed
// (anything else after it is ignored, no digits give 0), and returns the
// default when the key or its value is missing or empty.
//
// Writes: a null key deletes the section, a null value deletes the key; the
// file (created when missing, not its folder: ERROR_PATH_NOT_FOUND) is
// rewritten through a temporary file and a rename, so a crash leaves the old
// file or the new one. Writers of the machine take turns (a lock file in
// the machine root), so that no write is lost when processes write at once.
// All three null flushes nothing (there is no cache) and succeeds.
//
// All functions may be called from any thread.
#pragma once

#include "platform/base/types.h"

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName);
[[nodiscard]] UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
[[nodiscard]] UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR fileName);
[[nodiscard]] BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
[[nodiscard]] BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);

// The same on win.ini in the Windows folder.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size);
[[nodiscard]] UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
[[nodiscard]] UINT GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue);
[[nodiscard]] BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
[[nodiscard]] BOOL WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value);

// The generic names, chosen by the argument type.
inline DWORD GetPrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n, LPCSTR f) {
  return GetPrivateProfileStringA(s, k, d, b, n, f);
}
inline DWORD GetPrivateProfileString(LPCWSTR s, LPCWSTR k, LPCWSTR d, LPWSTR b, DWORD n, LPCWSTR f) {
  return GetPrivateProfileStringW(s, k, d, b, n, f);
}
[[nodiscard]] inline UINT GetPrivateProfileInt(LPCSTR s, LPCSTR k, INT d, LPCSTR f) {
  return GetPrivateProfileIntA(s, k, d, f);
}
[[nodiscard]] inline UINT GetPrivateProfileInt(LPCWSTR s, LPCWSTR k, INT d, LPCWSTR f) {
  return GetPrivateProfileIntW(s, k, d, f);
}
inline DWORD GetPrivateProfileSectionNames(LPSTR b, DWORD n, LPCSTR f) {
  return GetPrivateProfileSectionNamesA(b, n, f);
}
inline DWORD GetPrivateProfileSectionNames(LPWSTR b, DWORD n, LPCWSTR f) {
  return GetPrivateProfileSectionNamesW(b, n, f);
}
inline DWORD GetPrivateProfileSection(LPCSTR s, LPSTR b, DWORD n, LPCSTR f) {
  return GetPrivateProfileSectionA(s, b, n, f);
}
inline DWORD GetPrivateProfileSection(LPCWSTR s, LPWSTR b, DWORD n, LPCWSTR f) {
  return GetPrivateProfileSectionW(s, b, n, f);
}
[[nodiscard]] inline BOOL WritePrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR v, LPCSTR f) {
  return WritePrivateProfileStringA(s, k, v, f);
}
[[nodiscard]] inline BOOL WritePrivateProfileString(LPCWSTR s, LPCWSTR k, LPCWSTR v, LPCWSTR f) {
  return WritePrivateProfileStringW(s, k, v, f);
}
inline DWORD GetProfileString(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n) {
  return GetProfileStringA(s, k, d, b, n);
}
inline DWORD GetProfileString(LPCWSTR s, LPCWSTR k, LPCWSTR d, LPWSTR b, DWORD n) {
  return GetProfileStringW(s, k, d, b, n);
}
[[nodiscard]] inline UINT GetProfileInt(LPCSTR s, LPCSTR k, INT d) { return GetProfileIntA(s, k, d); }
[[nodiscard]] inline UINT GetProfileInt(LPCWSTR s, LPCWSTR k, INT d) { return GetProfileIntW(s, k, d); }
[[nodiscard]] inline BOOL WriteProfileString(LPCSTR s, LPCSTR k, LPCSTR v) { return WriteProfileStringA(s, k, v); }
[[nodiscard]] inline BOOL WriteProfileString(LPCWSTR s, LPCWSTR k, LPCWSTR v) { return WriteProfileStringW(s, k, v); }
