// Code pages: conversions between 8-bit text and UTF-16, double-byte lead
// bytes, stepping through 8-bit text, and case mapping and comparison.
//
// The ANSI code page (CP_ACP) is the machine profile's. Supported code pages:
// 1252 (and the other single-byte Windows pages iconv knows), the double-byte
// pages 932, 936, 949 and 950, and UTF-8. Tables are built from iconv once
// per code page; conversions are table lookups afterwards and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// Windows semantics: a source length of -1 includes the terminator in the
// conversion and in the result; a destination size of 0 asks for the size
// needed. Failure returns 0 with ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER (unknown code page), ERROR_INVALID_FLAGS or
// ERROR_NO_UNICODE_TRANSLATION.
//
// Flags: with CP_UTF8, only MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS are
// allowed, and with CP_UTF7 and CP_SYMBOL none; elsewhere
// WC_ERR_INVALID_CHARS is refused, MB_PRECOMPOSED and MB_COMPOSITE exclude
// each other, and WC_DISCARDNS, WC_SEPCHARS or WC_DEFAULTCHAR (one of them)
// need WC_COMPOSITECHECK; anything else gives ERROR_INVALID_FLAGS.
// MB_PRECOMPOSED, MB_COMPOSITE and MB_USEGLYPHCHARS change nothing here.
//
// A byte sequence that is not a character of the code page becomes U+FFFD
// (a single byte of an undefined single-byte code keeps its value as in
// Windows' tables). A character the code page lacks becomes its best-fit
// character where there is one and WC_NO_BEST_FIT_CHARS is not given, else
// the default character ("?" unless one is given), which sets
// *usedDefaultChar. The best fit is, in this order: the code page's own
// one-way mapping as the host's converter knows it (U+00A5 is 0x5C in 932),
// the character the Unicode data makes it a form of (fullwidth and other
// compatibility forms, U+212B to U+00C5), its base letter without marks
// ("ā" to "a", "ł" to "l"), or a character of the code page that is a form
// of it (U+03BC to 0xB5 in 1252). Windows' own tables hold more (some
// symbols and Greek letters to look-alikes), which are not made up here.
//
// WC_COMPOSITECHECK composes a base character and the combining marks after
// it where the code page has the composed character; marks that do not
// compose are converted on their own (WC_SEPCHARS, the default), dropped
// (WC_DISCARDNS), or make the whole sequence the default character
// (WC_DEFAULTCHAR).
[[nodiscard]] int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest,
                                      int destSize);
[[nodiscard]] int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR dest,
                                      int destSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
BOOL IsDBCSLeadByte(BYTE byte);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);

// Stepping through text of the ANSI code page, a double-byte character at a
// time. CharNext does not move past the terminator; CharPrev does not move
// before `start`.
LPSTR CharNextA(LPCSTR current);
LPSTR CharPrevA(LPCSTR start, LPCSTR current);
LPSTR CharNextExA(WORD codePage, LPCSTR current, DWORD flags);
LPSTR CharPrevExA(WORD codePage, LPCSTR start, LPCSTR current, DWORD flags);
LPWSTR CharNextW(LPCWSTR current);
LPWSTR CharPrevW(LPCWSTR start, LPCWSTR current);

// Case mapping in place. As on Windows, a pointer whose high bits are zero is
// a single character and the mapped character is returned the same way.
// Double-byte characters are left as they are.
LPSTR CharUpperA(LPSTR text);
LPSTR CharLowerA(LPSTR text);
LPWSTR CharUpperW(LPWSTR text);
LPWSTR CharLowerW(LPWSTR text);
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);
DWORD CharUpperBuffW(LPWSTR text, DWORD length);
DWORD CharLowerBuffW(LPWSTR text, DWORD length);
BOOL IsCharAlphaA(CHAR c);
BOOL IsCharAlphaW(WCHAR c);
BOOL IsCharAlphaNumericA(CHAR c);
BOOL IsCharAlphaNumericW(WCHAR c);
BOOL IsCharUpperA(CHAR c);
BOOL IsCharUpperW(WCHAR c);
BOOL IsCharLowerA(CHAR c);
BOOL IsCharLowerW(WCHAR c);

// String functions of the Windows API. lstrcmp and lstrcmpi compare in the
// word sort (see collation.h; lstrcmpi with NORM_IGNORECASE) and return -1, 0
// or 1, a null string coming first; lstrcpyn copies at most size - 1
// characters and always terminates (size > 0).
int lstrlenA(LPCSTR text);
int lstrlenW(LPCWSTR text);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
LPSTR lstrcpyA(LPSTR dest, LPCSTR source);
LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR source);
LPSTR lstrcpynA(LPSTR dest, LPCSTR source, int size);
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR source, int size);
LPSTR lstrcatA(LPSTR dest, LPCSTR source);
LPWSTR lstrcatW(LPWSTR dest, LPCWSTR source);

