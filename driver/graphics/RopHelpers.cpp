/*
 * Tests an input by comparing the truth table's entries where it is 0 with those where it is 1;
 * equal means unused.
 */
#include "driver/graphics/RopHelpers.h"

bool RopUsesPattern(DWORD rop) {
  const DWORD rop3 = rop & 0xFF;
  return (rop3 >> 4) != (rop3 & 0x0F);
}

bool RopUsesSource(DWORD rop) {
  const DWORD rop3 = rop & 0xFF;
  return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}

bool RopUsesDestination(DWORD rop) {
  const DWORD rop3 = rop & 0xFF;
  return ((rop3 >> 1) & 0x55) != (rop3 & 0x55);
}

BYTE Rop2ToRop3(DWORD mix) {
  // Mix 13 gives r = 12 and 3 * 80 + 0 = 0xF0.
  const DWORD r = ((mix & 0xFF) - 1) & 0x0F;
  return static_cast<BYTE>((r >> 2) * 80 + (r & 3) * 5);
}
