// A few places and entries the system keeps for itself: the default-printer
// entry of win.ini, the device path of the machine's setup, and the user's
// own environment values.
//
// Reads never report; they leave their outs empty and return 0. Any thread.
#pragma once

#include "platform/base/types.h"

// The size of GetUserEnvironmentValue's buffer, terminator included, in
// units of TCHAR (characters in both builds).
constexpr int kEnvironmentValueSize = 256;

// win.ini [Windows] "Device" (printer, driver and port, separated by commas)
// into `out` (MAX_PATH units); with `nameOnly` cut at the first comma. Its
// length; 0 and empty when the entry is missing.
int GetDefaultPrinterEntry(LPTSTR out, bool nameOnly);

// The first folder of "DevicePath" in the key
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion (up to
// the value's first ';'), environment strings
// expanded, into `out` (MAX_PATH units); its length. 0 and empty when the
// value is missing or the folder does not fit (a cut path would name
// another folder). "could not allocate a buffer for DevicePath" is
// reported when the expansion finds no memory.
int GetDevicePath(LPTSTR out);

// The value `name` of HKEY_CURRENT_USER\Environment as stored (not
// expanded) into `out` of kEnvironmentValueSize units; its length. 0 and
// empty when the key or value is missing, or the value does not fit.
int GetUserEnvironmentValue(LPCTSTR name, LPTSTR out);

// The driver version folder the product's driver belongs in: when the
// program's own folder lies in the printer-driver directory of the
// platform's environment, the number naming its last folder ("3" for a
// program in ...\W32X86\3\) unless that is 0; otherwise
// GetInstalledDriverVersionText. Computed once per process.
LPCTSTR GetDriverVersionFolderText();

// The number naming the last folder of `programFolder` as text into `out`
// (8 units) when `programFolder` begins with `driverDirectory` (without
// regard to case) and that number is not 0; its length, else 0 and empty.
int DriverVersionFolderOf(LPCTSTR driverDirectory, LPCTSTR programFolder, LPTSTR out);

// GetInstalledDriverVersionText into `installed` and
// GetDriverVersionFolderText into `folder` (8 units each; either may be
// null).
void GetDriverVersionTexts(LPTSTR installed, LPTSTR folder);
