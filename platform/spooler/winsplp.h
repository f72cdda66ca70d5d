// The port-monitor interface: what a port monitor module gives the
// spooler, and how the spooler calls it.
//
// A monitor module exports, by the family of the spooler that loads it:
//   Windows NT family: LPMONITOREX InitializePrintMonitor(LPWSTR registryRoot)
//     returns the monitor's table (MONITOREX: its size, then a MONITORW), or
//     null when the monitor cannot start;
//   Windows 9x: BOOL InitializeMonitorEx(LPSTR registryRoot, MONITORA* table)
//     fills the spooler's table (13 slots).
// `registryRoot` is the monitor's key below HKEY_LOCAL_MACHINE
// ("SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor>").
//
// The spooler calls the table's functions from its own threads; a null slot
// is an operation the monitor does not have. Strings are ANSI in the 9x
// table and UTF-16 in the NT table. A port handle is the monitor's own
// value, handed back to it only. Every function returns the spooler's BOOL,
// with the reason in the last error on failure.
//
// How the stand-in spooler uses them: winspool.h (AddMonitor, EnumPorts,
// WritePrinter).
#pragma once

#include "platform/base/types.h"
#include "platform/spooler/winspool.h"

typedef DWORD ACCESS_MASK;
struct COMMTIMEOUTS;

typedef BOOL (*PFN_GetPrinterDataFromPort)(HANDLE port, DWORD controlId, LPWSTR valueName, LPWSTR input,
                                           DWORD inputSize, LPWSTR output, DWORD outputSize, LPDWORD returned);
typedef DWORD (*PFN_XcvDataPort)(HANDLE xcv, LPCWSTR dataName, LPBYTE input, DWORD inputSize, LPBYTE output,
                                 DWORD outputSize, LPDWORD outputNeeded);

// The hooks of a spooler-side library (a printer's data value
// "SPLUserModePrinterDriver" names its module): the spooler starts each job
// of the printer in it and hands it the job's data, pages and end in place
// of the spool file; the handle DrvSplStartDoc returns is the library's own.
typedef HANDLE (*PFN_DrvSplStartDoc)(HANDLE printer, DWORD jobId);
typedef BOOL (*PFN_DrvSplWritePrinter)(HANDLE driver, LPVOID buffer, DWORD size, LPDWORD written);
typedef BOOL (*PFN_DrvSplStartPage)(HANDLE driver);
typedef BOOL (*PFN_DrvSplEndPage)(HANDLE driver);
typedef BOOL (*PFN_DrvSplEndDoc)(HANDLE driver);
typedef BOOL (*PFN_DrvSplAbort)(HANDLE driver);
typedef BOOL (*PFN_DrvSplClose)(HANDLE driver);

// The monitor's function table. `Char` is the width of its strings; the 9x
// table stops after SetPortTimeOuts and has no AddPortEx.
#define VQX_MONITOR_FUNCTIONS(Char)                                                                           \
  BOOL (*pfnEnumPorts)(Char * name, DWORD level, LPBYTE ports, DWORD size, LPDWORD needed, LPDWORD returned); \
  BOOL (*pfnOpenPort)(Char * name, LPHANDLE port);                                                            \
  BOOL (*pfnOpenPortEx)(Char * portName, Char * printerName, LPHANDLE port, void* monitor);                   \
  BOOL (*pfnStartDocPort)(HANDLE port, Char * printerName, DWORD jobId, DWORD level, LPBYTE docInfo);         \
  BOOL (*pfnWritePort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);                              \
  BOOL (*pfnReadPort)(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);                                  \
  BOOL (*pfnEndDocPort)(HANDLE port);                                                                         \
  BOOL (*pfnClosePort)(HANDLE port);                                                                          \
  BOOL (*pfnAddPort)(Char * name, HWND window, Char * monitorName);
#define VQX_MONITOR_PORT_ADMIN(Char)                                   \
  BOOL (*pfnConfigurePort)(Char * name, HWND window, Char * portName); \
  BOOL (*pfnDeletePort)(Char * name, HWND window, Char * portName);    \
  PFN_GetPrinterDataFromPort pfnGetPrinterDataFromPort;                \
  BOOL (*pfnSetPortTimeOuts)(HANDLE port, COMMTIMEOUTS * timeouts, DWORD reserved);

struct MONITORA {
  VQX_MONITOR_FUNCTIONS(CHAR)
  VQX_MONITOR_PORT_ADMIN(CHAR)
};

struct MONITORW {
  VQX_MONITOR_FUNCTIONS(WCHAR)
  BOOL (*pfnAddPortEx)(LPWSTR name, DWORD level, LPBYTE portInfo, LPWSTR monitorName);
  VQX_MONITOR_PORT_ADMIN(WCHAR)
  BOOL (*pfnXcvOpenPort)(LPCWSTR object, ACCESS_MASK granted, LPHANDLE xcv);
  PFN_XcvDataPort pfnXcvDataPort;
  BOOL (*pfnXcvClosePort)(HANDLE xcv);
};

#undef VQX_MONITOR_FUNCTIONS
#undef VQX_MONITOR_PORT_ADMIN

static_assert(sizeof(MONITORA) == 13 * sizeof(void*));
static_assert(sizeof(MONITORW) == 17 * sizeof(void*));

// The NT table with its size: dwMonitorSize is the size of `Monitor` in
// bytes. A spooler uses no slot beyond it, so a monitor built for a shorter
// table still loads.
struct MONITOREX {
  DWORD dwMonitorSize;
  MONITORW Monitor;
};
typedef MONITOREX* LPMONITOREX;

#ifdef UNICODE
typedef MONITORW MONITOR;
#else
typedef MONITORA MONITOR;
#endif
typedef MONITOR* LPMONITOR;

typedef LPMONITOREX (*PFN_InitializePrintMonitor)(LPWSTR registryRoot);
typedef BOOL (*PFN_InitializeMonitorEx)(LPSTR registryRoot, MONITORA* table);
