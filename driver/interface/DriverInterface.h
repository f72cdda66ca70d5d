// The printer-driver interface library vqxint1: the entry points the print
// subsystem calls in the printer's configuration module (capabilities,
// DEVMODE conversion, document and printer events), and the routines the
// property sheets share with them. A UTF-16 build on support_w; every
// DEVMODE here is the product's full DEVMODE (XDM, 840 bytes).
//
// Every entry point runs on its caller's thread (the spooler's or an
// application's), several at once; nothing here keeps state beyond the
// product record and the custom paper list that the module's attach fills.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"
#include "platform/spooler/driver_ui.h"

// The standard resolutions of DC_ENUMRESOLUTIONS, ascending, in dots per
// inch.
constexpr LONG kStandardResolutions[] = {150, 300, 360, 600, 720, 1200, 1440};

extern "C" {

// The answer for `capability` (its low 16 bits; DC_*) of the job's DEVMODE
// merged from the printer's settings and `devMode` (may be null): a count
// or a value, (DWORD)-1 for what is not supported. With a null `output`
// nothing is written and the count is answered all the same.
DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR device, WORD capability, void* output, DEVMODEW* devMode);
// The driver's default DEVMODE (mode CDM_DRIVER_DEFAULT only, else
// ERROR_INVALID_FUNCTION) merged with `in` into `out`; *size below 840
// gets 840 and ERROR_INSUFFICIENT_BUFFER.
BOOL DrvConvertDevMode(LPWSTR printer, DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
// DOCUMENTEVENT_SUCCESS for the events 1 to 14, DOCUMENTEVENT_UNSUPPORTED
// for others; STARTDOC starts the session's dispatcher, QUERYFILTER asks
// for STARTDOC and QUERYFILTER alone.
INT DrvDocumentEvent(HANDLE printer, HDC hdc, INT event, ULONG inSize, void* in, ULONG outSize, void* out);
// INITIALIZE gives the printer its spooler-side library and default paper;
// INITIALIZE and ADD_CONNECTION make the dispatcher start with the session.
BOOL DrvPrinterEvent(LPWSTR printer, INT event, DWORD flags, LPARAM parameter);
// Document properties. Only the call without sheet information (`sheetInfo`
// null, `parameter` a DOCUMENTPROPERTYHEADER) is answered, by
// GetDocumentPropertiesNoUI; the property sheets themselves are not built,
// so a call with sheet information fails with ERROR_NOT_SUPPORTED.
LONG DrvDocumentPropertySheets(void* sheetInfo, LPARAM parameter);
BOOL DrvUpgradePrinter(DWORD level, LPBYTE info);
BOOL PrinterProperties(HWND window, HANDLE printer);
BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);

}  // extern "C"

// Document properties without a dialog, by the mode bits of
// DocumentProperties: mode 0 answers 840; DM_IN_PROMPT -1 (no dialog is
// shown here); otherwise 1, and with DM_OUT_BUFFER and `out` the merged
// DEVMODE (with `in` only under DM_IN_BUFFER) is copied out: all 840 bytes,
// or only the public part with dmDriverExtra 0 when `in` carries a private
// part of another layout. `out` must hold 840 bytes. The last error is 0.
LONG GetDocumentPropertiesNoUI(HANDLE printer, LPCWSTR device, DEVMODEW* out, const DEVMODEW* in, DWORD mode);
// Whether `devMode` equals the printer's stored default in everything but
// the device name and the creating program (both must be whole product
// DEVMODEs).
BOOL IsDefault(HANDLE printer, LPCWSTR device, const DEVMODEW* devMode);
// Whether the caller may change the printer's data: tried by writing and
// deleting the printer data value "Test".
BOOL CanAdministerPrinter(HANDLE printer);
