// The printer-driver folders where the product is installed: the local one
// (with the driver version folder of the running Windows), the Windows 9x
// client folder of an NT machine, a print server's "print$" share, and the
// folder of the platform's environment.
//
// Each fills `out` (MAX_PATH characters) and returns its length; 0 with
// `out` empty when the spooler gives no folder or the path would not fit
// (a path is never cut). Nothing is reported. Any thread, once
// ProductInfo is filled.
#pragma once

#include "platform/base/types.h"

// The local driver folder: GetPrinterDriverDirectory for
// ProductInfo.Environment, then "\2" on NT 4.0, "\" and the driver version
// folder (GetDriverVersionFolderText) on Windows 2000 and later, nothing on
// Windows 9x; joined with `file` unless that is null.
int GetDriverPath(LPCTSTR file, LPTSTR out);
// The folder on the print server `server` (a name without backslashes):
// "\\server\print$\win40\0" on Windows 9x, "...\w32x86\2" on NT 4.0,
// "...\w32x86\" and the driver version folder later; joined with `file`
// unless that is null.
int GetServerDriverPath(LPCTSTR server, LPCTSTR file, LPTSTR out);
// The Windows 9x client folder of this machine: GetPrinterDriverDirectory
// for "Windows 4.0", then "\0"; joined with `file` unless that is null.
int GetWin9xDriverPath(LPCTSTR file, LPTSTR out);
// GetPrinterDriverDirectory for ProductInfo.Environment, without any
// version folder, joined with `file` unless that is null.
int GetEnvironmentDriverPath(LPCTSTR file, LPTSTR out);
