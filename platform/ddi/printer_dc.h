// Printer DCs (CreateDC on a printer of the spooler, ResetDC), their
// device capabilities and escape queries.
//
// A printer DC takes its page from the printer's driver description and
// the DEVMODE it was made or reset with (ComputePageGeometry): resolution,
// sheet size, the unprintable margins as physical offset and printable
// area. It has the whole state of any other DC (objects, modes, mapping,
// SaveDC) and no pixels. When the spooler's driver path names a module
// that the module loader finds, the DC enables that printer driver
// (platform/ddi): its page is then the driver's, and documents, pages and
// drawing go to the driver. Without a module, drawing calls fail and draw
// nothing; a module that refuses the device fails CreateDC (and ResetDC)
// with the driver's error.
// GetDeviceCaps and the escape queries of dc.h answer for it; DeleteDC
// deletes it. The printer's configuration module is told the document
// events it asks for (driver_ui.h): CREATEDCPRE/POST, RESETDCPRE/POST,
// STARTDOCPRE/POST, STARTPAGE, ENDPAGE, ENDDOCPRE/POST and ABORTDOC; their
// answers change nothing here.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/devmode.h"

// A DC for `device`, a printer of the spooler, with `devMode` (null: the
// printer's current DEVMODE, as DocumentProperties gives it). `driver` is
// ignored ("WINSPOOL" or null), as is `port`. Null with
// ERROR_INVALID_PRINTER_NAME for an unknown printer, ERROR_INVALID_PARAMETER
// for a DEVMODE that is not a whole record of the width.
[[nodiscard]] HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* devMode);
[[nodiscard]] HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devMode);
// Documents and pages on a printer DC, through the printer's driver:
// StartDoc answers the spooler's job id, the others a positive value;
// SP_ERROR with the driver's last error when it fails, ERROR_NOT_SUPPORTED
// on a printer without a driver module, ERROR_INVALID_PARAMETER out of
// order (a page outside a document, a second document). EndDoc sends a
// page still open; AbortDoc drops it and ends the document as aborted.
#define SP_ERROR (-1)
struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
  LPCSTR lpszDatatype;
  DWORD fwType;
};
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
int StartDocA(HDC hdc, const DOCINFOA* info);
int StartDocW(HDC hdc, const DOCINFOW* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

// Re-reads a printer DC's page from `devMode`: the DC, or null (the DC as
// it was) for anything but a printer DC or a DEVMODE that is not whole.
HDC ResetDCA(HDC hdc, const DEVMODEA* devMode);
HDC ResetDCW(HDC hdc, const DEVMODEW* devMode);

inline int StartDoc(HDC h, const DOCINFOA* i) { return StartDocA(h, i); }
inline int StartDoc(HDC h, const DOCINFOW* i) { return StartDocW(h, i); }
inline HDC CreateDC(LPCSTR d, LPCSTR n, LPCSTR p, const DEVMODEA* m) { return CreateDCA(d, n, p, m); }
inline HDC CreateDC(LPCWSTR d, LPCWSTR n, LPCWSTR p, const DEVMODEW* m) { return CreateDCW(d, n, p, m); }
inline HDC ResetDC(HDC h, const DEVMODEA* m) { return ResetDCA(h, m); }
inline HDC ResetDC(HDC h, const DEVMODEW* m) { return ResetDCW(h, m); }
