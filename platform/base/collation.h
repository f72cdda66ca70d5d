// The string order of the Windows API: CompareString, which lstrcmp and
// lstrcmpi use, with the word sort of Windows' default sorting table.
//
// Strings are compared level by level, each level deciding only when all
// before it are equal:
// 1. the letters, digits and symbols: symbols first (ASCII ones in Windows'
//    order: blank, ! " # $ % & ( ) * , . / : ; ? @ [ \ ] ^ _ ` { | } ~ + < = >,
//    then the others by code point), then digits, then letters: "a" to "z"
//    with every accented, compatibility and case form of each Latin letter
//    beside it ("é" before "f"), "ß", "æ" and "œ" as two letters, and the
//    other letters after "z" by code point;
// 2. the diacritics: a plain letter before its accented forms;
// 3. case, width and kana type: lower case before upper ("a" before "A"),
//    the ordinary form before a compatibility form, hiragana before katakana;
// 4. in the word sort, hyphens and apostrophes, which count nowhere else
//    ("coop" before "co-op" before "cop").
// Format characters and controls other than white space are ignored, and a
// base letter followed by a combining mark is the composed letter.
//
// One table serves every locale (no locale's own rules, such as Swedish "å"
// after "z"). Thread-safe.
#pragma once

#include <string_view>

#include "platform/base/types.h"

#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 with
// ERROR_INVALID_FLAGS for a flag other than those above, or
// ERROR_INVALID_PARAMETER for a null string or a length below -1. A length
// of -1 means up to the terminator. SORT_STRINGSORT sorts hyphens and
// apostrophes as symbols; the NORM_IGNORE flags drop level 3's case, width or
// kana type, level 2, or the symbols. The A form converts through the ANSI
// code page; the locale is not consulted (see above).
int CompareStringA(LCID locale, DWORD flags, LPCSTR string1, int length1, LPCSTR string2, int length2);
int CompareStringW(LCID locale, DWORD flags, LPCWSTR string1, int length1, LPCWSTR string2, int length2);
inline int CompareString(LCID l, DWORD f, LPCSTR a, int n, LPCSTR b, int m) { return CompareStringA(l, f, a, n, b, m); }
inline int CompareString(LCID l, DWORD f, LPCWSTR a, int n, LPCWSTR b, int m) {
  return CompareStringW(l, f, a, n, b, m);
}

namespace platform {

// The comparison above with valid `flags`: negative, zero or positive.
int CompareSorted(std::u16string_view a, std::u16string_view b, DWORD flags);

}  // namespace platform
