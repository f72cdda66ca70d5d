// PDF string and name tokens.
#include "pdf/writer/PdfStrings.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/base/codepage.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/TextUtilities.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// The high half comes first, so 0x2F is appended as "2F".
void AppendHexByte(CStringA& out, BYTE value) {
  out += kHexDigits[value >> 4];
  out += kHexDigits[value & 15];
}

// Delimiters, '#' and everything outside the printable ASCII range must be
// written as "#xx" inside a name; so is the backslash, as names are also
// written inside literal strings (a font's CMap names itself there).
bool IsRegularNameChar(BYTE ch) {
  // NUL is refused here, before strchr, which would otherwise find the terminator of its list and
  // take NUL for a listed character.
  if (ch < 0x21 || ch > 0x7E) return false;
  return !std::strchr("()<>[]{}/%#\\", ch);
}

// The characters a URI holds as they stand: unreserved, reserved and the
// "%" of an escape already made.
bool IsUriChar(BYTE ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) return true;
  // The test of `ch` comes first because strchr finds a string's own terminator when it is asked
  // for NUL.
  return ch && std::strchr("-._~:/?#[]@!$&'()*+,;=%", ch);
}

// PDFDocEncoding agrees with Latin-1 from 0xA1 up, except at 0xAD.
bool IsPdfDocLatin1(BYTE ch) { return ch >= 0xA1 && ch != 0xAD; }

}  // namespace

CStringA MakePdfHexString(const BYTE* bytes, int count) {
  // A null pointer gives "<>" whatever the count. This must precede the test for a negative count,
  // or strlen would read through null.
  if (!bytes) count = 0;
  if (count < 0) count = static_cast<int>(std::strlen(reinterpret_cast<const char*>(bytes)));
  CStringA out("<");
  for (int n = 0; n < count; ++n) AppendHexByte(out, bytes[n]);
  out += '>';
  return out;
}

// The FEFF mark announces big-endian UTF-16, so each unit is written high byte first: U+20AC
// becomes "<FEFF20AC>". A null pointer gives the mark alone.
CStringA MakePdfHexStringW(LPCWSTR units, int count) {
  if (!units) count = 0;
  if (count < 0) count = lstrlenW(units);
  CStringA out("<FEFF");
  for (int n = 0; n < count; ++n) {
    AppendHexByte(out, static_cast<BYTE>(units[n] >> 8));
    AppendHexByte(out, static_cast<BYTE>(units[n]));
  }
  out += '>';
  return out;
}

void AppendPdfChar(CStringA& out, BYTE ch, bool octal) {
  char text[kMaxPdfCharText];
  const char* end = PutPdfChar(text, ch, octal);
  for (const char* c = text; c != end; ++c) out += *c;
}

CStringA EscapePdfChar(BYTE ch, bool octal) {
  CStringA out;
  AppendPdfChar(out, ch, octal);
  return out;
}

CStringA MakePdfLiteralBytes(const CStringA& bytes) {
  CStringA out("(");
  const int length = bytes.GetLength();
  for (int n = 0; n < length; ++n) AppendPdfChar(out, static_cast<BYTE>(bytes[n]), false);
  out += ')';
  return out;
}

bool NeedsUtf16PdfString(LPCSTR text) {
  if (!text) return false;
  if (HasDbcsLeadByte(text)) return true;
  for (const char* p = text; *p; ++p) {
    const BYTE ch = static_cast<BYTE>(*p);
    if (ch < 0x80) continue;
    if (!IsPdfDocLatin1(ch)) return true;
    // The byte value must also be the character's code in the ANSI page. 0xE9 is U+00E9 in code
    // page 1252 and passes; in 1251 it is U+0439, so the text has to go out as UTF-16.
    WCHAR unit = 0;
    if (MultiByteToWideChar(CP_ACP, 0, p, 1, &unit, 1) != 1 || unit != ch) return true;
  }
  return false;
}

CStringA MakePdfTextString(LPCSTR text) {
  if (!text) text = "";
  if (NeedsUtf16PdfString(text)) {
    // An 8-bit text never gives more UTF-16 units than it has bytes, so its length and the NUL are
    // room enough.
    const int size = static_cast<int>(std::strlen(text)) + 1;
    std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[size]);
    if (!wide) return CStringA("()");
    ConvertAnsiToWide(wide.get(), size, text, CP_ACP);
    return MakePdfHexStringW(wide.get(), -1);
  }
  CStringA out("(");
  for (const char* p = text; *p; ++p) AppendPdfChar(out, static_cast<BYTE>(*p), true);
  out += ')';
  return out;
}

CStringA EscapePdfName(LPCSTR text) {
  CStringA out("/");
  if (!text) return out;
  for (const char* p = text; *p; ++p) {
    const BYTE ch = static_cast<BYTE>(*p);
    if (IsRegularNameChar(ch)) {
      out += static_cast<char>(ch);
      continue;
    }
    out += '#';
    AppendHexByte(out, ch);
    // A trail byte can look like a regular character, yet it is escaped with its lead byte: 0x83
    // 0x41 becomes "#83#41". The test of p[1] keeps the loop from stepping over the NUL when the
    // text ends in a lead byte.
    if (ProductInfo.DbcsSystem && IsDBCSLeadByte(ch) && p[1]) {
      ++p;
      out += '#';
      AppendHexByte(out, static_cast<BYTE>(*p));
    }
  }
  return out;
}

CStringA MakeUriBytes(LPCSTR address) {
  if (!address || !*address) return CStringA();
  const int size = static_cast<int>(std::strlen(address)) + 1;
  std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[size]);
  if (!wide) return CStringA();
  ConvertAnsiToWide(wide.get(), size, address, CP_ACP);
  // Up to three UTF-8 bytes a UTF-16 unit (a pair of units: four).
  const int room = 3 * size;
  std::unique_ptr<char[]> utf8(new (std::nothrow) char[room]);
  if (!utf8) return CStringA();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.get(), -1, utf8.get(), room, nullptr, nullptr);
  CStringA out;
  // The length counts the terminating NUL, which is left out here. A failed conversion gives 0, so
  // the loop does not run and the result is empty.
  for (int n = 0; n + 1 < length; ++n) {
    const BYTE ch = static_cast<BYTE>(utf8[n]);
    // "%" passes unchanged, so an escape already in the address is not escaped twice. U+00E9
    // arrives as two bytes and becomes "%C3%A9".
    if (IsUriChar(ch)) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      AppendHexByte(out, ch);
    }
  }
  return out;
}
