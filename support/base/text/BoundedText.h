// Bounded copies and conversions of text.
//
// Sizes are buffer sizes in units of the buffer (bytes or UTF-16 units),
// terminator included; a size below 1 leaves the buffer untouched. Nothing is
// ever written past the size, and a cut 8-bit text never ends in half of a
// double-byte character on a DBCS system (ProductInfo.DbcsSystem).
// Re-entrant; no state between calls.
#pragma once

#include "platform/base/codepage.h"
#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

// The buffer becomes empty, then receives the text, or as much of it as fits
// with its terminator.
void CopyStringBounded(LPSTR buffer, int size, LPCSTR text);
void CopyWideStringBounded(LPWSTR buffer, int size, LPCWSTR text);
inline void CopyStringBounded(LPWSTR buffer, int size, LPCWSTR text) { CopyWideStringBounded(buffer, size, text); }

// CopyStringBounded at `write` with `remaining` units; then `write` moves
// past the copied text and `remaining` shrinks by its length.
void AppendStringBounded(LPSTR& write, int& remaining, LPCSTR text);
// The same for UTF-16; returns the new remaining size.
int AppendWideStringBounded(LPWSTR& write, int& remaining, LPCWSTR text);
inline void AppendStringBounded(LPWSTR& write, int& remaining, LPCWSTR text) {
  AppendWideStringBounded(write, remaining, text);
}

// Converts between 8-bit text of `codePage` and UTF-16 into a bounded
// buffer, cutting as CopyStringBounded does when the whole does not fit. The
// buffer stays empty when the text cannot be converted.
void ConvertAnsiToWide(LPWSTR buffer, int size, LPCSTR text, UINT codePage);
void ConvertWideToAnsi(LPSTR buffer, int size, LPCWSTR text, UINT codePage);
// 8-bit text of the ANSI code page into a bounded buffer of the build's
// TCHAR, cut as above.
inline void CopyAnsiToText(LPTSTR buffer, int size, LPCSTR text) {
#ifdef UNICODE
  ConvertAnsiToWide(buffer, size, text, CP_ACP);
#else
  CopyStringBounded(buffer, size, text);
#endif
}

// The last character of an 8-bit text of `length` bytes (-1: up to the NUL)
// and, through `index` (may be null), where it starts. With `dbcs`, a
// complete double-byte character gives lead * 256 + trail with the lead's
// index, and a cut one (a lead byte at the very end) gives the lead byte.
// An empty text gives 0 and index 0.
WORD GetLastTextChar(LPCSTR text, int length, BOOL dbcs, int* index);
WCHAR GetLastTextCharW(LPCWSTR text, int length, int* index);

// Copies the text to `out` (of `size` units) when it fits with its NUL;
// otherwise as much of it as leaves room for "..." and the NUL, never half
// a double-byte character, then "...". A size below 4 gets the plain
// bounded copy, as there is no room for the dots.
void TruncateWithEllipsis(LPSTR out, LPCSTR text, int size);
void TruncateWithEllipsis(LPWSTR out, LPCWSTR text, int size);

// TruncateWithEllipsis of the text into a buffer of `length` units, as a
// string: the text when it fits, else its start and "...".
CString TruncateWithEllipsisStr(LPCTSTR text, int length);