// The generic names, chosen by the argument type instead of by macros.
inline LPSTR CharNext(LPCSTR p) { return CharNextA(p); }
inline LPWSTR CharNext(LPCWSTR p) { return CharNextW(p); }
inline LPSTR CharPrev(LPCSTR s, LPCSTR p) { return CharPrevA(s, p); }
inline LPWSTR CharPrev(LPCWSTR s, LPCWSTR p) { return CharPrevW(s, p); }
inline LPSTR CharUpper(LPSTR p) { return CharUpperA(p); }
inline LPWSTR CharUpper(LPWSTR p) { return CharUpperW(p); }
inline LPSTR CharLower(LPSTR p) { return CharLowerA(p); }
inline LPWSTR CharLower(LPWSTR p) { return CharLowerW(p); }
inline DWORD CharUpperBuff(LPSTR p, DWORD n) { return CharUpperBuffA(p, n); }
inline DWORD CharUpperBuff(LPWSTR p, DWORD n) { return CharUpperBuffW(p, n); }
inline DWORD CharLowerBuff(LPSTR p, DWORD n) { return CharLowerBuffA(p, n); }
inline DWORD CharLowerBuff(LPWSTR p, DWORD n) { return CharLowerBuffW(p, n); }
inline BOOL IsCharAlpha(CHAR c) { return IsCharAlphaA(c); }
inline BOOL IsCharAlpha(WCHAR c) { return IsCharAlphaW(c); }
inline BOOL IsCharAlphaNumeric(CHAR c) { return IsCharAlphaNumericA(c); }
inline BOOL IsCharAlphaNumeric(WCHAR c) { return IsCharAlphaNumericW(c); }
inline int lstrlen(LPCSTR p) { return lstrlenA(p); }
inline int lstrlen(LPCWSTR p) { return lstrlenW(p); }
inline int lstrcmp(LPCSTR a, LPCSTR b) { return lstrcmpA(a, b); }
inline int lstrcmp(LPCWSTR a, LPCWSTR b) { return lstrcmpW(a, b); }
inline int lstrcmpi(LPCSTR a, LPCSTR b) { return lstrcmpiA(a, b); }
inline int lstrcmpi(LPCWSTR a, LPCWSTR b) { return lstrcmpiW(a, b); }
inline LPSTR lstrcpy(LPSTR d, LPCSTR s) { return lstrcpyA(d, s); }
inline LPWSTR lstrcpy(LPWSTR d, LPCWSTR s) { return lstrcpyW(d, s); }
inline LPSTR lstrcpyn(LPSTR d, LPCSTR s, int n) { return lstrcpynA(d, s, n); }
inline LPWSTR lstrcpyn(LPWSTR d, LPCWSTR s, int n) { return lstrcpynW(d, s, n); }
inline LPSTR lstrcat(LPSTR d, LPCSTR s) { return lstrcatA(d, s); }
inline LPWSTR lstrcat(LPWSTR d, LPCWSTR s) { return lstrcatW(d, s); }

namespace platform {

// Conversions for the platform's own use (file names, resources, messages):
// UTF-8 is what Linux speaks, UTF-16 and the ANSI code page what the system
// speaks. Unconvertible characters become U+FFFD or "?".
[[nodiscard]] std::u16string Utf16FromUtf8(std::string_view utf8);
[[nodiscard]] std::string Utf8FromUtf16(std::u16string_view utf16);
[[nodiscard]] std::u16string Utf16FromAnsi(std::string_view ansi, UINT codePage = CP_ACP);
[[nodiscard]] std::string AnsiFromUtf16(std::u16string_view utf16, UINT codePage = CP_ACP);
[[nodiscard]] std::string Utf8FromAnsi(std::string_view ansi, UINT codePage = CP_ACP);
[[nodiscard]] std::string AnsiFromUtf8(std::string_view utf8, UINT codePage = CP_ACP);

// Simple case mapping of one UTF-16 unit (no change outside the BMP).
WCHAR UpperCaseUnit(WCHAR c);
WCHAR LowerCaseUnit(WCHAR c);

// Ordinal comparison without case, the way Windows compares file, registry
// and section names: by the upper-case form of each unit.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace platform
