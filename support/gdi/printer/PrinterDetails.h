// Single facts about installed printers by name: driver, port, share and
// driver file, the LanMan share of a network printer, a server's printer by
// share name, the driver environment, the port of win.ini's [Devices],
// duplex, existence, and changing the default printer and a share.
//
// Outputs are buffers of MAX_PATH characters unless said; each is optional
// where a null is allowed. Nothing reports to the user except
// GetPrinterDetails, whose level-2 read is not quiet. Re-entrant.
#pragma once

#include "platform/base/types.h"

// Empties every given output, opens the printer (default access) and fills
// driver name, port and share name from level 2 and the driver file (the
// file name of the driver's pDriverPath without folder and extension) from
// the driver of GetDriverEnvironment. 1 when the printer opened and every
// asked part was read; 0 otherwise.
[[nodiscard]] BOOL GetPrinterDetails(LPCTSTR name, LPTSTR driver, LPTSTR port, LPTSTR share, LPTSTR driverFile);
[[nodiscard]] BOOL GetPrinterDriverName(LPCTSTR name, LPTSTR out);
[[nodiscard]] BOOL GetPrinterPort(LPCTSTR name, LPTSTR out);
[[nodiscard]] BOOL GetPrinterDriverFile(LPCTSTR name, LPTSTR out);
// On Windows NT, for "\\server\printer", the LanMan share when that lookup
// succeeds; else the share name of level 2.
[[nodiscard]] BOOL GetPrinterShareName(LPCTSTR name, LPTSTR out);
// The "Share Name" (empty when absent) of "\\server\printer" under the
// LanMan print provider's servers key; 1 whenever the printer's key opened.
[[nodiscard]] BOOL GetLanManShareName(LPCTSTR name, LPTSTR out);
// The name of the first shared printer of `server` (without backslashes)
// whose share name equals `share` ignoring case, into `out` (MAX_PATH);
// returns its length, 0 when there is none or the names do not fit.
int FindPrinterByShare(LPCTSTR server, LPCTSTR share, LPTSTR out);
// "Windows 4.0" on Windows 9x, "Windows NT x86" otherwise.
LPCTSTR GetDriverEnvironment();
// The text after the first comma of the printer's [Devices] entry in
// win.ini as a new AllocMem block (FreeMem), or null.
LPTSTR GetDevicePort(LPCTSTR name);
// DC_DUPLEX above 0 for the printer and its port; false without a port.
[[nodiscard]] bool PrinterSupportsDuplex(LPCTSTR name);
// A CPrinter of the name (default access, no DEVMODE, no DC) is valid.
[[nodiscard]] bool PrinterExists(LPCTSTR name);
// Makes the printer the default one: a device text with a comma is used as
// it stands; a bare name becomes "name,driver file,port" on Windows 9x and
// "name,WINSPOOL,port" on NT. Writes win.ini [Windows] "Device" and
// broadcasts WM_WININICHANGE. 0 when the text does not fit 259 characters,
// the port cannot be had or the write fails; else the broadcast's result.
[[nodiscard]] BOOL SetDefaultPrinter(LPCTSTR device);
// Shares the printer under `share`, or stops sharing it for none.
[[nodiscard]] BOOL SetPrinterShare(LPCTSTR name, LPCTSTR share);
