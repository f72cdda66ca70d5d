// Character sets and their code pages.
#include "platform/gdi/charset.h"

#include "platform/base/codepage.h"
#include "platform/base/error.h"

namespace {

// One row serves lookups in both directions. The bit is used as a shift of a 32-bit one, so it
// must stay within 0 to 31.
struct CharsetRow {
  UINT charset;
  UINT codePage;
  int codePageBit;  // bit of FONTSIGNATURE.fsCsb[0]
};

constexpr CharsetRow kCharsets[] = {
    {ANSI_CHARSET, 1252, 0},         {EASTEUROPE_CHARSET, 1250, 1},  {RUSSIAN_CHARSET, 1251, 2},
    {GREEK_CHARSET, 1253, 3},        {TURKISH_CHARSET, 1254, 4},     {HEBREW_CHARSET, 1255, 5},
    {ARABIC_CHARSET, 1256, 6},       {BALTIC_CHARSET, 1257, 7},      {VIETNAMESE_CHARSET, 1258, 8},
    {THAI_CHARSET, 874, 16},         {SHIFTJIS_CHARSET, 932, 17},    {GB2312_CHARSET, 936, 18},
    {HANGEUL_CHARSET, 949, 19},      {CHINESEBIG5_CHARSET, 950, 20}, {JOHAB_CHARSET, 1361, 21},
    {SYMBOL_CHARSET, CP_SYMBOL, 31},
};

}  // namespace

// The pointer itself carries the number to look up and is never dereferenced. RUSSIAN_CHARSET, for
// example, gives code page 1251 and the mask 1 << 2 = 4.
BOOL TranslateCharsetInfo(DWORD* source, LPCHARSETINFO info, DWORD flags) {
  if (!info || (flags != TCI_SRCCHARSET && flags != TCI_SRCCODEPAGE)) return platform::Fail(ERROR_INVALID_PARAMETER);
  const UINT value = static_cast<UINT>(reinterpret_cast<UINT_PTR>(source));
  for (const CharsetRow& row : kCharsets) {
    // No character set or code page occurs twice in the table, so the first match is the only one.
    if ((flags == TCI_SRCCHARSET ? row.charset : row.codePage) != value) continue;
    *info = CHARSETINFO{};
    info->ciCharset = row.charset;
    info->ciACP = row.codePage;
    info->fs.fsCsb[0] = 1u << row.codePageBit;
    return TRUE;
  }
  // An unlisted value leaves `info` untouched.
  return FALSE;
}
