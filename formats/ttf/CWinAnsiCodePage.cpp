// Windows code page 1252 as a CCodePage.
#include "formats/ttf/CWinAnsiCodePage.h"

namespace {

// Codes 0x80 to 0x9F; codes 0xA0 to 0xFF equal their Unicode characters.
const WORD kCodes80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

CWinAnsiCodePage::CWinAnsiCodePage() {
  WORD table[kCodePageSize];
  for (int code = 0x20; code <= 0xFF; ++code) {
    WORD character = static_cast<WORD>(code);
    if (code == 0x7F) character = 0;
    if (code >= 0x80 && code <= 0x9F) character = kCodes80To9F[code - 0x80];
    table[code - kCodePageFirstCode] = character;
  }
  LoadCharacters(table);
  winAnsi = 1;
}
