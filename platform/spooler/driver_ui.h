// The printer driver's configuration module: the entry points the print
// subsystem calls in it, and how the spooler stand-in calls them.
//
// A driver names its configuration module in "Configuration File" of its
// DRIVER_INFO_3 (a bare module name, found as LoadLibrary finds it). When
// that module loads, the spooler asks it instead of the driver's
// description (spooler_model.h):
//   - DeviceCapabilities calls DrvDeviceCapabilities (the 8-bit call with
//     its DEVMODE made UTF-16, and the texts of DC_BINNAMES, DC_PAPERNAMES
//     and DC_FILEDEPENDENCIES brought back to the ANSI code page slot by
//     slot);
//   - DocumentProperties calls DrvDocumentPropertySheets without sheet
//     information (a DOCUMENTPROPERTYHEADER as lParam) and returns its
//     answer;
//   - AddPrinter tells the new printer PRINTER_EVENT_INITIALIZE,
//     AddPrinterConnection PRINTER_EVENT_ADD_CONNECTION, DeletePrinter
//     PRINTER_EVENT_DELETE before the printer goes (the outcome changes
//     none of these calls);
//   - printer DCs tell the module the document events it asks for
//     (DocumentEvent below).
// A driver without a configuration module, or whose module does not load,
// answers from its description as before; a module without an entry point
// is treated as if it had answered "not supported" for it. The module is
// loaded for each call and freed after it, as Windows' print subsystem may.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// Document events (DrvDocumentEvent's iEsc).
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15
// DrvDocumentEvent's results.
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The answer to DOCUMENTEVENT_QUERYFILTER: the events the module wants.
struct DOCEVENT_FILTER {
  UINT cElementsAllocated;
  UINT cElementsNeeded;
  UINT cElementsReturned;
  DWORD aDocEventCall[1];  // cElementsAllocated entries
};

// Printer events (DrvPrinterEvent's DriverEvent).
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// DrvDocumentPropertySheets' lParam when it is called without sheet
// information: DocumentProperties' arguments.
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  DEVMODEW* pdmIn;
  DEVMODEW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
};

struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  DEVMODEW* pDevMode;
  LPWSTR pszErrorStr;
  DWORD cchErrorStr;
  DWORD cchNeeded;
};

// The entry points, as the module exports them by name (C linkage).
typedef DWORD (*PFN_DrvDeviceCapabilities)(HANDLE printer, LPWSTR device, WORD capability, void* output,
                                           DEVMODEW* devMode);
typedef BOOL (*PFN_DrvConvertDevMode)(LPWSTR printer, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
typedef INT (*PFN_DrvDocumentEvent)(HANDLE printer, HDC hdc, INT event, ULONG inSize, void* in, ULONG outSize,
                                    void* out);
typedef BOOL (*PFN_DrvPrinterEvent)(LPWSTR printer, INT event, DWORD flags, LPARAM parameter);
typedef LONG (*PFN_DrvDocumentPropertySheets)(void* sheetInfo, LPARAM parameter);

// What GDI calls for a document event of a printer DC: the configuration
// module's DrvDocumentEvent for `event` when the printer's driver has a
// module that exports it, else DOCUMENTEVENT_UNSUPPORTED.
INT DocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG inSize, void* in, ULONG outSize, void* out);
