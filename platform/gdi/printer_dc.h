// Printer DCs (CreateDC on a printer of the spooler, ResetDC), device
// capabilities (GetDeviceCaps) and the escape queries of a DC.
//
// A printer DC takes its page from the printer's driver description and
// the DEVMODE it was made or reset with (ComputePageGeometry): resolution,
// sheet size, the unprintable margins as physical offset and printable
// area. It has the state of any other DC (its selected font...) and draws
// nothing yet. Screen and memory DCs answer GetDeviceCaps from the machine
// profile's screen.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/devmode.h"

// GetDeviceCaps indexes.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
// TECHNOLOGY values.
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

// Escapes.
#define QUERYESCSUPPORT 8
#define CLIP_TO_PATH 4097
#define POSTSCRIPT_PASSTHROUGH 4115

// A DC for `device`, a printer of the spooler, with `devMode` (null: the
// printer's current DEVMODE, as DocumentProperties gives it). `driver` is
// ignored ("WINSPOOL" or null), as is `port`. Null with
// ERROR_INVALID_PRINTER_NAME for an unknown printer, ERROR_INVALID_PARAMETER
// for a DEVMODE that is not a whole record of the width.
[[nodiscard]] HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODEA* devMode);
[[nodiscard]] HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devMode);
// Re-reads a printer DC's page from `devMode`: the DC, or null (the DC as
// it was) for anything but a printer DC or a DEVMODE that is not whole.
HDC ResetDCA(HDC hdc, const DEVMODEA* devMode);
HDC ResetDCW(HDC hdc, const DEVMODEW* devMode);
// The capability; 0 for a bad DC or an index without an answer.
int GetDeviceCaps(HDC hdc, int index);
// QUERYESCSUPPORT (the escape number as an int in `in`): 1 when the DC
// answers that escape, else 0; other escapes and a bad DC: 0 (not done).
int Escape(HDC hdc, int escape, int inSize, LPCSTR in, LPVOID out);
int ExtEscape(HDC hdc, int escape, int inSize, LPCSTR in, int outSize, LPSTR out);

namespace platform {

// What a printer DC answers, for GetDeviceCaps and the escape queries of
// every kind of DC: false (and nothing set) when `hdc` is no printer DC.
bool PrinterDeviceCaps(HDC hdc, int index, int* value);
bool PrinterEscapeSupported(HDC hdc, int escape, bool* supported);

}  // namespace platform

inline HDC CreateDC(LPCSTR d, LPCSTR n, LPCSTR p, const DEVMODEA* m) { return CreateDCA(d, n, p, m); }
namespace platform {

// What a printer DC answers, for GetDeviceCaps and the escape queries of
// every kind of DC: false (and nothing set) when `hdc` is no printer DC.
bool PrinterDeviceCaps(HDC hdc, int index, int* value);
bool PrinterEscapeSupported(HDC hdc, int escape, bool* supported);

}  // namespace platform

inline HDC CreateDC(LPCWSTR d, LPCWSTR n, LPCWSTR p, const DEVMODEW* m) { return CreateDCW(d, n, p, m); }
inline HDC ResetDC(HDC h, const DEVMODEA* m) { return ResetDCA(h, m); }
inline HDC ResetDC(HDC h, const DEVMODEW* m) { return ResetDCW(h, m); }
