// Character and string services: DBCS-aware walking, counting, comparing
// and replacing, the comma form of printer names, and lists of strings.
//
// Texts are NUL-terminated TCHAR strings. In the 8-bit build a double-byte
// (DBCS) character is a lead byte (IsDBCSLeadByte of the ANSI code page)
// followed by a trail byte, and as one value it is lead * 256 + trail;
// functions with a `dbcs` flag step over such characters whole when the flag
// is set (callers pass ProductInfo.DbcsSystem or DbcsUiFont) and go byte by
// byte when it is 0. In the UTF-16 build a character is always one unit and
// the flags change nothing.
//
// Sizes are buffer sizes in units, terminator included. A function that
// would need more room than its buffer has changes nothing and returns
// FALSE. Nothing here allocates unless said; re-entrant.
#pragma once

#include "platform/base/types.h"

// True when ProductInfo.DbcsSystem is set and some byte of the text is a
// lead byte (always false in the UTF-16 build).
[[nodiscard]] BOOL HasDbcsLeadByte(LPCTSTR text);

// The number of units of the first `length` equal to `ch`; with `dbcs`,
// double-byte characters are skipped whole and never counted.
int CountChar(LPCTSTR text, int length, UINT ch, BOOL dbcs);
// The number of the `count` values equal to `value`.
int CountWideChar(const WCHAR* values, int count, WCHAR value);

// Tab, line feed, carriage return or space.
[[nodiscard]] BOOL IsBlankChar(TCHAR c);
[[nodiscard]] BOOL IsBlankCharW(WCHAR c);

// True when the first `length` units of `a` and `b` are the same text
// without regard to case: single characters compare by their upper-case
// form (of the ANSI code page in the 8-bit build), double-byte characters
// byte for byte. A shorter text is never equal to a longer one.
[[nodiscard]] BOOL EqualNoCase(LPCTSTR a, LPCTSTR b, int length);

// The prefix's length when the text begins with it (with or without case),
// else 0; also 0 for an empty prefix.
int StartsWith(LPCTSTR prefix, LPCTSTR text, BOOL caseSensitive);

// Replaces every character equal to `oldChar` by `newChar`, or removes it
// when `newChar` is 0. Without `dbcs` both are single units. With `dbcs`
// (8-bit build) both are character values, a value of 256 or more being a
// double-byte character; a trail byte is never taken for a character, and
// the text moves when old and new differ in length. FALSE, text unchanged,
// when the result would not fit in `size`, or for a character value that
// cannot be one (a byte above 255 without `dbcs`, a double-byte value whose
// high byte is not a lead byte).
[[nodiscard]] BOOL ReplaceChar(LPTSTR text, int size, UINT oldChar, UINT newChar, BOOL dbcs);
// Every unit equal to `oldChar` becomes `newChar`; 0 removes it.
void ReplaceCharW(LPWSTR text, WCHAR oldChar, WCHAR newChar);

// Replaces every occurrence of `find` (not empty), left to right, by
// `replacement` (null or empty: removes it); the search goes on after the
// inserted text. FALSE, text unchanged, when the result would not fit.
[[nodiscard]] BOOL ReplaceSubstring(LPTSTR text, int size, LPCTSTR find, LPCTSTR replacement);

// Replaces the `oldLength` units at `position` by the `newLength` units of
// `newText` (none: removes them), moving the rest of the text with its NUL.
// `room` is the buffer's size counted from `position`. FALSE, text
// unchanged, when the result would not fit or `oldLength` runs past the NUL.
[[nodiscard]] BOOL ReplaceRange(LPTSTR position, int room, int oldLength, LPCTSTR newText, int newLength);

// Printer names in registry key and value names have every '\' written as
// ','. These copy the name to `out` (bounded, as CopyStringBounded), turn
// one form into the other with the DBCS rule of ProductInfo.DbcsSystem, and
// return the length of `out`.
int CommasToBackslashes(LPTSTR out, int size, LPCTSTR name);
int BackslashesToCommas(LPTSTR out, int size, LPCTSTR name);
// The same into an `out` of MAX_PATH units, the size of every name buffer.
int CopyCommasToBackslashes(LPCTSTR name, LPTSTR out);
int CopyBackslashesToCommas(LPCTSTR name, LPTSTR out);

// A list of NUL-terminated strings ended by an empty one. True when some
// string of it equals the text (lstrcmpi without case).
[[nodiscard]] BOOL MultiSzContains(LPCTSTR list, LPCTSTR text, BOOL caseSensitive);
// True when some string of the list contains the text; without case both
// are lowered (CharLower) on copies first; false when a copy cannot be made.
[[nodiscard]] BOOL MultiSzContainsSubstring(LPCTSTR list, LPCTSTR text, BOOL caseSensitive);
