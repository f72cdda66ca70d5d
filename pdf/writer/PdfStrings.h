// PDF string and name tokens: literal, hexadecimal and UTF-16 strings, and
// escaped names.
//
// Every function returns a new string holding the complete token (with its
// brackets or its "/"); byte strings are CStringA values whose units are
// bytes, NULs included. 8-bit texts are in the ANSI code page. Re-entrant.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/cstring.h"

// "<" and "%02X" per byte and ">"; a count of -1 takes the bytes up to the
// NUL of a text.
CStringA MakePdfHexString(const BYTE* bytes, int count);
// "<FEFF", "%04X" per UTF-16 unit and ">"; -1 as above.
CStringA MakePdfHexStringW(LPCWSTR units, int count);
// A literal string of the bytes without octal escaping.
CStringA MakePdfLiteralBytes(const CStringA& bytes);
// A text outside encryption: the UTF-16 hexadecimal form when the text
// needs it (NeedsUtf16PdfString), else a literal with octal escaping. An
// allocation failure gives the empty literal "()".
CStringA MakePdfTextString(LPCSTR text);
// One byte as it stands inside a literal string: "\n" and "\r" for line
// ends (a reader would turn a raw CR or CR LF into LF), a backslash before
// "(", ")" and "\", with `octal` bytes 0x80 and above as "\ooo"; every
// other byte unchanged.
CStringA EscapePdfChar(BYTE ch, bool octal);
// Appends the escaped form of one byte to `out`.
void AppendPdfChar(CStringA& out, BYTE ch, bool octal);
// The escaped form of one byte written at `out`, which has room for
// kMaxPdfCharText bytes; returns the end of what was written.
constexpr int kMaxPdfCharText = 4;
inline char* PutPdfChar(char* out, BYTE ch, bool octal) {
  switch (ch) {
    case 0x0A:
      *out++ = '\\';
      *out++ = 'n';
      return out;
    case 0x0D:
      *out++ = '\\';
      *out++ = 'r';
      return out;
    case '(':
    case ')':
    case '\\':
      *out++ = '\\';
      break;
    default:
      if (octal && ch >= 0x80) {
        *out++ = '\\';
        *out++ = static_cast<char>('0' + (ch >> 6));
        *out++ = static_cast<char>('0' + ((ch >> 3) & 7));
        *out++ = static_cast<char>('0' + (ch & 7));
        return out;
      }
      break;
  }
  *out++ = static_cast<char>(ch);
  return out;
}
// "/" and the text, with every byte that is not a regular character of a
// PDF name (outside 0x21-0x7E, a delimiter, or "#") and the backslash as
// "#%02X"; on a double-byte system the byte after a lead byte too. The
// result can stand inside a literal string as it is.
CStringA EscapePdfName(LPCSTR text);
// True when a PDF text string cannot carry the 8-bit text byte for byte:
// the text has a double-byte character, or a byte of 0x80 or above whose
// character in the ANSI code page is not the one PDFDocEncoding gives it.
bool NeedsUtf16PdfString(LPCSTR text);
// The bytes of a URI for a web address in the ANSI code page: its
// characters in UTF-8, every byte that a URI may not hold as it stands
// (outside the unreserved and reserved characters and "%") as "%XX". A
// URI is ASCII: written as a text string, an address with other characters
// would turn into UTF-16 or bytes of the code page, which no viewer opens.
// An allocation failure gives the empty string.
CStringA MakeUriBytes(LPCSTR address);
