/*
 * Provides the UTF-16 string functions behind the generic _tcs names, plus the case-insensitive
 * 8-bit compares. The unbounded compares call the bounded ones with SIZE_MAX, so both share one
 * ordering and stop at the terminator. Number parsing first produces an unsigned magnitude with
 * sign and overflow flags, which each public conversion then clamps to its own type. Strings must
 * be terminated, as null pointers are not checked.
 */
#include "platform/base/tstring.h"

#include <climits>

#include "platform/base/codepage.h"

size_t WideLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

int WideCompare(LPCWSTR a, LPCWSTR b) { return WideCompareN(a, b, SIZE_MAX); }

int WideCompareN(LPCWSTR a, LPCWSTR b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  return 0;
}

int WideCompareNoCase(LPCWSTR a, LPCWSTR b) { return WideCompareNoCaseN(a, b, SIZE_MAX); }

int WideCompareNoCaseN(LPCWSTR a, LPCWSTR b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const WCHAR x = platform::LowerCaseUnit(a[i]), y = platform::LowerCaseUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

LPWSTR WideFind(LPCWSTR s, WCHAR c) {
  for (;; ++s) {
    // Testing for c before the terminator lets a search for 0 return the end of the string.
    if (*s == c) return const_cast<LPWSTR>(s);
    if (*s == 0) return nullptr;
  }
}

LPWSTR WideFindLast(LPCWSTR s, WCHAR c) {
  LPCWSTR found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (*s == 0) return const_cast<LPWSTR>(found);
  }
}

LPWSTR WideFindText(LPCWSTR s, LPCWSTR what) {
  const size_t n = WideLength(what);
  if (n == 0) return const_cast<LPWSTR>(s);
  // Near the end of s the compare stops at its terminator, so it does not read past it.
  for (; *s; ++s)
    if (WideCompareN(s, what, n) == 0) return const_cast<LPWSTR>(s);
  return nullptr;
}

namespace {
// The C library's rules: blanks, a sign, "0x" for base 16 or 0, digits;
// clamped to the type's range on overflow.
unsigned long long ParseMagnitude(LPCWSTR s, LPWSTR* end, int base, bool& negative, bool& overflow) {
  LPCWSTR p = s;
  while (IsAsciiSpace(*p)) ++p;
  negative = false;
  overflow = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is left in place as a digit, so "0" parses as 0 and "017" as 15.
    base = p[0] == u'0' ? 8 : 10;
  }
  unsigned long long value = 0;
  LPCWSTR digits = p;
  for (;; ++p) {
    int d = *p >= u'0' && *p <= u'9'   ? *p - u'0'
            : *p >= u'a' && *p <= u'z' ? *p - u'a' + 10
            : *p >= u'A' && *p <= u'Z' ? *p - u'A' + 10
                                       : 99;
    // The 99 given to other characters exceeds the bases up to 36, so it ends the number.
    if (d >= base) break;
    // Tests before multiplying, as the product could wrap. Later digits are still consumed, so end
    // lands behind the whole number.
    if (value > (ULLONG_MAX - d) / base)
      overflow = true;
    else
      value = value * base + d;
  }
  // Without digits, end goes back to the start, before blanks and sign.
  if (end) *end = const_cast<LPWSTR>(p == digits ? s : p);
  return value;
}
}  // namespace

long WideToLong(LPCWSTR s, LPWSTR* end, int base) {
  bool negative, overflow;
  const unsigned long long m = ParseMagnitude(s, end, base, negative, overflow);
  // The negative side allows a magnitude of LONG_MAX + 1, which is LONG_MIN itself.
  if (negative)
    return overflow || m > static_cast<unsigned long long>(LONG_MAX) + 1 ? LONG_MIN : static_cast<long>(0 - m);
  return overflow || m > static_cast<unsigned long long>(LONG_MAX) ? LONG_MAX : static_cast<long>(m);
}

unsigned long WideToULong(LPCWSTR s, LPWSTR* end, int base) {
  bool negative, overflow;
  const unsigned long long m = ParseMagnitude(s, end, base, negative, overflow);
  if (overflow || m > ULONG_MAX) return ULONG_MAX;
  // A minus sign wraps around instead of failing: "-1" gives ULONG_MAX.
  return negative ? static_cast<unsigned long>(0 - m) : static_cast<unsigned long>(m);
}

LPWSTR WideDuplicate(LPCWSTR s) {
  const size_t n = WideLength(s) + 1;
  auto* copy = static_cast<LPWSTR>(std::malloc(n * sizeof(WCHAR)));
  if (copy)
    for (size_t i = 0; i < n; ++i) copy[i] = s[i];
  return copy;
}

int _tcsicmp(const char* a, const char* b) { return _tcsnicmp(a, b, SIZE_MAX); }

int _tcsnicmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII.
    const unsigned char x = static_cast<unsigned char>(_totlower(a[i])),
                        y = static_cast<unsigned char>(_totlower(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}
