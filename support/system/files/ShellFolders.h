// The shell's folder locations and other system locations, read from the
// registry.
//
// Each reader fills `out` (MAX_PATH characters) and returns the text's
// length; 0 with `out` empty when the key or the value is missing, is not a
// string (REG_SZ or REG_EXPAND_SZ), or does not fit. Nothing is reported.
// Any thread may call these.
#pragma once

#include "platform/base/types.h"

// root\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders,
// value `name` ("Personal", "SendTo", "Programs" ...).
[[nodiscard]] int GetShellFolder(HKEY root, LPCTSTR name, LPTSTR out);
// The same under HKEY_CURRENT_USER.
[[nodiscard]] int GetUserShellFolder(LPCTSTR name, LPTSTR out);
// "Common Programs" and "Common Startup" under HKEY_LOCAL_MACHINE.
[[nodiscard]] int GetCommonProgramsFolder(LPTSTR out);
[[nodiscard]] int GetCommonStartupFolder(LPTSTR out);
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print\Printers,
// "DefaultSpoolDirectory".
[[nodiscard]] int GetDefaultSpoolDirectory(LPTSTR out);
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion, value
// `name`, with %VARIABLE% references expanded when `expand` is set.
[[nodiscard]] int GetWindowsVersionKeyValue(LPCTSTR name, LPTSTR out, bool expand);

// True when a string value of HKEY_LOCAL_MACHINE's Shell Folders key equals
// the path, compared without case.
[[nodiscard]] bool IsShellFolder(LPCTSTR path);
// The same for the Shell Folders key of `root`.
[[nodiscard]] bool IsShellFolderOf(HKEY root, LPCTSTR path);
