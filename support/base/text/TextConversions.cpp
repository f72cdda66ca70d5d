// Character, character-set and LOGFONT conversions, and integers from text.
#include "support/base/text/TextConversions.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/gdi/charset.h"
#include "support/base/text/BoundedText.h"

namespace {

int ClampToInt(long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

UINT WideCharToMbcsCode(WCHAR ch, UINT codePage) {
  char bytes[4];
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(codePage, 0, &ch, 1, bytes, sizeof bytes, nullptr, &usedDefault);
  // Tested before the length, because the default character is itself a valid one-byte result.
  if (usedDefault) return 0;
  if (length == 1) return static_cast<BYTE>(bytes[0]);
  // The casts matter where char is signed: 0x95 would otherwise be negative. The bytes 0x95 0x5C
  // give 0x955C.
  if (length == 2) return static_cast<BYTE>(bytes[0]) * 256u + static_cast<BYTE>(bytes[1]);
  return 0;
}

UINT CharsetToCodePage(UINT charset) {
  // ANSI_CHARSET, DEFAULT_CHARSET and SYMBOL_CHARSET are 0, 1 and 2, so one comparison covers the
  // three.
  if (charset <= SYMBOL_CHARSET) return CP_ACP;
  CHARSETINFO info;
  // With TCI_SRCCHARSET the first argument carries the character set value itself, not the address
  // of one.
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(charset)), &info, TCI_SRCCHARSET))
    return CP_ACP;
  return info.ciACP;
}

void LogFontAToW(const LOGFONTA& in, LOGFONTW& out) {
  std::memcpy(&out, &in, kLogFontNumericBytes);
  // One unit more than the field, zeroed, so that a name filling all LF_FACESIZE characters still
  // ends in a terminator for the conversion.
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, in.lfFaceName, LF_FACESIZE);
  std::memset(out.lfFaceName, 0, sizeof out.lfFaceName);
  ConvertAnsiToWide(out.lfFaceName, LF_FACESIZE, face, CharsetToCodePage(in.lfCharSet));
}

void LogFontWToA(const LOGFONTW& in, LOGFONTA& out) {
  std::memcpy(&out, &in, kLogFontNumericBytes);
  WCHAR face[LF_FACESIZE + 1] = {};
  // The size is in bytes here; LF_FACESIZE alone would copy only half of the UTF-16 name.
  std::memcpy(face, in.lfFaceName, sizeof in.lfFaceName);
  std::memset(out.lfFaceName, 0, sizeof out.lfFaceName);
  ConvertWideToAnsi(out.lfFaceName, LF_FACESIZE, face, CharsetToCodePage(in.lfCharSet));
}

int WideToLatin1(LPCWSTR text, LPSTR out, int size) {
  if (!out || size < 1) return 0;
  out[0] = 0;
  if (!text) return 0;
  int length = 0;
  for (; text[length]; ++length) {
    // Tested before the unit is stored, with one byte kept for the terminator: a `size` of 4 takes
    // three characters, and a fourth empties the result.
    if (text[length] > 0xFF || length >= size - 1) {
      out[0] = 0;
      return 0;
    }
    out[length] = static_cast<char>(text[length]);
  }
  out[length] = 0;
  return length;
}

BOOL ParseInt(LPCTSTR text, int* out) {
  if (!text || !text[0] || !out) return FALSE;
  TCHAR* end = nullptr;
  const long value = _tcstol(text, &end, 10);
  // No digits leave `end` at the start; anything after the number fails too, even a blank, as in
  // "12 ".
  if (end == text || *end) return FALSE;
  *out = ClampToInt(value);
  return TRUE;
}

int ParseIntList(LPCTSTR text, std::unique_ptr<int[]>* values, int* count) {
  if (values) values->reset();
  if (count) *count = 0;
  if (!text || !values || !count) return 0;
  int pieces = 1;
  for (LPCTSTR p = text; *p; ++p)
    if (*p == TEXT(',')) ++pieces;
  std::unique_ptr<int[]> list(new (std::nothrow) int[pieces]);
  if (!list) return 0;
  LPCTSTR piece = text;
  for (int i = 0; i < pieces; ++i) {
    // The conversion stops at the comma by itself, so the pieces need not be cut out: "3,,x7"
    // gives 3, 0 and 0.
    list[i] = ClampToInt(_tcstol(piece, nullptr, 10));
    while (*piece && *piece != TEXT(',')) ++piece;
    if (*piece) ++piece;
  }
  *values = std::move(list);
  *count = pieces;
  return pieces;
}
