// The port operations of the product's port monitor: one port (the product
// string PortName) that takes every byte the spooler sends it and keeps
// none. Built twice from these sources: vqxmon1a (ANSI strings, the
// Windows 9x spooler's table) and vqxmon1 (UTF-16, the NT family's).
//
// The spooler calls them through the table MonitorModule.cpp hands it, from
// any of its threads; each port handle is a PortInfo of its own, and the
// only shared data (ProductInfo) is read-only after the module's attach.
#pragma once

#include "platform/base/types.h"

// The port handle given to the spooler.
struct PortInfo {
  HANDLE printer;  // opened by MonStartDocPort, null when none
  DWORD jobId;     // the job MonStartDocPort was given
};

// Levels 1 and 2 (PORT_INFO_1, PORT_INFO_2 with the monitor name and
// description AppTitle, type PORT_TYPE_WRITE): one record at the buffer's
// start, its strings packed at its end (the port name last). `needed`
// receives the size, `returned` 0, then 1 on success. A buffer below the
// size (or null) fails with ERROR_INSUFFICIENT_BUFFER; another level with
// ERROR_INVALID_LEVEL, `needed` and `returned` untouched.
BOOL MonEnumPorts(LPTSTR server, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned);
// A new zeroed PortInfo, whatever the name; FALSE after the box "new
// PortInfo failed" when it cannot be allocated.
BOOL MonOpenPort(LPTSTR name, LPHANDLE port);
// Opens the printer by name (no defaults) and keeps the job id; FALSE with
// the printer API's error when it cannot be opened. A printer still held
// from a document the spooler did not end is closed first.
BOOL MonStartDocPort(HANDLE port, LPTSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
// Every byte is taken (`written` = `size`) and discarded.
BOOL MonWritePort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
// Nothing to read: `read` = 0, FALSE.
BOOL MonReadPort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
// Closes the printer when one is held; TRUE.
BOOL MonEndDocPort(HANDLE port);
// Frees the PortInfo (closing a printer still held); TRUE.
BOOL MonClosePort(HANDLE port);
// Nothing to add, configure or delete: TRUE without a dialog.
BOOL MonAddPort(LPTSTR server, HWND window, LPTSTR monitorName);
BOOL MonConfigurePort(LPTSTR server, HWND window, LPTSTR portName);
BOOL MonDeletePort(LPTSTR server, HWND window, LPTSTR portName);
#ifdef UNICODE
BOOL MonAddPortEx(LPWSTR server, DWORD level, LPBYTE portInfo, LPWSTR monitorName);
#endif
