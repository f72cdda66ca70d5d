// printf-style formatting: the wsprintf family of the Windows API for both
// character widths, and the engine behind it for the platform's own code
// (CString::Format).
//
// Conversions of the wsprintf family: %c %C %d %i %u %x %X %s %S %p %%, with
// the flags '-', '#' (0x / 0X before a non-zero hexadecimal value) and '0',
// a width and a precision (given as digits or as '*', taken from the argument
// list; a negative '*' width means '-', a negative '*' precision none), and
// the size prefixes 'h' (16-bit), 'l' (32-bit, as Windows' long), 'I64' and
// 'll' (64-bit).
// - Integers: the precision is the minimum number of digits; with a
//   precision the '0' flag is ignored; precision 0 prints nothing for 0.
// - Characters and strings: in the A functions %c / %s take 8-bit text and
//   %C / %S UTF-16 text; in the W functions the other way round. %hc / %hs
//   always take 8-bit text, %lc / %ls always UTF-16. Text of the other width
//   is converted through the ANSI code page (a character the page lacks
//   becomes "?"). The precision counts units of the argument and never cuts
//   a double-byte character or a surrogate pair in two; the width counts
//   units of the output. A null string prints "(null)".
// - The '0' flag pads every conversion with zeros, strings included, as the
//   Windows runtime does.
// - %p prints the pointer as upper-case hexadecimal with all its digits.
// - Anything else (%f in the wsprintf family, %n, %o, a flag or prefix that
//   does not fit the conversion, a '%' at the very end) is not a conversion:
//   its text from '%' to the character that ended it is copied to the output
//   as it stands, and it takes no argument, not even for a '*' it contains.
// Widths and precisions above kMaxFormatField units are taken as
// kMaxFormatField, so no format string can make the work or the output grow
// without bound.
//
// All functions are thread-safe and keep no state; the crossing conversions
// read the machine profile's ANSI code page.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "platform/base/types.h"

// At most 1024 units including the terminator are written, as on Windows:
// longer output is cut to 1023 units. Returns the number of units written
// without the terminator; 0 with ERROR_INVALID_PARAMETER when `out` is null
// (a null format writes an empty string).
int wsprintfA(LPSTR out, LPCSTR format, ...);
int wsprintfW(LPWSTR out, LPCWSTR format, ...);
int wvsprintfA(LPSTR out, LPCSTR format, va_list arguments);
int wvsprintfW(LPWSTR out, LPCWSTR format, va_list arguments);

// At most `size` units including the terminator are written, and the output
// is always terminated when size > 0. Returns the number of units written
// without the terminator; when the output had to be cut, the buffer holds its
// first size - 1 units and the result is -1 (the shell library's documented
// "negative value", which is -1 on Windows). A null `out` or size <= 0
// returns -1 with ERROR_INVALID_PARAMETER and writes nothing.
int wnsprintfA(LPSTR out, int size, LPCSTR format, ...);
int wnsprintfW(LPWSTR out, int size, LPCWSTR format, ...);
int wvnsprintfA(LPSTR out, int size, LPCSTR format, va_list arguments);
int wvnsprintfW(LPWSTR out, int size, LPCWSTR format, va_list arguments);

// The generic names, chosen by the argument type instead of by macros.
int wsprintf(LPSTR out, LPCSTR format, ...);
int wsprintf(LPWSTR out, LPCWSTR format, ...);
int wnsprintf(LPSTR out, int size, LPCSTR format, ...);
int wnsprintf(LPWSTR out, int size, LPCWSTR format, ...);
inline int wvsprintf(LPSTR out, LPCSTR format, va_list arguments) { return wvsprintfA(out, format, arguments); }
inline int wvsprintf(LPWSTR out, LPCWSTR format, va_list arguments) { return wvsprintfW(out, format, arguments); }
inline int wvnsprintf(LPSTR out, int size, LPCSTR format, va_list arguments) {
  return wvnsprintfA(out, size, format, arguments);
}
inline int wvnsprintf(LPWSTR out, int size, LPCWSTR format, va_list arguments) {
  return wvnsprintfW(out, size, format, arguments);
}

namespace platform {

// The largest width or precision a format can ask for, in units.
constexpr int kMaxFormatField = 1 << 20;

// The engine of the wsprintf family, with the semantics described above and
// no 1024-unit limit. With `allowFloat` it also takes the C library's
// floating-point conversions %e %E %f %g %G (an optional 'l' prefix allowed)
// and the flags '+' and ' ' on signed conversions, as CString::Format does;
// the digits come from the C library in the "C" locale.
//
// Writes at most `size` units including the terminator into `out` (which may
// be null when size is 0) and terminates it when size > 0. Returns the length
// of the whole output without the terminator, as vsnprintf does, so a result
// >= size means the output was cut; -1 when that length exceeds INT_MAX.
// `arguments` is read through a copy, so the caller's va_list is left as it
// was and may be passed again. A null format is an empty one.
int FormatV(char* out, size_t size, const char* format, va_list arguments, bool allowFloat);
int FormatV(WCHAR* out, size_t size, const WCHAR* format, va_list arguments, bool allowFloat);

}  // namespace platform
