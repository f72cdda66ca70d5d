// Windows code page 1252 as a CCodePage: its characters, no glyphs,
// winAnsi 1. Code 0x7F and the unassigned codes 0x81, 0x8D, 0x8F, 0x90 and
// 0x9D have no character.
#pragma once

#include "formats/ttf/CCodePage.h"

class CWinAnsiCodePage : public CCodePage {
 public:
  CWinAnsiCodePage();
};
