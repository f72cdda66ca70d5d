// Questions about device contexts and fonts: colour and memory DCs, the
// escapes a device supports, double-byte fonts, fonts by point size and by
// face, and character widths.
//
// Stateless; a DC is used from one thread at a time, as GDI requires.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/dc.h"  // the escapes asked after

// More than one bit per pixel or more than two colours; else whether a 1 x 1
// compatible bitmap has more than one bit per pixel (false when it cannot
// be made).
[[nodiscard]] bool IsColorDC(HDC hdc);
[[nodiscard]] bool IsMemoryDC(HGDIOBJ handle);
// A memory DC of one bit per pixel, or whose selected bitmap has one.
[[nodiscard]] bool IsMonoMemoryDC(HDC hdc);
// QUERYESCSUPPORT through Escape, else through ExtEscape.
[[nodiscard]] bool IsEscapeSupported(HDC hdc, int escape);
[[nodiscard]] bool HasPostScriptPassthrough(HDC hdc);  // false for a null DC
[[nodiscard]] bool HasClipToPathEscape(HDC hdc);
// The system is a double-byte one (ProductInfo.DbcsSystem) and the DC's
// font has GCP_DBCS.
[[nodiscard]] bool IsDbcsFont(HDC hdc);
// A font of `face` of `points` points on the DC (height -points x
// LOGPIXELSY / 72, everything else the defaults). The caller deletes it.
[[nodiscard]] HFONT CreateFontInPoints(HDC hdc, LPCTSTR face, int points);
// The font type (RASTER_FONTTYPE, DEVICE_FONTTYPE, TRUETYPE_FONTTYPE) of the
// first font of `face` on the screen; 0 when there is none.
DWORD GetFontTypeOfFace(LPCTSTR face);
// One GetCharWidth per character of `text` (`length` bytes) into `widths`.
// With `dbcs`, a lead byte followed by a trail byte is one double-byte
// character: its width goes into the lead byte's slot and 0 into the trail
// byte's.
void GetTextCharWidths(HDC hdc, LPCSTR text, int length, int* widths, bool dbcs);
// The GetCharWidthW width of each UTF-16 unit (0 where it cannot be
// measured), as one call per unit gives them.
void GetTextCharWidthsW(HDC hdc, LPCWSTR text, int count, int* widths);
