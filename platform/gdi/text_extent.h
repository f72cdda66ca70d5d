// The extent of a line of text in the DC's selected font:
// GetTextExtentPoint32.
//
// The width is the sum of the characters' advances (GetCharWidth, in the
// font's logical units, no kerning), the height the font's tmHeight; an
// empty text measures 0 by 0. The A
// form takes codes as GetCharWidthA does (a double-byte character of the
// code page of the font's character set counts as one). FALSE with
// ERROR_INVALID_PARAMETER for a null size or a negative count, and as
// GetTextMetrics for the DC. One thread per DC.
#pragma once

#include "platform/base/types.h"

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
inline BOOL GetTextExtentPoint32(HDC h, LPCSTR t, int n, LPSIZE s) { return GetTextExtentPoint32A(h, t, n, s); }
inline BOOL GetTextExtentPoint32(HDC h, LPCWSTR t, int n, LPSIZE s) { return GetTextExtentPoint32W(h, t, n, s); }
