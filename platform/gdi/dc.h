// Device contexts: the screen DC and memory DCs, their state, mapping
// modes and transforms.
//
// The screen DC draws on a 32-bit surface of the machine profile's screen
// size. A memory DC starts with the stock 1 x 1 monochrome bitmap
// selected and draws on whatever bitmap is selected; its device caps are
// the screen's. Printer DCs (printer_dc.h) have the same state and answer
// device caps and escape queries from their printer, but have no surface:
// drawing on one fails. A DC is used by one thread at a time, as on
// Windows. Every call checks its handle: an unknown or deleted DC fails
// with ERROR_INVALID_HANDLE.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/transform.h"

// A memory DC compatible with `hdc` (null: with the screen); null with
// ERROR_INVALID_HANDLE when `hdc` is not a DC.
[[nodiscard]] HDC CreateCompatibleDC(HDC hdc);
// The screen's DC for a null window (the only kind there is so far).
[[nodiscard]] HDC GetDC(HWND window);
// Releases a DC from GetDC: 1; 0 for anything else.
int ReleaseDC(HWND window, HDC hdc);
// Deletes a memory or printer DC; FALSE with ERROR_INVALID_HANDLE for
// anything else. Its selected objects are released, not deleted.
BOOL DeleteDC(HDC hdc);

// Device capabilities.
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SHADEBLENDCAPS 120
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// A printer DC's values (printer_dc.h); the screen's for the screen and
// memory DCs. 0 for an unknown index or DC.
int GetDeviceCaps(HDC hdc, int index);

// Saves the whole state (objects, clip, path, colours, modes, position,
// transforms); returns the new depth, 0 on failure. RestoreDC takes a
// depth, or a negative count back from the newest.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC hdc, POINT* origin);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL GetWindowExtEx(HDC hdc, SIZE* extent);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC hdc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL GetViewportExtEx(HDC hdc, SIZE* extent);
int SetGraphicsMode(HDC hdc, int mode);
int GetGraphicsMode(HDC hdc);
// The world transform applies in GM_ADVANCED only (FALSE otherwise).
BOOL SetWorldTransform(HDC hdc, const XFORM* transform);
BOOL ModifyWorldTransform(HDC hdc, const XFORM* transform, DWORD mode);
BOOL GetWorldTransform(HDC hdc, XFORM* transform);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

COLORREF SetDCBrushColor(HDC hdc, COLORREF colour);
COLORREF GetDCBrushColor(HDC hdc);
COLORREF SetDCPenColor(HDC hdc, COLORREF colour);
COLORREF GetDCPenColor(HDC hdc);

// Escapes. On a printer DC whose driver takes escapes (DrvEscape) every
// escape, QUERYESCSUPPORT included, goes to the driver and gives its
// answer. Otherwise only QUERYESCSUPPORT is answered (the escape number
// asked after as an int in `input`): 1 for QUERYESCSUPPORT itself and for
// the escapes a printer DC's driver description lists, else 0, as for a
// short or missing input; every other escape does nothing and gives 0. A
// bad DC gives -1.
#define QUERYESCSUPPORT 8
#define CLIP_TO_PATH 4097
#define POSTSCRIPT_PASSTHROUGH 4115
int Escape(HDC hdc, int escape, int inputSize, LPCSTR input, LPVOID output);
int ExtEscape(HDC hdc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
