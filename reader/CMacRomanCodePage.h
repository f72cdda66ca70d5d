// Mac OS Roman as a CCodePage: its characters, no glyphs, winAnsi 0. Code
// 0x7F has no character, 0xBD is U+2126 (OHM SIGN), 0xDB the euro sign
// U+20AC (the current mapping, not the older currency sign), and 0xF0 (the
// Apple logo, a private-use character) has none.
#pragma once

#include "reader/CCodePage.h"

class CMacRomanCodePage : public CCodePage {
 public:
  CMacRomanCodePage();
};
