// The C library's string functions for both character widths, under the
// generic names of the Windows C runtime (_tcslen, _tcschr ...). Overloads on
// char and WCHAR stand in for the runtime's macros, so one source compiles in
// both builds. The 8-bit forms work byte by byte (no double-byte awareness:
// callers that need it step with CharNext or IsDBCSLeadByte).
#pragma once

#include <cstdlib>
#include <cstring>

#include "platform/base/types.h"

// UTF-16 counterparts of the C library's functions.
size_t WideLength(LPCWSTR s);
int WideCompare(LPCWSTR a, LPCWSTR b);
int WideCompareN(LPCWSTR a, LPCWSTR b, size_t n);
// Case-insensitive: by the simple lower-case form of each unit, as the C
// runtime's _wcsicmp (and _stricmp in the 8-bit build) compare, so that both
// builds put "_", "^" and the brackets before the letters alike.
int WideCompareNoCase(LPCWSTR a, LPCWSTR b);
int WideCompareNoCaseN(LPCWSTR a, LPCWSTR b, size_t n);
LPWSTR WideFind(LPCWSTR s, WCHAR c);
LPWSTR WideFindLast(LPCWSTR s, WCHAR c);
LPWSTR WideFindText(LPCWSTR s, LPCWSTR what);
long WideToLong(LPCWSTR s, LPWSTR* end, int base);
unsigned long WideToULong(LPCWSTR s, LPWSTR* end, int base);
// A copy from malloc, or null.
[[nodiscard]] LPWSTR WideDuplicate(LPCWSTR s);

inline size_t _tcslen(const char* s) { return std::strlen(s); }
inline size_t _tcslen(const WCHAR* s) { return WideLength(s); }

inline char* _tcscpy(char* d, const char* s) { return std::strcpy(d, s); }
inline WCHAR* _tcscpy(WCHAR* d, const WCHAR* s) {
  WCHAR* p = d;
  while ((*p++ = *s++) != 0) {
  }
  return d;
}

inline char* _tcscat(char* d, const char* s) { return std::strcat(d, s); }
inline WCHAR* _tcscat(WCHAR* d, const WCHAR* s) {
  _tcscpy(d + WideLength(d), s);
  return d;
}

// As the C library: pads with zeros and does not terminate a cut copy.
inline char* _tcsncpy(char* d, const char* s, size_t n) { return std::strncpy(d, s, n); }
inline WCHAR* _tcsncpy(WCHAR* d, const WCHAR* s, size_t n) {
  size_t i = 0;
  for (; i < n && s[i] != 0; ++i) d[i] = s[i];
  for (; i < n; ++i) d[i] = 0;
  return d;
}

inline int _tcscmp(const char* a, const char* b) { return std::strcmp(a, b); }
inline int _tcscmp(const WCHAR* a, const WCHAR* b) { return WideCompare(a, b); }
inline int _tcsncmp(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }
inline int _tcsncmp(const WCHAR* a, const WCHAR* b, size_t n) { return WideCompareN(a, b, n); }
int _tcsicmp(const char* a, const char* b);
inline int _tcsicmp(const WCHAR* a, const WCHAR* b) { return WideCompareNoCase(a, b); }
int _tcsnicmp(const char* a, const char* b, size_t n);
inline int _tcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) { return WideCompareNoCaseN(a, b, n); }

inline char* _tcschr(const char* s, int c) { return const_cast<char*>(std::strchr(s, c)); }
inline WCHAR* _tcschr(const WCHAR* s, int c) { return WideFind(s, static_cast<WCHAR>(c)); }
inline char* _tcsrchr(const char* s, int c) { return const_cast<char*>(std::strrchr(s, c)); }
inline WCHAR* _tcsrchr(const WCHAR* s, int c) { return WideFindLast(s, static_cast<WCHAR>(c)); }
inline char* _tcsstr(const char* s, const char* w) { return const_cast<char*>(std::strstr(s, w)); }
inline WCHAR* _tcsstr(const WCHAR* s, const WCHAR* w) { return WideFindText(s, w); }

inline long _tcstol(const char* s, char** e, int b) { return std::strtol(s, e, b); }
inline long _tcstol(const WCHAR* s, WCHAR** e, int b) { return WideToLong(s, e, b); }
inline unsigned long _tcstoul(const char* s, char** e, int b) { return std::strtoul(s, e, b); }
inline unsigned long _tcstoul(const WCHAR* s, WCHAR** e, int b) { return WideToULong(s, e, b); }
inline int _ttoi(const char* s) { return static_cast<int>(std::strtol(s, nullptr, 10)); }
inline int _ttoi(const WCHAR* s) { return static_cast<int>(WideToLong(s, nullptr, 10)); }

[[nodiscard]] inline char* _tcsdup(const char* s) { return strdup(s); }
[[nodiscard]] inline WCHAR* _tcsdup(const WCHAR* s) { return WideDuplicate(s); }

// Character classes of the C locale, by value (no sign extension of 8-bit
// characters): only ASCII letters, digits and white space count.
inline bool IsAsciiSpace(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool IsAsciiDigit(unsigned c) { return c >= '0' && c <= '9'; }
inline int _istspace(char c) { return IsAsciiSpace(static_cast<unsigned char>(c)); }
inline int _istspace(WCHAR c) { return IsAsciiSpace(c); }
inline int _istdigit(char c) { return IsAsciiDigit(static_cast<unsigned char>(c)); }
inline int _istdigit(WCHAR c) { return IsAsciiDigit(c); }
inline char _totupper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline WCHAR _totupper(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }
inline char _totlower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline WCHAR _totlower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }
