// Mac OS Roman as a CCodePage: its characters, no glyphs, winAnsi 0. The
// table is the one the C library's MACINTOSH converter has (0xC6 is U+0394,
// 0xDB the euro sign U+20AC, not the older currency sign), except that code
// 0x7F has no character, 0xBD is U+2126 (OHM SIGN), and 0xF0 (the Apple
// logo, a private-use character) has none.
#pragma once

#include "formats/ttf/CCodePage.h"

class CMacRomanCodePage : public CCodePage {
 public:
  CMacRomanCodePage();
};
