// The raster operations, applied bitwise to pixel values: the 16 binary
// operations of pens and brushes (ROP2) and the 256 ternary operations of
// blits (ROP3), each by its truth table.
//
// A ROP2 code c (1-16) is the table c - 1, whose bit (P ? 2 : 0) +
// (D ? 1 : 0) is the result for one bit of pen P and destination D. A ROP3
// index (the third byte of the ROP DWORD) is the table whose bit
// (P ? 4 : 0) + (S ? 2 : 0) + (D ? 1 : 0) is the result for pattern P,
// source S, destination D. Pure functions.
#pragma once

#include "platform/base/types.h"

namespace platform {

// R2_BLACK .. R2_WHITE.
inline bool ValidRop2(int rop2) { return rop2 >= 1 && rop2 <= 16; }

inline DWORD ApplyRop2(int rop2, DWORD pen, DWORD dest) {
  switch (rop2) {
    case 13:  // R2_COPYPEN
      return pen;
    case 7:  // R2_XORPEN
      return pen ^ dest;
    case 9:  // R2_MASKPEN
      return pen & dest;
    case 15:  // R2_MERGEPEN
      return pen | dest;
    case 11:  // R2_NOP
      return dest;
    case 6:  // R2_NOT
      return ~dest;
    default:
      break;
  }
  const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
  DWORD result = 0;
  if (table & 1) result |= ~pen & ~dest;
  if (table & 2) result |= ~pen & dest;
  if (table & 4) result |= pen & ~dest;
  if (table & 8) result |= pen & dest;
  return result;
}

// The ROP3 index of a ROP DWORD.
inline BYTE Rop3Index(DWORD rop) { return static_cast<BYTE>(rop >> 16); }
inline bool Rop3UsesSource(BYTE index) { return ((index >> 2) ^ index) & 0x33; }
inline bool Rop3UsesPattern(BYTE index) { return ((index >> 4) ^ index) & 0x0F; }
inline bool Rop3UsesDest(BYTE index) { return ((index >> 1) ^ index) & 0x55; }

inline DWORD ApplyRop3(BYTE index, DWORD pattern, DWORD source, DWORD dest) {
  switch (index) {
    case 0xCC:  // SRCCOPY
      return source;
    case 0xF0:  // PATCOPY
      return pattern;
    case 0x66:  // SRCINVERT
      return source ^ dest;
    case 0x88:  // SRCAND
      return source & dest;
    case 0xEE:  // SRCPAINT
      return source | dest;
    case 0x5A:  // PATINVERT
      return pattern ^ dest;
    case 0xAA:
      return dest;
    case 0x00:
      return 0;
    case 0xFF:
      return 0xFFFFFFFF;
    default:
      break;
  }
  DWORD result = 0;
  for (int term = 0; term < 8; ++term) {
    if (!(index & (1 << term))) continue;
    const DWORD p = (term & 4) ? pattern : ~pattern;
    const DWORD s = (term & 2) ? source : ~source;
    const DWORD d = (term & 1) ? dest : ~dest;
    result |= p & s & d;
  }
  return result;
}

}  // namespace platform
