// Text output through the font layer: ExtTextOut and TextOut.
//
// Glyphs come from FreeType at the font's em height, turned by the font's
// escapement; they are drawn in the text colour (the ROP2 does not apply
// to text). lfQuality ANTIALIASED_QUALITY or CLEARTYPE_QUALITY blends grey
// coverage on 32-bit surfaces (on 1-bit surfaces a pixel at least half
// covered is set); other qualities draw one-bit glyphs. Widths (`dx`, in
// logical units) advance along the turned baseline; without them each
// character advances by its GetCharWidth width. ETO_OPAQUE fills the
// rectangle with the background colour, ETO_CLIPPED clips to it; the
// OPAQUE background mode fills the text's cell. In a path bracket the
// glyph outlines are added to the path. One thread per DC.
#pragma once

#include "platform/base/types.h"

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define ETO_GLYPH_INDEX 0x0010
#define ETO_RTLREADING 0x0080
#define ETO_IGNORELANGUAGE 0x1000
#define ETO_PDY 0x2000

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_RTLREADING 256
#define TA_MASK (TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING)

#define TRANSPARENT 1
#define OPAQUE 2

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR string, UINT count, const INT* dx);
// The A form reads the text in the code page of the font's character set.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR string, UINT count, const INT* dx);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR string, int count);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR string, int count);
inline BOOL ExtTextOut(HDC h, int x, int y, UINT o, const RECT* r, LPCSTR s, UINT n, const INT* d) {
  return ExtTextOutA(h, x, y, o, r, s, n, d);
}
inline BOOL ExtTextOut(HDC h, int x, int y, UINT o, const RECT* r, LPCWSTR s, UINT n, const INT* d) {
  return ExtTextOutW(h, x, y, o, r, s, n, d);
}
inline BOOL TextOut(HDC h, int x, int y, LPCSTR s, int n) { return TextOutA(h, x, y, s, n); }
inline BOOL TextOut(HDC h, int x, int y, LPCWSTR s, int n) { return TextOutW(h, x, y, s, n); }

UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
