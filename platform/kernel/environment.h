// The process's environment variables, as Windows programs see them:
// GetEnvironmentVariable, SetEnvironmentVariable and ExpandEnvironmentStrings.
//
// The variables are the Windows ones, not the host's (a Linux PATH or HOME
// means nothing to a Windows path). Each process starts with those the
// machine profile gives: SystemRoot and windir (the Windows folder),
// SystemDrive, TEMP and TMP (the temporary folder without its trailing
// backslash), USERNAME, COMPUTERNAME, and on the NT family OS ("Windows_NT")
// and USERPROFILE (the user's folder: <Windows>\Profiles\<user> on NT 4.0,
// <drive>\Documents and Settings\<user> on 2000 to 2003, <drive>\Users\<user>
// later).
// They are set up again whenever the machine root or profile changes, which
// drops the process's own changes. Names are compared without case and keep
// the spelling they were set with.
//
// Sizes and lengths count units of the caller's buffer (bytes of the ANSI
// code page for the A forms); a value is copied with its terminator when it
// fits, else nothing is written and the size needed, terminator included, is
// returned. Thread-safe.
#pragma once

#include "platform/base/types.h"

// The length of the value, the size needed, or 0 with ERROR_ENVVAR_NOT_FOUND.
[[nodiscard]] DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
[[nodiscard]] DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable. An empty name or one holding '=' is
// ERROR_INVALID_PARAMETER; removing a variable that is not set is
// ERROR_ENVVAR_NOT_FOUND.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Replaces each %NAME% of a set variable by its value; a name that is not
// set, and a lone '%', stay as they are. Returns the size of the result with
// its terminator, whether or not it fitted (it is written only when it fits);
// 0 with ERROR_INVALID_PARAMETER for a null source.
[[nodiscard]] DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
[[nodiscard]] DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

[[nodiscard]] inline DWORD GetEnvironmentVariable(LPCSTR n, LPSTR b, DWORD s) {
  return GetEnvironmentVariableA(n, b, s);
}
[[nodiscard]] inline DWORD GetEnvironmentVariable(LPCWSTR n, LPWSTR b, DWORD s) {
  return GetEnvironmentVariableW(n, b, s);
}
inline BOOL SetEnvironmentVariable(LPCSTR n, LPCSTR v) { return SetEnvironmentVariableA(n, v); }
inline BOOL SetEnvironmentVariable(LPCWSTR n, LPCWSTR v) { return SetEnvironmentVariableW(n, v); }
[[nodiscard]] inline DWORD ExpandEnvironmentStrings(LPCSTR s, LPSTR d, DWORD n) {
  return ExpandEnvironmentStringsA(s, d, n);
}
[[nodiscard]] inline DWORD ExpandEnvironmentStrings(LPCWSTR s, LPWSTR d, DWORD n) {
  return ExpandEnvironmentStringsW(s, d, n);
}
